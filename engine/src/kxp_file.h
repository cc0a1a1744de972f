// One entry of the package archive, read through the archive's shared file.
#pragma once

#include "file.h"

#include <mutex>

namespace KX {

class LocalFile;

class KXPFile : public File {
public:
    KXPFile(LocalFile* archive, std::recursive_mutex* mutex, int offset, int size);
    ~KXPFile() override;

    // Reads within this entry only, never into the next one.
    int read(void* buffer, int count) override;
    int close() override;
    int size() override { return mSize; }
    int tell() override { return mPosition; }
    bool open(const std::string& path) override;
    // Clamps to 0 .. size - 1; an empty entry stays at 0.
    virtual int seek(int position);

private:
    LocalFile* mArchive;
    std::recursive_mutex* mMutex;
    int mOffset;
    int mSize;
    int mPosition = 0;
    bool mOpen = false;
};

} // namespace KX
