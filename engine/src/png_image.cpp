#include "png_image.h"

#include "engine_allocators.h"
#include "fatal_error.h"
#include "log_system.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace KX {

namespace {

const char* kSourceFile = "png_image";

struct PngReadContext {
    ImageSource* source;
    uint32_t bytesRead;
};

// What libpng last said went wrong on this thread, for the fatal report (kept
// out of the decoding frame, which the error's jump leaves).
thread_local char pngProblem[160];

void readCallback(png_structp png, png_bytep out, size_t count) {
    PngReadContext* context = static_cast<PngReadContext*>(png_get_io_ptr(png));
    if (count > 0xFFFFFFFFu || !readExactly(*context->source, out, uint32_t(count))) {
        png_error(png, "unexpected end of file");
    }
    context->bytesRead += uint32_t(count);
}

// libpng reports through here; the message names the broken chunk, so it is
// logged before the jump back into the decoder ends in the fatal report.
void errorCallback(png_structp png, png_const_charp message) {
    writeLog("ERROR: libpng: %s", message);
    snprintf(pngProblem, sizeof(pngProblem), "%s", message ? message : "");
    png_longjmp(png, 1);
}

// Warnings (unknown profiles, bad ancillary chunks that libpng skips) keep the
// image usable; they stay out of the log.
void warningCallback(png_structp, png_const_charp) {}

// The report names the image and what is wrong with it: the one who
// shipped the file must know which to replace.
[[noreturn]] void pngFatal(const std::string& name, const char* problem, int line) {
    assertFailed("KX", formatString("ERROR: Failed to decode PNG image %s: %s", name.c_str(), problem), kSourceFile,
                 line);
    breakpointTrap();
}

uint32_t nextPowerOfTwo(uint32_t value) {
    uint32_t result = 1;
    while (result < value) {
        result <<= 1;
    }
    return result;
}

} // namespace

bool hasPngSignature(const void* bytes, uint32_t count) {
    if (count < 8) {
        return false;
    }
    return png_sig_cmp(static_cast<png_const_bytep>(bytes), 0, 8) == 0;
}

bool isPngFile(const std::string& name, const std::string& package) {
    std::unique_ptr<ImageSource> source(openImageSource(name, package));
    if (!source) {
        imageFileNotFound(name, package, kSourceFile, 57);
    }
    uint8_t header[8];
    return readExactly(*source, header, sizeof(header)) && hasPngSignature(header, sizeof(header));
}

int PngImage::load(const std::string& name, const std::string& package) {
    std::unique_ptr<ImageSource> source(openImageSource(name, package));
    if (!source) {
        imageFileNotFound(name, package, kSourceFile, 48);
    }
    return loadFromSource(*source, name);
}

namespace {

// The image's format for the file's colour type: palettes stay indexed, the
// rest becomes four bytes a pixel.
ImageFormat formatOfColorType(int colorType) {
    if (colorType == PNG_COLOR_TYPE_RGB) {
        return IMAGE_FORMAT_RGBX;
    }
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        return IMAGE_FORMAT_PALETTISED;
    }
    return IMAGE_FORMAT_RGBA;
}

// Sets the decoder to give eight-bit samples: one index byte a pixel for a
// palette, R, G, B and an alpha or filler byte otherwise.
void setEightBitLayout(png_structp png, int bitDepth, int colorType) {
    if (bitDepth == 16) {
        png_set_strip_16(png);
    }
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        // One index byte per pixel, whatever the stored depth.
        png_set_packing(png);
    } else if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        // The upload reads format 2 as four bytes a pixel, so grey files are
        // widened to R, G, B here.
        png_set_expand_gray_1_2_4_to_8(png);
        png_set_gray_to_rgb(png);
    }
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
}

// Writes the palette as R, G, B, A entries, the alpha from the tRNS chunk
// where it has one.
void copyPalette(png_structp png, png_infop info, png_colorp palette, int count, uint8_t* out) {
    png_bytep transparency = nullptr;
    int transparencyCount = 0;
    png_color_16p transparentColor = nullptr;
    if (png_get_valid(png, info, PNG_INFO_tRNS)) {
        png_get_tRNS(png, info, &transparency, &transparencyCount, &transparentColor);
    }
    for (int i = 0; i < count; ++i) {
        uint8_t* entry = out + i * 4;
        entry[0] = palette[i].red;
        entry[1] = palette[i].green;
        entry[2] = palette[i].blue;
        entry[3] = (transparency && i < transparencyCount) ? transparency[i] : 0xFF;
    }
}

// A stream that does not start with the signature is fatal.
void readSignature(ImageSource& source, const std::string& name) {
    uint8_t signature[8];
    if (!readExactly(source, signature, sizeof(signature)) || !hasPngSignature(signature, sizeof(signature))) {
        pngFatal(name, "it does not start with the PNG signature", 132);
    }
}

} // namespace

int PngImage::loadFromSource(ImageSource& source, const std::string& name) {
    clear();
    PngReadContext context = {&source, 0};
    pngProblem[0] = '\0';
    readSignature(source, name);
    context.bytesRead = 8;

    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, errorCallback, warningCallback);
    if (!png) {
        pngFatal(name, "out of memory", 135);
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        pngFatal(name, "out of memory", 138);
    }
    png_infop endInfo = png_create_info_struct(png);
    if (!endInfo) {
        png_destroy_read_struct(&png, &info, nullptr);
        pngFatal(name, "out of memory", 141);
    }
    // Only plain data lives in this frame between here and the jump target:
    // everything the decoder allocates hangs off the image itself.
    png_bytep* volatile rows = nullptr;
    if (setjmp(png_jmpbuf(png))) {
        delete[] rows;
        png_destroy_read_struct(&png, &info, &endInfo);
        clear();
        pngFatal(name, pngProblem, 143);
    }
    png_set_read_fn(png, &context, readCallback);
    png_set_sig_bytes(png, 8);
    // A corrupt header must not make the decoder allocate gigabytes.
    png_set_user_limits(png, kMaxDimension, kMaxDimension);
    png_read_info(png, info);

    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colorType = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, nullptr, nullptr, nullptr);
    mFormat = formatOfColorType(colorType);
    setEightBitLayout(png, bitDepth, colorType);
    png_read_update_info(png, info);

    uint32_t rowBytes = uint32_t(png_get_rowbytes(png, info));
    uint32_t expectedRowBytes = colorType == PNG_COLOR_TYPE_PALETTE ? width : width * 4;
    if (rowBytes != expectedRowBytes) {
        png_error(png, "unexpected row layout after transformation");
    }

    // The palette, when there is one, comes first in the pixel buffer.
    png_colorp palette = nullptr;
    int paletteCount = 0;
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        png_get_PLTE(png, info, &palette, &paletteCount);
    }
    uint32_t paletteBytes = uint32_t(paletteCount) * 4;
    mWidth = width;
    mHeight = height;
    mPitch = rowBytes;
    mSize = rowBytes * height + paletteBytes;
    allocatePixels(mSize);
    if (paletteCount > 0) {
        copyPalette(png, info, palette, paletteCount, mData);
    }

    rows = new png_bytep[height];
    uint8_t* firstRow = mData + paletteBytes;
    for (uint32_t r = 0; r < height; ++r) {
        rows[r] = firstRow + size_t(r) * rowBytes;
    }
    png_read_image(png, rows);
    png_read_end(png, endInfo);
    delete[] rows;
    png_destroy_read_struct(&png, &info, &endInfo);
    return 0;
}

int PngImage::padToPowerOfTwo() {
    if (!mData || mFormat != IMAGE_FORMAT_RGBA) {
        return 1;
    }
    uint32_t newWidth = nextPowerOfTwo(mWidth);
    uint32_t newHeight = nextPowerOfTwo(mHeight);
    uint32_t newPitch = newWidth * 4;
    // The added columns and rows are cleared so the texture never shows stale heap bytes.
    const size_t paddedSize = size_t(newPitch) * newHeight;
    uint8_t* padded = takeBuffer(paddedSize);
    std::memset(padded, 0, paddedSize);
    for (uint32_t r = 0; r < mHeight; ++r) {
        std::memcpy(padded + size_t(r) * newPitch, mData + size_t(r) * mWidth * 4, size_t(mWidth) * 4);
    }
    giveBuffer(mData, mDataTaken, mDataArena);
    mData = padded;
    mDataTaken = paddedSize;
    mDataArena = arenaOf(padded);
    mWidth = newWidth;
    mHeight = newHeight;
    mPitch = newPitch;
    mSize = newPitch * newHeight;
    return 0;
}

} // namespace KX
