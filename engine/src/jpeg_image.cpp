/*
 * Loads a colour JPEG, plus a same-size greyscale JPEG for alpha, into RGBA pixels. Each stream is
 * read whole into memory and decoded by libjpeg, whose errors jump back to the decoder through
 * setjmp and longjmp. Each size and component count is checked before any pixel buffer is taken.
 * The two decoded buffers are then interleaved into the image. A missing file or a failed decode
 * stops the program through the fatal report.
 */
#include "jpeg_image.h"

#include "engine_allocators.h"
#include "fatal_error.h"
#include "log_system.h"

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

#include <memory>

namespace KX {

namespace {

const char* kSourceFile = "jpeg_image";

// libjpeg's standard error manager ends the whole process on a broken file
// without saying which; this one keeps its message and jumps back, so that the
// loader stops the program through the fatal report naming the file.
struct JpegErrorManager {
    // Must stay the first member: errorExit casts info->err, which points here, back to the whole
    // struct.
    jpeg_error_mgr standard;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Keeps libjpeg's formatted message and jumps back to decodeJpeg's setjmp, so control never
// returns into libjpeg.
void errorExit(j_common_ptr info) {
    JpegErrorManager* manager = reinterpret_cast<JpegErrorManager*>(info->err);
    (*info->err->format_message)(info, manager->message);
    longjmp(manager->jump, 1);
}

// Corrupt-data warnings still give a picture; they are not worth a log line each.
void outputMessage(j_common_ptr) {}

struct DecodedJpeg {
    // Gives back the same size decodeJpeg took; loadFromSources nulls pixels once it has given a
    // buffer back itself.
    ~DecodedJpeg() { giveBuffer(pixels, size_t(width) * height * components); }
    int components = 0;
    uint8_t* pixels = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
};

// Decodes a whole JPEG in memory into rows of `components` bytes a pixel
// (3 = R, G, B; 1 = grey), converting the colour space as needed. False, with
// the reason in `error`, when libjpeg refuses the data.
bool decodeJpeg(const uint8_t* bytes, uint32_t count, int components, DecodedJpeg& out, char* error) {
    jpeg_decompress_struct info;
    JpegErrorManager errors;
    info.err = jpeg_std_error(&errors.standard);
    errors.standard.error_exit = errorExit;
    errors.standard.output_message = outputMessage;
    errors.message[0] = '\0';
    // Plain data only between setjmp and any longjmp back to it.
    uint8_t* volatile pixels = nullptr;
    volatile size_t taken = 0;
    // The nonzero return is reached through errorExit or the size check below; before allocation
    // pixels is null and taken 0.
    if (setjmp(errors.jump)) {
        giveBuffer(pixels, taken);
        jpeg_destroy_decompress(&info);
        snprintf(error, JMSG_LENGTH_MAX, "%s", errors.message);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes, count);
    jpeg_read_header(&info, TRUE);
    // Asks libjpeg to convert, so the output has 3 components for colour and 1 for alpha.
    info.out_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_start_decompress(&info);
    // Example: a 9000x100 image is refused here, before any buffer is taken, through the same jump
    // as a libjpeg error.
    if (info.output_width > Image::kMaxDimension || info.output_height > Image::kMaxDimension ||
        info.output_components != components) {
        snprintf(errors.message, sizeof(errors.message), "unsupported size %ux%u or %d components",
                 info.output_width, info.output_height, info.output_components);
        longjmp(errors.jump, 1);
    }
    // Example: 640x480 RGB gives rowBytes 1920 and taken 921600.
    size_t rowBytes = size_t(info.output_width) * components;
    taken = rowBytes * info.output_height;
    pixels = takeBuffer(taken);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels + rowBytes * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    // out receives the pixels only on success; the failure path frees them itself.
    out.components = components;
    out.pixels = pixels;
    out.width = info.output_width;
    out.height = info.output_height;
    jpeg_destroy_decompress(&info);
    return true;
}

// Reads a whole source into a new buffer; null when it cannot be read.
uint8_t* readAll(ImageSource& source, uint32_t& count) {
    // Everything from the current position to the end; a partial read is freed and reported as
    // null.
    count = remainingBytes(source);
    uint8_t* bytes = takeBuffer(count);
    if (!readExactly(source, bytes, count)) {
        giveBuffer(bytes, count);
        return nullptr;
    }
    return bytes;
}

bool decodeSource(ImageSource& source, int components, DecodedJpeg& out, char* error) {
    uint32_t count = 0;
    uint8_t* bytes = readAll(source, count);
    if (!bytes) {
        snprintf(error, JMSG_LENGTH_MAX, "read error");
        return false;
    }
    // The compressed bytes are given back whether or not decoding worked.
    bool decoded = decodeJpeg(bytes, count, components, out, error);
    giveBuffer(bytes, count);
    return decoded;
}

} // namespace

// Example: "logo_image" gives "logo_a_image"; only the last "_image" is used.
std::string jpegAlphaName(const std::string& name) {
    size_t at = name.rfind("_image");
    if (at == std::string::npos) {
        return std::string();
    }
    std::string alphaName = name;
    alphaName.insert(at, "_a");
    return alphaName;
}

bool hasJpegSignature(const void* bytes, uint32_t count) {
    const uint8_t* b = static_cast<const uint8_t*>(bytes);
    return count >= 2 && b[0] == 0xFF && b[1] == 0xD8;
}

// Reads the first two bytes; a one-byte file gives false, a missing file is fatal.
bool isJpegFile(const std::string& name, const std::string& package) {
    std::unique_ptr<ImageSource> source(openImageSource(name, package));
    if (!source) {
        imageFileNotFound(name, package, kSourceFile, 141);
    }
    uint8_t header[2];
    return readExactly(*source, header, sizeof(header)) && hasJpegSignature(header, sizeof(header));
}

int JpegImage::load(const std::string& name, const std::string& package) {
    std::unique_ptr<ImageSource> colour(openImageSource(name, package));
    if (!colour) {
        imageFileNotFound(name, package, kSourceFile, 95);
    }
    std::string alphaName = jpegAlphaName(name);
    std::unique_ptr<ImageSource> alpha;
    // The alpha file is looked for only when the name has "_image", and its absence is then fatal
    // as well.
    if (!alphaName.empty()) {
        alpha.reset(openImageSource(alphaName, package));
        if (!alpha) {
            imageFileNotFound(alphaName, package, kSourceFile, 95);
        }
    }
    return loadFromSources(*colour, alpha.get(), name);
}

namespace {

[[noreturn]] void decodeFailed(const std::string& name, const char* error, int line) {
    assertFailed("KX", formatString("ERROR: Failed to decode JPEG image %s: %s", name.c_str(), error), kSourceFile,
                 line);
    breakpointTrap();
}

} // namespace

int JpegImage::loadFromSources(ImageSource& colour, ImageSource* alpha, const std::string& name) {
    // Frees earlier pixels; the format stays unknown until the pixels are complete.
    clear();
    mFormat = IMAGE_FORMAT_UNKNOWN;

    char error[JMSG_LENGTH_MAX];
    DecodedJpeg colourPixels;
    if (!decodeSource(colour, 3, colourPixels, error)) {
        decodeFailed(name, error, __LINE__);
    }
    DecodedJpeg alphaPixels;
    if (alpha) {
        if (!decodeSource(*alpha, 1, alphaPixels, error)) {
            decodeFailed(jpegAlphaName(name), error, __LINE__);
        } else if (alphaPixels.width != colourPixels.width || alphaPixels.height != colourPixels.height) {
            writeLog("WARNING: The alpha JPEG of %s is %ux%u, not %ux%u; image left opaque", name.c_str(),
                     alphaPixels.width, alphaPixels.height, colourPixels.width, colourPixels.height);
            giveBuffer(alphaPixels.pixels, size_t(alphaPixels.width) * alphaPixels.height);
            alphaPixels.pixels = nullptr;
        }
    }

    // Example: 2x2 gives count 4, 16 bytes and pitch 8.
    uint32_t count = colourPixels.width * colourPixels.height;
    allocatePixels(size_t(count) * 4);
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t* pixel = mData + size_t(i) * 4;
        const uint8_t* rgb = colourPixels.pixels + size_t(i) * 3;
        pixel[0] = rgb[0];
        pixel[1] = rgb[1];
        pixel[2] = rgb[2];
        // Byte i of the alpha buffer pairs with pixel i because both are row-major with the same
        // size.
        pixel[3] = alphaPixels.pixels ? alphaPixels.pixels[i] : 0xFF;
    }
    mWidth = colourPixels.width;
    mHeight = colourPixels.height;
    mSize = count * 4;
    mPitch = mWidth * 4;
    mFormat = IMAGE_FORMAT_RGBA;
    return 0;
}

} // namespace KX
