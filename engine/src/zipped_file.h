// One entry of the zip archive, read through a handle lent by the reader.
#pragma once

#include "file.h"

namespace KX {

class ZipReader;

class ZippedFile : public File {
public:
    ZippedFile(ZipReader* reader, void* handle);
    ~ZippedFile() override;

    ZippedFile(const ZippedFile&) = delete;
    ZippedFile& operator=(const ZippedFile&) = delete;

    int read(void* buffer, int count) override;
    // Gives the handle back; the file must not be read afterwards.
    int close() override;
    int size() override { return mSize; }
    int tell() override { return mRead; }
    // A leading "/" is dropped: "/a.png" and "a.png" name the same entry.
    bool open(const std::string& path) override;

    void* getHandle() const { return mHandle; }

private:
    bool locate();
    void giveBack();

    ZipReader* mReader;
    void* mHandle;
    std::string mName;
    int mSize = 0;
    int mRead = 0;
    bool mOpen = false;
    bool mEntryOpen = false;
};

} // namespace KX
