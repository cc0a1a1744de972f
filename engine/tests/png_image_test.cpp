/*
 * Checks PngImage, which decodes PNG files built in memory by test helpers. Grey, grey-with-alpha,
 * RGB and RGBA files at 8 and 16 bits all decode to four bytes per pixel. Palette files keep the
 * palette followed by one index byte per pixel. padToPowerOfTwo widens only format 2, and broken
 * files end in the fatal report.
 */
#include "png_image.h"

#include "image_fixtures.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// A 3 by 2 picture with distinct samples, given as RGBA.
std::vector<uint8_t> sampleRgba() {
    // Pixel i is (10+i, 100+i, 200+i, 30i), so every sample differs and alpha runs from 0 to 150.
    std::vector<uint8_t> rgba;
    for (int i = 0; i < 6; ++i) {
        rgba.insert(rgba.end(), {uint8_t(10 + i), uint8_t(100 + i), uint8_t(200 + i), uint8_t(30 * i)});
    }
    return rgba;
}

// Reduces RGBA to the channel count a file stores. Grey keeps only red, and grey with alpha keeps
// red and alpha.
std::vector<uint8_t> channelsOf(const std::vector<uint8_t>& rgba, int channels) {
    std::vector<uint8_t> out;
    for (size_t p = 0; p < rgba.size(); p += 4) {
        switch (channels) {
        case 1: out.push_back(rgba[p]); break;
        case 2: out.insert(out.end(), {rgba[p], rgba[p + 3]}); break;
        case 3: out.insert(out.end(), {rgba[p], rgba[p + 1], rgba[p + 2]}); break;
        default: out.insert(out.end(), {rgba[p], rgba[p + 1], rgba[p + 2], rgba[p + 3]}); break;
        }
    }
    return out;
}

// RGB files are expected to report format 1 and all others format 2. Each decodes to a pitch of 3
// × 4 = 12 bytes and 24 bytes in all.
TEST(PngImage, EveryColourTypeDecodesToFourBytesAPixel) {
    struct Case {
        int channels;
        int bitDepth;
        int format;
    };
    const Case cases[] = {{3, 8, 1}, {4, 8, 2}, {4, 16, 2}, {3, 16, 1}, {1, 8, 2}, {2, 8, 2}};
    std::vector<uint8_t> rgba = sampleRgba();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels, depth " << c.bitDepth);
        std::string file = KXTest::encodePng(3, 2, c.channels, channelsOf(rgba, c.channels), c.bitDepth);
        KX::MemoryImageSource source(file);
        KX::PngImage image;
        ASSERT_EQ(image.loadFromSource(source), 0);
        EXPECT_EQ(image.format(), c.format);
        ASSERT_EQ(image.width(), 3u);
        ASSERT_EQ(image.height(), 2u);
        EXPECT_EQ(image.pitch(), 12u);
        ASSERT_EQ(image.size(), 24u);
        for (int i = 0; i < 6; ++i) {
            const uint8_t* pixel = image.data() + i * 4;
            const uint8_t* want = rgba.data() + i * 4;
            // Grey files repeat their one sample into red, green and blue. Files without alpha
            // read as opaque, 255.
            bool grey = c.channels <= 2;
            EXPECT_EQ(pixel[0], want[0]);
            EXPECT_EQ(pixel[1], grey ? want[0] : want[1]);
            EXPECT_EQ(pixel[2], grey ? want[0] : want[2]);
            EXPECT_EQ(pixel[3], (c.channels == 2 || c.channels == 4) ? want[3] : 255);
        }
    }
}

// Three palette entries of four bytes (12) come first, then six index bytes with a pitch of 3. The
// palette's alpha values come from the file's tRNS chunk.
TEST(PngImage, PaletteFileKeepsPaletteThenIndexRows) {
    std::vector<uint8_t> palette = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 255};
    std::vector<uint8_t> indices = {0, 1, 2, 2, 1, 0};
    std::string file = KXTest::encodePalettePng(3, 2, palette, indices);
    KX::MemoryImageSource source(file);
    KX::PngImage image;
    ASSERT_EQ(image.loadFromSource(source), 0);
    EXPECT_EQ(image.format(), KX::IMAGE_FORMAT_PALETTISED);
    ASSERT_EQ(image.size(), 12u + 6u);
    EXPECT_EQ(std::vector<uint8_t>(image.data(), image.data() + 12), palette) << "alpha comes from tRNS";
    EXPECT_EQ(std::vector<uint8_t>(image.data() + 12, image.data() + 18), indices);
    EXPECT_EQ(image.pitch(), 3u);
}

TEST(PngImage, PadToPowerOfTwoMovesRowsIntoTheWiderBuffer) {
    std::vector<uint8_t> rgba(300 * 200 * 4);
    for (size_t i = 0; i < rgba.size(); ++i) {
        // The i / 1200 term makes each 1200-byte row differ, so a row copied to the wrong place
        // would fail the comparison.
        rgba[i] = uint8_t(i * 7 + i / 1200);
    }
    KX::PngImage image;
    std::string file = KXTest::encodePng(300, 200, 4, rgba);
    KX::MemoryImageSource source(file);
    ASSERT_EQ(image.loadFromSource(source), 0);
    // 300 × 200 grows to 512 × 256 with a pitch of 512 × 4 = 2048. Each original 1200-byte row
    // starts a 2048-byte row, and the added bytes are zero.
    ASSERT_EQ(image.padToPowerOfTwo(), 0);
    EXPECT_EQ(image.width(), 512u);
    EXPECT_EQ(image.height(), 256u);
    EXPECT_EQ(image.pitch(), 2048u);
    EXPECT_EQ(image.size(), 2048u * 256u);
    for (uint32_t y : {0u, 77u, 199u}) {
        EXPECT_EQ(0, memcmp(image.data() + y * 2048, rgba.data() + y * 1200, 1200)) << "row " << y;
    }
    EXPECT_EQ(image.data()[199 * 2048 + 1200], 0) << "added columns are cleared";
    EXPECT_EQ(image.data()[255 * 2048 + 100], 0) << "added rows are cleared";

    KX::PngImage square;
    std::string squareFile = KXTest::encodePng(4, 4, 4, std::vector<uint8_t>(64, 9));
    KX::MemoryImageSource squareSource(squareFile);
    ASSERT_EQ(square.loadFromSource(squareSource), 0);
    // A 4 × 4 image is already a power of two: padding succeeds and the data stays as it was.
    EXPECT_EQ(square.padToPowerOfTwo(), 0);
    EXPECT_EQ(square.width(), 4u);
    EXPECT_EQ(square.data()[63], 9);

    KX::PngImage rgb;
    std::string rgbFile = KXTest::encodePng(3, 3, 3, std::vector<uint8_t>(27, 1));
    KX::MemoryImageSource rgbSource(rgbFile);
    ASSERT_EQ(rgb.loadFromSource(rgbSource), 0);
    // An RGB image and an empty image are refused with 1 and keep their size.
    EXPECT_EQ(rgb.padToPowerOfTwo(), 1) << "only format 2 is padded";
    EXPECT_EQ(rgb.width(), 3u);
    KX::PngImage empty;
    EXPECT_EQ(empty.padToPowerOfTwo(), 1);
}

using PngImageDeathTest = ::testing::Test;

// Four files should each end with code 255 and a report naming cut_image: half a file, a flipped
// byte in the compressed data at offset 43, a non-PNG header, and an empty string.
TEST_F(PngImageDeathTest, BrokenFilesStopInTheFatalReport) {
    std::string good = KXTest::encodePng(8, 8, 4, std::vector<uint8_t>(256, 77));
    std::string truncated = good.substr(0, good.size() / 2);
    // The IDAT chunk's data sits after the 8-byte signature, the 25-byte IHDR
    // chunk and the IDAT length and type.
    std::string badCrc = good;
    badCrc[8 + 25 + 8 + 2] ^= 0x55;
    std::string notPng = "GIF89a...";
    const std::string files[] = {truncated, badCrc, notPng, std::string()};
    for (const std::string& file : files) {
        // The report says which image is broken and how.
        EXPECT_EXIT(
            {
                KXTest::LogCapture log;
                setenv("GLINTMOOR_FATAL", "cancel", 1);
                KX::MemoryImageSource source(file);
                KX::PngImage image;
                image.loadFromSource(source, "cut_image");
                exit(0);
            },
            ::testing::ExitedWithCode(255),
            "Description:\n  ERROR: Failed to decode PNG image cut_image: [^\n]+\n.*png_image");
    }
}

} // namespace
