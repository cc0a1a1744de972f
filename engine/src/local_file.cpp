/*
 * Wraps one C stdio stream opened for binary reading, with the size measured once at open and
 * clamped into an int.
 */
#include "local_file.h"

#include <climits>
#include <filesystem>
#include <system_error>

namespace KX {

LocalFile::~LocalFile() { close(); }

bool LocalFile::open(const std::string& path) {
    // Reopening closes any previous stream first, so one object never holds two streams.
    close();
    // fopen happily opens a folder on POSIX; only regular files are content.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return false;
    }
    FILE* stream = fopen(path.c_str(), "rb");
    if (!stream) {
        return false;
    }
    mStream = stream;
    long end = 0;
    if (fseek(mStream, 0, SEEK_END) == 0) {
        end = ftell(mStream);
    }
    // A failed ftell gives -1, which becomes 0; a file over 2 GB reports INT_MAX, so size() is
    // never negative.
    mSize = end < 0 ? 0 : (end > INT_MAX ? INT_MAX : int(end));
    fseek(mStream, 0, SEEK_SET);
    return true;
}

int LocalFile::read(void* buffer, int count) {
    if (!mStream || !buffer || count <= 0) {
        return 0;
    }
    size_t got = fread(buffer, 1, size_t(count), mStream);
    // A short read at end of file is not an error; only zero bytes together with the error flag
    // give -1.
    if (got == 0 && ferror(mStream)) {
        return -1;
    }
    return int(got);
}

int LocalFile::close() {
    if (mStream) {
        fclose(mStream);
        mStream = nullptr;
    }
    return 0;
}

int LocalFile::tell() {
    if (!mStream || ferror(mStream)) {
        return -1;
    }
    long position = ftell(mStream);
    if (position < 0) {
        return -1;
    }
    return position > INT_MAX ? INT_MAX : int(position);
}

int LocalFile::seek(int position) {
    if (mStream) {
        // A negative position goes to the start. The result is 0 whether fseek worked or not.
        fseek(mStream, position < 0 ? 0 : long(position), SEEK_SET);
    }
    return 0;
}

} // namespace KX
