/*
 * Gives the locked-memory layout of each supported texture format and turns a locked level into
 * tightly packed 32-bit B, G, R, A pixels. lockedLayout and convertToBgra agree on one layout:
 * rows of width times bytes per pixel, or rows of 4×4 blocks, with no padding between rows, so a
 * buffer sized by lockedLayout is what convertToBgra reads. For DXT3 and DXT5 the alpha decode
 * overwrites only the alpha byte of the colour result, so colour is decoded first.
 */
#include "d3d8_texture_formats.h"

#include <cstring>

namespace KXP {

namespace {

bool isCompressed(D3DFORMAT format) {
    return format == D3DFMT_DXT1 || format == D3DFMT_DXT3 || format == D3DFMT_DXT5;
}

// Bytes per texel of the uncompressed formats; anything else, which among supported formats means
// A8R8G8B8 or X8R8G8B8, takes 4.
UINT bytesPerPixel(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_L8:
        return 1;
    case D3DFMT_A8L8:
        return 2;
    default:
        return 4;
    }
}

// Widens a 565 value to 8 bits per channel by repeating the top bits in the low ones, so the
// extremes stay exact: red 31 gives (31<<3)|(31>>2) = 255 and 0 gives 0. Writes B, G, R only; the
// caller sets alpha.
void colourFrom565(unsigned value, unsigned char* bgr) {
    unsigned r = (value >> 11) & 31;
    unsigned g = (value >> 5) & 63;
    unsigned b = value & 31;
    bgr[0] = (unsigned char)((b << 3) | (b >> 2));
    bgr[1] = (unsigned char)((g << 2) | (g >> 4));
    bgr[2] = (unsigned char)((r << 3) | (r >> 2));
}

// The colour half of a DXT block: two 565 end points and 2-bit indices. DXT1
// blocks whose first end point is not above the second have three colours and
// transparent black.
void decodeColourBlock(const unsigned char* block, bool dxt1, unsigned char out[16][4]) {
    unsigned c0 = block[0] | block[1] << 8;
    unsigned c1 = block[2] | block[3] << 8;
    unsigned char palette[4][4];
    colourFrom565(c0, palette[0]);
    colourFrom565(c1, palette[1]);
    palette[0][3] = palette[1][3] = 255;
    // DXT3 and DXT5 colour halves always use the four-colour mode, whatever the order of their end
    // points.
    if (!dxt1 || c0 > c1) {
        for (int k = 0; k < 3; ++k) {
            palette[2][k] = (unsigned char)((2 * palette[0][k] + palette[1][k]) / 3);
            palette[3][k] = (unsigned char)((palette[0][k] + 2 * palette[1][k]) / 3);
        }
        palette[2][3] = palette[3][3] = 255;
    } else {
        for (int k = 0; k < 3; ++k) {
            palette[2][k] = (unsigned char)((palette[0][k] + palette[1][k]) / 2);
            palette[3][k] = 0;
        }
        palette[2][3] = 255;
        palette[3][3] = 0;
    }
    // Two bits per pixel, pixel 0 in the lowest bits, pixels in row order across the 4×4 block.
    unsigned bits = block[4] | block[5] << 8 | block[6] << 16 | unsigned(block[7]) << 24;
    for (int i = 0; i < 16; ++i) {
        std::memcpy(out[i], palette[(bits >> (2 * i)) & 3], 4);
    }
}

// Four bits of alpha per pixel, low nibble first, widened by ×17 so 15 becomes 255; only the alpha
// byte of each pixel is written.
void decodeExplicitAlpha(const unsigned char* block, unsigned char out[16][4]) {
    for (int i = 0; i < 16; ++i) {
        unsigned nibble = (block[i / 2] >> ((i & 1) * 4)) & 15;
        out[i][3] = (unsigned char)(nibble * 17);
    }
}

void decodeInterpolatedAlpha(const unsigned char* block, unsigned char out[16][4]) {
    unsigned a0 = block[0];
    unsigned a1 = block[1];
    unsigned char ramp[8] = {(unsigned char)a0, (unsigned char)a1};
    // With a0 > a1 the six inner entries interpolate, e.g. a0 = 255, a1 = 0 gives ramp[2] =
    // 6·255/7 = 218; otherwise four inner entries interpolate and the last two are fixed at 0 and
    // 255.
    if (a0 > a1) {
        for (int i = 1; i < 7; ++i) {
            ramp[i + 1] = (unsigned char)(((7 - i) * a0 + i * a1) / 7);
        }
    } else {
        for (int i = 1; i < 5; ++i) {
            ramp[i + 1] = (unsigned char)(((5 - i) * a0 + i * a1) / 5);
        }
        ramp[6] = 0;
        ramp[7] = 255;
    }
    // Six bytes hold sixteen 3-bit indices, gathered into one 64-bit value so an index may span a
    // byte boundary.
    unsigned long long bits = 0;
    for (int i = 0; i < 6; ++i) {
        bits |= (unsigned long long)block[2 + i] << (8 * i);
    }
    for (int i = 0; i < 16; ++i) {
        out[i][3] = ramp[(bits >> (3 * i)) & 7];
    }
}

} // namespace

bool isTextureFormatSupported(D3DFORMAT format) {
    return format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8 || format == D3DFMT_A8L8 || format == D3DFMT_L8 ||
           isCompressed(format);
}

void lockedLayout(D3DFORMAT format, UINT width, UINT height, int& pitch, size_t& size) {
    if (isCompressed(format)) {
        UINT blockBytes = format == D3DFMT_DXT1 ? 8 : 16;
        // Sizes round up to whole blocks: a 5×5 DXT1 level is 2×2 blocks, pitch 16 bytes, size 32.
        UINT across = (width + 3) / 4;
        UINT down = (height + 3) / 4;
        pitch = int(across * blockBytes);
        size = size_t(across) * blockBytes * down;
        return;
    }
    pitch = int(width * bytesPerPixel(format));
    size = size_t(pitch) * height;
}

void convertToBgra(D3DFORMAT format, const unsigned char* locked, UINT width, UINT height, unsigned char* bgra) {
    if (isCompressed(format)) {
        UINT blockBytes = format == D3DFMT_DXT1 ? 8 : 16;
        UINT across = (width + 3) / 4;
        UINT down = (height + 3) / 4;
        unsigned char pixels[16][4];
        for (UINT by = 0; by < down; ++by) {
            for (UINT bx = 0; bx < across; ++bx) {
                const unsigned char* block = locked + (size_t(by) * across + bx) * blockBytes;
                // DXT3 and DXT5 blocks put their 8 bytes of alpha before their 8 bytes of colour.
                const unsigned char* colour = format == D3DFMT_DXT1 ? block : block + 8;
                decodeColourBlock(colour, format == D3DFMT_DXT1, pixels);
                if (format == D3DFMT_DXT3) {
                    decodeExplicitAlpha(block, pixels);
                } else if (format == D3DFMT_DXT5) {
                    decodeInterpolatedAlpha(block, pixels);
                }
                for (int i = 0; i < 16; ++i) {
                    UINT x = bx * 4 + i % 4;
                    UINT y = by * 4 + i / 4;
                    // Pixels of edge blocks that fall outside a width or height not divisible by 4
                    // are dropped.
                    if (x < width && y < height) {
                        std::memcpy(bgra + (size_t(y) * width + x) * 4, pixels[i], 4);
                    }
                }
            }
        }
        return;
    }
    size_t count = size_t(width) * height;
    for (size_t i = 0; i < count; ++i) {
        unsigned char* out = bgra + i * 4;
        switch (format) {
        case D3DFMT_L8:
            out[0] = out[1] = out[2] = locked[i];
            out[3] = 255;
            break;
        case D3DFMT_A8L8:
            out[0] = out[1] = out[2] = locked[i * 2];
            out[3] = locked[i * 2 + 1];
            break;
        default:
            // The 32-bit formats already sit in memory as B, G, R, A bytes, so they are copied
            // unchanged.
            std::memcpy(out, locked + i * 4, 4);
            break;
        }
    }
}

} // namespace KXP
