/*
 * Reads one entry of a package as a window of offset and size inside a shared archive file. Each
 * read seeks the archive to the entry's offset plus its own position under the shared recursive
 * mutex, because all entries move one file position.
 */
#include "kxp_file.h"

#include "local_file.h"

namespace KX {

KXPFile::KXPFile(LocalFile* archive, std::recursive_mutex* mutex, int offset, int size)
    : mArchive(archive), mMutex(mutex), mOffset(offset), mSize(size) {}

KXPFile::~KXPFile() { mOpen = false; }

int KXPFile::read(void* buffer, int count) {
    if (!buffer || count <= 0 || !mArchive) {
        return 0;
    }
    // Without a mutex the lock stays empty and reading proceeds unlocked.
    std::unique_lock<std::recursive_mutex> lock;
    if (mMutex) {
        lock = std::unique_lock<std::recursive_mutex>(*mMutex);
    }
    mArchive->seek(mOffset + mPosition);
    int remaining = mSize - mPosition;
    // Example: size 100, position 90, count 20 gives wanted 10.
    int wanted = count < remaining ? count : remaining;
    if (wanted <= 0) {
        return 0;
    }
    int got = mArchive->read(buffer, wanted);
    // A failed read marks the entry closed and leaves the position unchanged.
    if (got < 0) {
        mOpen = false;
    } else {
        mPosition += got;
    }
    return got;
}

int KXPFile::close() {
    mOpen = false;
    return 0;
}

bool KXPFile::open(const std::string&) {
    mOpen = true;
    return true;
}

int KXPFile::seek(int position) {
    // Example: with size 100, seek(150) sets 99 and seek(-5) sets 0; size 0 always gives 0.
    int last = mSize > 0 ? mSize - 1 : 0;
    mPosition = position < 0 ? 0 : (position > last ? last : position);
    return 0;
}

} // namespace KX
