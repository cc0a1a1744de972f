/*
 * Reads a DDS stream into a DDSImage. It checks the four-byte "DDS " magic and keeps the 124-byte
 * header as read. It picks a format from the pixel-format flags or the FourCC, then stores every
 * remaining byte untouched as the image data. Width and height are read from the kept header on
 * each call, so they are 0 until a header has been read. isDDSFile opens the file only to test the
 * magic.
 */
#include "dds_image.h"

#include "fatal_error.h"
#include "log_system.h"

#include <cstring>
#include <memory>

namespace KX {

namespace {

const char* kSourceFile = "dds_image";

// Little-endian: the bytes 00 02 00 00 give 512.
uint32_t readU32(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

// Offsets within the 124-byte header (after the magic).
constexpr uint32_t kHeightOffset = 8;
constexpr uint32_t kWidthOffset = 12;
constexpr uint32_t kPixelFormatFlagsOffset = 76;
constexpr uint32_t kFourCCOffset = 80;
// Compared for equality with the whole flags word, not as a bit test.
constexpr uint32_t kPalettisedFlags = 0x20;

} // namespace

bool isDDSFile(const std::string& name, const std::string& package) {
    std::unique_ptr<ImageSource> source(openImageSource(name, package));
    if (!source) {
        imageFileNotFound(name, package, kSourceFile, 142);
    }
    char magic[4];
    // False also when the file holds fewer than four bytes.
    return readExactly(*source, magic, sizeof(magic)) && std::memcmp(magic, "DDS ", 4) == 0;
}

int DDSImage::load(const std::string& name, const std::string& package) {
    std::unique_ptr<ImageSource> source(openImageSource(name, package));
    if (!source) {
        imageFileNotFound(name, package, kSourceFile, 41);
    }
    return loadFromSource(*source, name);
}

int DDSImage::loadFromSource(ImageSource& source, const std::string& name) {
    // State is reset first, so any early return leaves the format unknown, the header zeroed and
    // the image not loaded.
    clear();
    mLoaded = 0;
    mFormat = IMAGE_FORMAT_UNKNOWN;
    std::memset(mHeader, 0, sizeof(mHeader));

    char magic[4];
    if (!readExactly(source, magic, sizeof(magic)) || std::memcmp(magic, "DDS ", 4) != 0) {
        return 1;
    }
    if (!readExactly(source, mHeader, kHeaderSize)) {
        // A cut header would give width and height from whatever was read:
        // the image stays empty instead.
        std::memset(mHeader, 0, sizeof(mHeader));
        writeLog("ERROR: DDS image %s is shorter than its header", name.c_str());
        return 1;
    }

    uint32_t flags = readU32(mHeader + kPixelFormatFlagsOffset);
    const uint8_t* fourCC = mHeader + kFourCCOffset;
    // Palettised takes priority over the FourCC, and any other FourCC leaves the format unknown
    // while the load still succeeds.
    if (flags == kPalettisedFlags) {
        mFormat = IMAGE_FORMAT_PALETTISED;
    } else if (std::memcmp(fourCC, "DXT1", 4) == 0) {
        mFormat = IMAGE_FORMAT_DXT1;
    } else if (std::memcmp(fourCC, "DXT3", 4) == 0) {
        mFormat = IMAGE_FORMAT_DXT3;
    } else if (std::memcmp(fourCC, "DXT5", 4) == 0) {
        mFormat = IMAGE_FORMAT_DXT5;
    } else {
        mFormat = IMAGE_FORMAT_UNKNOWN;
    }

    uint32_t dataSize = remainingBytes(source);
    // A zero-byte remainder still gets a one-byte allocation, so mData is set on success while
    // mSize stays 0.
    mData = new uint8_t[dataSize ? dataSize : 1];
    if (!readExactly(source, mData, dataSize)) {
        clear();
        writeLog("ERROR: DDS image %s could not be read", name.c_str());
        return 1;
    }
    mSize = dataSize;
    // 255 is the value isLoaded tests for.
    mLoaded = 255;
    return 0;
}

uint32_t DDSImage::width() { return readU32(mHeader + kWidthOffset); }

uint32_t DDSImage::height() { return readU32(mHeader + kHeightOffset); }

} // namespace KX
