// A loose file on disk. Also the one open archive file under the package reader.
#pragma once

#include "file.h"

#include <cstdio>

namespace KX {

class LocalFile : public File {
public:
    LocalFile() = default;
    ~LocalFile() override;

    LocalFile(const LocalFile&) = delete;
    LocalFile& operator=(const LocalFile&) = delete;

    int read(void* buffer, int count) override;
    int close() override;
    int size() override { return mSize; }
    // The read position, or -1 once the stream has failed.
    int tell() override;
    // Opens a regular file for binary reading and measures its size.
    bool open(const std::string& path) override;
    virtual int seek(int position);

    bool isOpen() const { return mStream != nullptr; }

private:
    FILE* mStream = nullptr;
    int mSize = 0;
};

} // namespace KX
