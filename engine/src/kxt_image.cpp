#include "kxt_image.h"

#include "engine_allocators.h"
#include "fatal_error.h"
#include "linear_allocator.h"
#include "log_system.h"

#include <cstring>
#include <memory>

namespace KX {

namespace {

const char* kSourceFile = "kxt_image";

uint32_t readU32(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

// Layout 2: tiles of 4 by 8 pixels, 4 bytes each, row-major over width / 4 columns.
constexpr uint32_t kTile32Width = 4;
constexpr uint32_t kTileHeight = 8;
// Layout 3: tiles of 16 by 8 indices after a 256-entry palette.
constexpr uint32_t kTileIndexWidth = 16;
constexpr uint32_t kPaletteBytes = 256 * 4;

// Untiles one row of layout-2 tiles (width * 32 bytes) into the 8 pixel rows it covers.
void untileRow32(const uint8_t* tiles, uint32_t width, uint8_t* target) {
    uint32_t columns = width / kTile32Width;
    uint32_t pitch = width * 4;
    for (uint32_t c = 0; c < columns; ++c) {
        const uint8_t* tile = tiles + size_t(c) * kTile32Width * kTileHeight * 4;
        uint8_t* corner = target + size_t(c) * kTile32Width * 4;
        for (uint32_t line = 0; line < kTileHeight; ++line) {
            std::memcpy(corner + size_t(line) * pitch, tile + line * kTile32Width * 4, kTile32Width * 4);
        }
    }
}

// Untiles one row of layout-3 tiles (width * 8 indices) through the palette.
void untileRowPalette(const uint8_t* tiles, const uint8_t* palette, uint32_t width, uint8_t* target) {
    uint32_t columns = width / kTileIndexWidth;
    uint32_t pitch = width * 4;
    for (uint32_t c = 0; c < columns; ++c) {
        const uint8_t* tile = tiles + size_t(c) * kTileIndexWidth * kTileHeight;
        uint8_t* corner = target + size_t(c) * kTileIndexWidth * 4;
        for (uint32_t k = 0; k < kTileIndexWidth * kTileHeight; ++k) {
            uint8_t* pixel = corner + size_t(k / kTileIndexWidth) * pitch + (k % kTileIndexWidth) * 4;
            std::memcpy(pixel, palette + tile[k] * 4, 4);
        }
    }
}

} // namespace

bool isKXTFile(const std::string& name, const std::string& package) {
    std::unique_ptr<ImageSource> source(openImageSource(name, package));
    if (!source) {
        imageFileNotFound(name, package, kSourceFile, 170);
    }
    char magic[4];
    return readExactly(*source, magic, sizeof(magic)) && std::memcmp(magic, "KXT.", 4) == 0;
}

int KXTImage::load(const std::string& name, const std::string& package) {
    std::unique_ptr<ImageSource> source(openImageSource(name, package));
    if (!source) {
        imageFileNotFound(name, package, kSourceFile, 85);
    }
    return loadFromSource(*source, name);
}

int KXTImage::loadFromSource(ImageSource& source, const std::string& name) {
    clear();
    mFormat = IMAGE_FORMAT_UNKNOWN;

    uint8_t header[kHeaderSize];
    if (!readExactly(source, header, kHeaderSize) || std::memcmp(header, "KXT.", 4) != 0) {
        writeLog("Failed to load KXT image %s", name.c_str());
        return 1;
    }
    uint32_t layout = readU32(header + 4);
    uint32_t width = readU32(header + 8);
    uint32_t height = readU32(header + 12);
    uint32_t payloadSize = readU32(header + 16);

    if (layout != kLayoutTiled32 && layout != kLayoutTiledPalette) {
        assertFailed("KX",
                     formatString("ERROR: KXT image %s has layout %u; only 2 and 3 are known", name.c_str(), layout),
                     kSourceFile, 151);
        breakpointTrap();
    }

    // The untiling walks whole tiles, so a size that is not a tile multiple, a
    // payload of the wrong length or one longer than the file would read or
    // write out of bounds: such files are refused.
    uint32_t tileWidth = layout == kLayoutTiled32 ? kTile32Width : kTileIndexWidth;
    bool sizeFits = width > 0 && height > 0 && width <= kMaxDimension && height <= kMaxDimension &&
                    width % tileWidth == 0 && height % kTileHeight == 0;
    uint64_t expectedPayload = layout == kLayoutTiled32 ? uint64_t(width) * height * 4
                                                        : kPaletteBytes + uint64_t(width) * height;
    if (!sizeFits || payloadSize != expectedPayload || remainingBytes(source) < payloadSize) {
        writeLog("ERROR: KXT image %s: %ux%u layout %u does not match its payload of %u bytes", name.c_str(), width,
                 height, layout, payloadSize);
        return 1;
    }

    // The payload is read whole into the scratch arena and untiled from
    // there; the arena is the engine's, so without a running engine there is
    // no room either.
    EngineAllocators* allocators = EngineAllocators::instance();
    LinearAllocator* arena = allocators ? allocators->getLinearAllocator() : nullptr;
    if (!arena) {
        assertFailed("KX", "Failed to allocated memory block through the stack allocator", kSourceFile, 139);
        breakpointTrap();
    }
    LinearAllocator::Scope scratch(*arena);
    uint8_t* payload = static_cast<uint8_t*>(scratch.allocate(payloadSize));
    if (!payload) {
        assertFailed("KX", "Failed to allocated memory block through the stack allocator", kSourceFile, 139);
        breakpointTrap();
    }
    if (!readExactly(source, payload, payloadSize)) {
        writeLog("Failed to load KXT image %s", name.c_str());
        return 1;
    }

    uint32_t imageBytes = width * height * 4;
    uint8_t* pixels = allocatePixels(imageBytes);
    uint32_t pitch = width * 4;
    const uint8_t* palette = payload;
    const uint8_t* tiles = layout == kLayoutTiledPalette ? payload + kPaletteBytes : payload;
    uint32_t tileRowBytes = layout == kLayoutTiled32 ? width * kTileHeight * 4 : width * kTileHeight;
    for (uint32_t y = 0; y < height; y += kTileHeight) {
        const uint8_t* tileRow = tiles + size_t(y / kTileHeight) * tileRowBytes;
        uint8_t* target = pixels + size_t(y) * pitch;
        if (layout == kLayoutTiled32) {
            untileRow32(tileRow, width, target);
        } else {
            untileRowPalette(tileRow, palette, width, target);
        }
    }

    mWidth = width;
    mHeight = height;
    mSize = imageBytes;
    mPitch = pitch;
    mFormat = IMAGE_FORMAT_RGBA;
    return 0;
}

} // namespace KX
