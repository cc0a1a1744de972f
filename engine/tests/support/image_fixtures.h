// Writers of small image files in memory, for test fixtures and the content
// generator: PNG and JPEG through libpng and libjpeg, KXT and DDS by hand.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace KXTest {

// Pixels of `channels` bytes each, rows packed. For PNG the channel count
// picks the colour type: 1 grey, 2 grey+alpha, 3 RGB, 4 RGBA; bitDepth 16
// doubles each sample (the value repeated in both bytes).
std::string encodePng(uint32_t width, uint32_t height, int channels, const std::vector<uint8_t>& pixels,
                      int bitDepth = 8);
// A palettised PNG: palette entries R, G, B, A (alpha goes to a tRNS chunk
// when any is below 255), one index byte per pixel.
std::string encodePalettePng(uint32_t width, uint32_t height, const std::vector<uint8_t>& paletteRgba,
                             const std::vector<uint8_t>& indices);

// channels 3 (R, G, B) or 1 (grey).
std::string encodeJpeg(uint32_t width, uint32_t height, int channels, const std::vector<uint8_t>& pixels,
                       int quality = 95);

// Layout 2 from R, G, B, A pixels (width a multiple of 4, height of 8).
std::string encodeKxtTiled32(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba);
// Layout 3 from a 1024-byte palette and one index per pixel (width a multiple of 16, height of 8).
std::string encodeKxtTiledPalette(uint32_t width, uint32_t height, const std::vector<uint8_t>& palette,
                                  const std::vector<uint8_t>& indices);
// Any header values and payload, for broken files.
std::string kxtFile(uint32_t layout, uint32_t width, uint32_t height, uint32_t payloadSize,
                    const std::string& payload);

// A DDS file of DXT5 blocks compressed from R, G, B, A pixels (sides multiples of 4).
std::string encodeDdsDxt5(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba);
// A DDS file with a given FourCC (or flags) and raw data, for format tests.
std::string ddsFile(uint32_t width, uint32_t height, const char* fourCC, uint32_t flags, const std::string& data);

void appendU32(std::string& out, uint32_t value);

} // namespace KXTest
