// A decoded image: the pixels a texture uploads on the main thread, and the
// byte sources the decoders read from (an engine file or a buffer in memory).
#pragma once

#include <cstdint>
#include <string>

namespace KX {

class BuddyAllocator;

// Pixel format codes of a decoded image.
enum ImageFormat {
    IMAGE_FORMAT_UNKNOWN = 0,
    IMAGE_FORMAT_RGBX = 1,       // 32-bit pixels R, G, B, 255
    IMAGE_FORMAT_RGBA = 2,       // 32-bit pixels R, G, B, A
    IMAGE_FORMAT_PALETTISED = 3, // palette of R, G, B, A entries, then one index byte per pixel
    IMAGE_FORMAT_DXT1 = 4,
    IMAGE_FORMAT_DXT3 = 5,
    IMAGE_FORMAT_DXT5 = 6,
};

// Sequential bytes a decoder reads.
class ImageSource {
public:
    virtual ~ImageSource() = default;
    // Bytes read; 0 at the end; negative on error.
    virtual int read(void* buffer, uint32_t count) = 0;
    virtual uint32_t size() const = 0;
    virtual uint32_t tell() const = 0;
};

// Reads a caller's buffer, which must outlive the source.
class MemoryImageSource : public ImageSource {
public:
    MemoryImageSource(const void* bytes, uint32_t count) : mBytes(static_cast<const uint8_t*>(bytes)), mCount(count) {}
    explicit MemoryImageSource(const std::string& bytes)
        : MemoryImageSource(bytes.data(), uint32_t(bytes.size())) {}

    int read(void* buffer, uint32_t count) override;
    uint32_t size() const override { return mCount; }
    uint32_t tell() const override { return mPosition; }

private:
    const uint8_t* mBytes;
    uint32_t mCount;
    uint32_t mPosition = 0;
};

// Bytes between the current position and the end.
inline uint32_t remainingBytes(const ImageSource& source) {
    return source.tell() < source.size() ? source.size() - source.tell() : 0;
}

// Reads exactly count bytes; false when the source ends or fails first.
bool readExactly(ImageSource& source, void* buffer, uint32_t count);

// Opens a file of a package through the file system as a byte source; null
// when the file cannot be opened.
ImageSource* openImageSource(const std::string& name, const std::string& package);

// Stops with "ERROR: file '<name>' not found in package '<package>'".
[[noreturn]] void imageFileNotFound(const std::string& name, const std::string& package, const char* sourceFile,
                                    int line);

class Image {
public:
    Image() = default;
    virtual ~Image();

    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // Reads and decodes the file; 0 on success.
    virtual int load(const std::string& name, const std::string& package) = 0;
    virtual uint8_t* data() { return mData; }
    virtual uint32_t width() { return mWidth; }
    virtual uint32_t height() { return mHeight; }
    virtual uint32_t size() { return mSize; }
    virtual uint32_t pitch() { return mPitch; }

    int format() const { return mFormat; }

    // The largest width or height a decoder accepts; larger files are refused
    // before any pixel buffer is allocated.
    static constexpr uint32_t kMaxDimension = 8192;

protected:
    // Frees the pixels and forgets the size.
    void clear();
    // A pixel buffer of size bytes, from the engine's buddy arena when it can
    // serve the request; clear() gives it back.
    uint8_t* allocatePixels(size_t size);

    int mFormat = IMAGE_FORMAT_UNKNOWN;
    uint8_t* mData = nullptr;
    uint32_t mWidth = 0;
    uint32_t mHeight = 0;
    uint32_t mSize = 0;
    uint32_t mPitch = 0;
    // The size mData was allocated with (mSize may describe less), and the
    // arena it came from (null: the heap).
    size_t mDataTaken = 0;
    const BuddyAllocator* mDataArena = nullptr;
};

} // namespace KX
