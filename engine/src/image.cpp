/*
 * Provides the byte sources the image decoders read from: a memory buffer, and an engine file that
 * the source owns and closes. Any source can be read through readExactly, which loops until it has
 * a full count. Image pixel buffers are taken from the engine's buffer functions, and the size and
 * arena are recorded so the buffer goes back the same way.
 */
#include "image.h"

#include "engine_allocators.h"
#include "fatal_error.h"
#include "file.h"
#include "file_system.h"

#include <cstring>

namespace KX {

// Copies up to count bytes from the current position and advances it; a count over INT_MAX is cut
// so that it fits the int result. Example: mCount 10, mPosition 8, count 5 gives left 2, taken 2
// and position 10, and the next call returns 0.
int MemoryImageSource::read(void* buffer, uint32_t count) {
    uint32_t left = mCount - mPosition;
    uint32_t taken = count < left ? count : left;
    if (taken > 0x7FFFFFFFu) {
        taken = 0x7FFFFFFFu;
    }
    if (taken > 0) {
        std::memcpy(buffer, mBytes + mPosition, taken);
        mPosition += taken;
    }
    return int(taken);
}

namespace {

// An engine file as a decoder's byte source; closes and deletes the file.
class FileImageSource : public ImageSource {
public:
    explicit FileImageSource(File* file) : mFile(file) {}
    // Deleting the source is how callers close the file; openImageSource's callers hold it in a
    // unique_ptr.
    ~FileImageSource() override {
        mFile->close();
        delete mFile;
    }

    int read(void* buffer, uint32_t count) override {
        if (count > 0x7FFFFFFFu) {
            count = 0x7FFFFFFFu;
        }
        return mFile->read(buffer, int(count));
    }
    uint32_t size() const override {
        // A negative size or position from the file reads as 0, so remainingBytes then gives 0.
        int size = mFile->size();
        return size > 0 ? uint32_t(size) : 0;
    }
    uint32_t tell() const override {
        int position = mFile->tell();
        return position > 0 ? uint32_t(position) : 0;
    }

private:
    File* mFile;
};

} // namespace

ImageSource* openImageSource(const std::string& name, const std::string& package) {
    File* file = FileSystem::checkInstance()->openFile(package, name);
    return file ? new FileImageSource(file) : nullptr;
}

// A source may return fewer bytes than asked, so this keeps reading; 0 (end) or a negative error
// stops with false, leaving the bytes already read in the buffer.
bool readExactly(ImageSource& source, void* buffer, uint32_t count) {
    uint8_t* target = static_cast<uint8_t*>(buffer);
    uint32_t done = 0;
    while (done < count) {
        int got = source.read(target + done, count - done);
        if (got <= 0) {
            return false;
        }
        done += uint32_t(got);
    }
    return true;
}

void imageFileNotFound(const std::string& name, const std::string& package, const char* sourceFile, int line) {
    assertFailed("KX", formatString("ERROR: file '%s' not found in package '%s'", name.c_str(), package.c_str()),
                 sourceFile, line);
    breakpointTrap();
}

Image::~Image() { clear(); }

uint8_t* Image::allocatePixels(size_t size) {
    // Gives back the previous buffer with the size and arena it was taken with, then records both
    // for the new one so that clear can return it.
    giveBuffer(mData, mDataTaken, mDataArena);
    mDataTaken = size;
    mData = takeBuffer(size);
    mDataArena = arenaOf(mData);
    return mData;
}

void Image::clear() {
    // Zeroing every dimension makes the image read as empty; both the destructor and
    // loadFromSources call this first.
    giveBuffer(mData, mDataTaken, mDataArena);
    mData = nullptr;
    mDataTaken = 0;
    mDataArena = nullptr;
    mWidth = 0;
    mHeight = 0;
    mSize = 0;
    mPitch = 0;
}

} // namespace KX
