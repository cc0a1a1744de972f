/*
 * Builds in-memory image files for tests: PNG through libpng, JPEG through libjpeg, and the KXT
 * and DDS containers written byte by byte. Every encoder takes packed rows of 8-bit samples and
 * returns the finished file as a std::string. The PNG writers share writePng, which sends libpng's
 * output into the string through a write callback. encodeDdsDxt5 cuts the picture into 4×4 blocks,
 * packs each one with encodeDxt5Block and the RGB565 helpers, and wraps the result with ddsFile.
 * The KXT encoders reorder pixels into tiles and then prefix the header that kxtFile writes.
 */
#include "image_fixtures.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <jpeglib.h>

namespace KXTest {

namespace {

// libpng calls this for each chunk of output and passes the io pointer that png_set_write_fn
// registered, which is writePng's local `out`, so the whole file builds up in that string.
void writeToString(png_structp png, png_bytep data, size_t count) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), count);
}

// Output goes to memory, so there is nothing to flush; libpng still needs a callback here.
void flushNothing(png_structp) {}

// Writes `height` rows taken from `rows` at a stride of `rowBytes`. The samples must already match
// colorType and bitDepth, because libpng is given no transforms.
std::string writePng(uint32_t width, uint32_t height, int colorType, int bitDepth, const std::vector<uint8_t>& rows,
                     size_t rowBytes, const std::vector<uint8_t>* paletteRgba) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by longjmp-ing back to this point, so any failure after here frees the
    // structs and returns an empty string in place of a partial file.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return std::string();
    }
    png_set_write_fn(png, &out, writeToString, flushNothing);
    png_set_IHDR(png, info, width, height, bitDepth, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    std::vector<png_byte> alpha;
    if (paletteRgba) {
        bool anyAlpha = false;
        // Reads the palette in groups of 4 bytes (R, G, B, A); an incomplete trailing group is
        // ignored. For example, 10 bytes give 2 entries.
        for (size_t i = 0; i + 3 < paletteRgba->size(); i += 4) {
            palette.push_back(png_color{(*paletteRgba)[i], (*paletteRgba)[i + 1], (*paletteRgba)[i + 2]});
            alpha.push_back((*paletteRgba)[i + 3]);
            anyAlpha = anyAlpha || (*paletteRgba)[i + 3] != 255;
        }
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
        // A tRNS chunk is written only when some entry is not fully opaque, so an all-255 palette
        // produces a PNG with no transparency chunk.
        if (anyAlpha) {
            png_set_tRNS(png, info, alpha.data(), int(alpha.size()), nullptr);
        }
    }
    png_write_info(png, info);
    // Row r starts at r × rowBytes; for example, with a stride of 12, row 2 begins at byte 24.
    for (uint32_t r = 0; r < height; ++r) {
        png_write_row(png, rows.data() + r * rowBytes);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Truncates each channel to 5, 6 and 5 bits. For example, (255, 128, 0) becomes 31<<11 | 32<<5 | 0
// = 0xFC00.
uint16_t toRgb565(const uint8_t* p) { return uint16_t((p[0] >> 3) << 11 | (p[1] >> 2) << 5 | (p[2] >> 3)); }

// Widens each field back to 0..255 by scaling against the field's maximum. For 0xFC00 this gives
// 31×255/31 = 255, 32×255/63 = 129 and 0, so a round trip can move a value slightly.
void fromRgb565(uint16_t c, uint8_t* out) {
    out[0] = uint8_t(((c >> 11) & 31) * 255 / 31);
    out[1] = uint8_t(((c >> 5) & 63) * 255 / 63);
    out[2] = uint8_t((c & 31) * 255 / 31);
}

// Squared RGB distance; alpha is ignored.
int distance(const uint8_t* a, const uint8_t* b) {
    int d = 0;
    for (int i = 0; i < 3; ++i) {
        d += (int(a[i]) - int(b[i])) * (int(a[i]) - int(b[i]));
    }
    return d;
}

// One DXT5 block: alpha as an 8-value ramp between the block's extremes,
// colour as a 4-value ramp between its darkest and brightest pixels.
void encodeDxt5Block(const uint8_t* pixels16, uint8_t* block) {
    uint8_t alphaMax = 0, alphaMin = 255;
    int brightest = 0, darkest = 0, best = -1, worst = 1 << 30;
    for (int i = 0; i < 16; ++i) {
        const uint8_t* p = pixels16 + i * 4;
        alphaMax = p[3] > alphaMax ? p[3] : alphaMax;
        alphaMin = p[3] < alphaMin ? p[3] : alphaMin;
        // A weighted brightness of 2R + 4G + B, used only to pick the two endpoint pixels. Pure
        // green (0, 255, 0) scores 1020, above pure red at 510.
        int luminance = p[0] * 2 + p[1] * 4 + p[2];
        if (luminance > best) { best = luminance; brightest = i; }
        if (luminance < worst) { worst = luminance; darkest = i; }
    }
    // The maximum is stored first, so ramp index 0 decodes to the maximum and index 1 to the
    // minimum.
    block[0] = alphaMax;
    block[1] = alphaMin;
    uint8_t alphaRamp[8];
    alphaRamp[0] = alphaMax;
    alphaRamp[1] = alphaMin;
    // Fills ramp indices 2..7 with a linear blend from the maximum towards the minimum. With max
    // 255 and min 0, index 2 is 6×255/7 = 218 and index 7 is 255/7 = 36.
    for (int i = 1; i < 7; ++i) {
        alphaRamp[i + 1] = uint8_t(((7 - i) * alphaMax + i * alphaMin) / 7);
    }
    uint64_t alphaBits = 0;
    // Each pixel takes the nearest ramp entry; a tie keeps the lower index. The 3-bit index of
    // pixel i sits at bits 3i..3i+2, so 16 pixels fill 48 bits.
    for (int i = 0; i < 16; ++i) {
        int bestIndex = 0, bestError = 1 << 30;
        for (int k = 0; k < 8; ++k) {
            int error = std::abs(int(alphaRamp[k]) - int(pixels16[i * 4 + 3]));
            if (error < bestError) { bestError = error; bestIndex = k; }
        }
        alphaBits |= uint64_t(bestIndex) << (3 * i);
    }
    // Those 48 bits are stored little-endian in bytes 2..7.
    for (int i = 0; i < 6; ++i) {
        block[2 + i] = uint8_t(alphaBits >> (8 * i));
    }
    uint16_t c0 = toRgb565(pixels16 + brightest * 4);
    uint16_t c1 = toRgb565(pixels16 + darkest * 4);
    // The larger 565 value always goes first, so c0 ≥ c1 and the block uses the four-colour ramp.
    if (c0 < c1) { std::swap(c0, c1); }
    uint8_t ramp[4][3];
    fromRgb565(c0, ramp[0]);
    fromRgb565(c1, ramp[1]);
    // The two middle ramp colours lie one third and two thirds of the way from c0 to c1.
    for (int k = 0; k < 3; ++k) {
        ramp[2][k] = uint8_t((2 * ramp[0][k] + ramp[1][k]) / 3);
        ramp[3][k] = uint8_t((ramp[0][k] + 2 * ramp[1][k]) / 3);
    }
    uint32_t colourBits = 0;
    for (int i = 0; i < 16; ++i) {
        int bestIndex = 0, bestError = 1 << 30;
        for (int k = 0; k < 4; ++k) {
            int error = distance(ramp[k], pixels16 + i * 4);
            if (error < bestError) { bestError = error; bestIndex = k; }
        }
        // When both endpoints are equal, every pixel is given index 0 so the block decodes to that
        // single colour.
        if (c0 == c1) { bestIndex = 0; }
        colourBits |= uint32_t(bestIndex) << (2 * i);
    }
    // The endpoints are stored little-endian in bytes 8..11, followed by 16 two-bit indices packed
    // from bit 0 upwards.
    block[8] = uint8_t(c0);
    block[9] = uint8_t(c0 >> 8);
    block[10] = uint8_t(c1);
    block[11] = uint8_t(c1 >> 8);
    for (int i = 0; i < 4; ++i) {
        block[12 + i] = uint8_t(colourBits >> (8 * i));
    }
}

} // namespace

// Appends the low byte first; for example, 0x01020304 becomes bytes 04 03 02 01.
void appendU32(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(char(uint8_t(value >> (8 * i))));
    }
}

std::string encodePng(uint32_t width, uint32_t height, int channels, const std::vector<uint8_t>& pixels, int bitDepth) {
    static const int kTypes[] = {PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB,
                                 PNG_COLOR_TYPE_RGB_ALPHA};
    // channels must be 1..4; the value selects grey, grey+alpha, RGB or RGBA.
    int colorType = kTypes[channels - 1];
    // Each 8-bit sample v is written twice, giving v×257. For example, 0x80 becomes 0x8080, which
    // reads the same whichever byte order is assumed.
    if (bitDepth == 16) {
        std::vector<uint8_t> wide;
        wide.reserve(pixels.size() * 2);
        for (uint8_t v : pixels) {
            wide.push_back(v);
            wide.push_back(v);
        }
        return writePng(width, height, colorType, 16, wide, size_t(width) * channels * 2, nullptr);
    }
    return writePng(width, height, colorType, 8, pixels, size_t(width) * channels, nullptr);
}

std::string encodePalettePng(uint32_t width, uint32_t height, const std::vector<uint8_t>& paletteRgba,
                             const std::vector<uint8_t>& indices) {
    return writePng(width, height, PNG_COLOR_TYPE_PALETTE, 8, indices, width, &paletteRgba);
}

std::string encodeJpeg(uint32_t width, uint32_t height, int channels, const std::vector<uint8_t>& pixels,
                       int quality) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates `buffer` and grows it as it writes. After finishing, the bytes are copied
    // into a string and the buffer is freed with free().
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = channels;
    info.in_color_space = channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    // Row n starts at n × width × channels in `pixels`, and each call writes one scanline.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(pixels.data()) + size_t(info.next_scanline) * width * channels;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    free(buffer);
    return out;
}

// Writes a 20-byte header: the "KXT." tag, then layout, width, height and payloadSize as
// little-endian 32-bit values. The payload follows unchanged. payloadSize is never checked against
// the payload, so mismatched sizes can be written.
std::string kxtFile(uint32_t layout, uint32_t width, uint32_t height, uint32_t payloadSize,
                    const std::string& payload) {
    std::string out = "KXT.";
    appendU32(out, layout);
    appendU32(out, width);
    appendU32(out, height);
    appendU32(out, payloadSize);
    return out + payload;
}

std::string encodeKxtTiled32(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba) {
    std::string payload;
    // Tiles are 4×8 pixels (32 pixels), ordered left to right and then top to bottom, with pixels
    // inside a tile in rows of 4.
    uint32_t columns = width / 4;
    uint32_t tiles = width * height / 32;
    for (uint32_t t = 0; t < tiles; ++t) {
        for (uint32_t j = 0; j < 32; ++j) {
            // For example, with width 8 (columns = 2), tile 3 covers x 4..7 and y 8..15, and its
            // pixel j = 5 is at (5, 9).
            uint32_t x = 4 * (t % columns) + j % 4;
            uint32_t y = 8 * (t / columns) + j / 4;
            payload.append(reinterpret_cast<const char*>(rgba.data()) + (size_t(y) * width + x) * 4, 4);
        }
    }
    return kxtFile(2, width, height, uint32_t(payload.size()), payload);
}

std::string encodeKxtTiledPalette(uint32_t width, uint32_t height, const std::vector<uint8_t>& palette,
                                  const std::vector<uint8_t>& indices) {
    // The first 1024 bytes of `palette` go first in the payload, unchanged; `palette` must hold at
    // least that many.
    std::string payload(reinterpret_cast<const char*>(palette.data()), 1024);
    uint32_t columns = width / 16;
    uint32_t tiles = width * height / 128;
    for (uint32_t t = 0; t < tiles; ++t) {
        // Tiles here are 16×8 indices (128 bytes). With width 32, tile 1 begins at x0 = 16, y0 =
        // 0, and tile 2 at x0 = 0, y0 = 8.
        uint32_t x0 = 16 * (t % columns);
        uint32_t y0 = 8 * (t / columns);
        for (uint32_t k = 0; k < 128; ++k) {
            payload.push_back(char(indices[size_t(y0 + k / 16) * width + x0 + k % 16]));
        }
    }
    return kxtFile(3, width, height, uint32_t(payload.size()), payload);
}

std::string ddsFile(uint32_t width, uint32_t height, const char* fourCC, uint32_t flags, const std::string& data) {
    std::string header(124, '\0');
    // Stores a little-endian 32-bit value at an offset within the 124-byte header that follows the
    // "DDS " tag.
    auto put = [&header](size_t offset, uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            header[offset + i] = char(uint8_t(value >> (8 * i)));
        }
    };
    put(0, 124);
    put(4, 0x1007 | 0x80000); // caps, height, width, pixel format, linear size
    put(8, height);
    put(12, width);
    put(16, uint32_t(data.size()));
    // The pixel-format block starts at header offset 72 and holds its own size (32), its flags and
    // its FourCC. A null fourCC leaves those four bytes zero.
    put(72, 32);
    put(76, flags);
    if (fourCC) {
        std::memcpy(&header[80], fourCC, 4);
    }
    // Sets only the texture caps bit. Mipmap count, pitch and the other fields stay zero.
    put(104, 0x1000);
    return "DDS " + header + data;
}

std::string encodeDdsDxt5(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba) {
    std::string data;
    uint8_t pixels16[64];
    uint8_t block[16];
    // Blocks go row by row and left to right, 16 bytes each. Sides that are not multiples of 4
    // would read past the pixel rows, hence the precondition in the header.
    for (uint32_t by = 0; by < height; by += 4) {
        for (uint32_t bx = 0; bx < width; bx += 4) {
            for (int i = 0; i < 16; ++i) {
                std::memcpy(pixels16 + i * 4, rgba.data() + ((size_t(by) + i / 4) * width + bx + i % 4) * 4, 4);
            }
            encodeDxt5Block(pixels16, block);
            data.append(reinterpret_cast<const char*>(block), 16);
        }
    }
    return ddsFile(width, height, "DXT5", 0x4, data);
}

} // namespace KXTest
