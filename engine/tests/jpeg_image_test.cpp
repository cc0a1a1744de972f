/*
 * Tests JpegImage, which decodes a colour JPEG and an optional greyscale alpha JPEG from memory
 * sources into one RGBA buffer. The alpha file's name comes from jpegAlphaName(), which inserts
 * "a_" before the last "_image". A missing alpha file or one of the wrong size leaves the image
 * opaque, while a file that does not decode ends the program. Pixels are compared within a
 * tolerance of 8 because JPEG is lossy.
 */
#include "jpeg_image.h"

#include "image_fixtures.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Left half red, right half blue: flat areas survive JPEG almost exactly.
std::vector<uint8_t> halvesRgb(uint32_t width, uint32_t height) {
    // Rows are stored top to bottom with three bytes per pixel, as encodeJpeg expects; the left
    // half (x < width/2) is red and the rest is blue.
    std::vector<uint8_t> rgb;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            bool left = x < width / 2;
            rgb.insert(rgb.end(), {uint8_t(left ? 250 : 0), 0, uint8_t(left ? 0 : 250)});
        }
    }
    return rgb;
}

// Checks channels in order for as many values as are given, each within plus or minus 8.
void expectNear(const uint8_t* pixel, std::initializer_list<int> want) {
    int i = 0;
    for (int w : want) {
        EXPECT_NEAR(int(pixel[i]), w, 8) << "channel " << i;
        ++i;
    }
}

TEST(JpegImage, AlphaNameGoesBeforeTheLastImageSuffix) {
    EXPECT_EQ(KX::jpegAlphaName("bg_image"), "bg_a_image");
    EXPECT_EQ(KX::jpegAlphaName("title_image"), "title_a_image");
    EXPECT_EQ(KX::jpegAlphaName("a_image_b_image"), "a_image_b_a_image");
    EXPECT_EQ(KX::jpegAlphaName("photo_image_jpg"), "photo_a_image_jpg");
    // A name with no "_image" part has no alpha name, and gets an empty string.
    EXPECT_EQ(KX::jpegAlphaName("logo_jpg"), "");
}

TEST(JpegImage, ColourAndGreyAlphaCombineIntoRgba) {
    KXTest::LogCapture log;
    std::string colour = KXTest::encodeJpeg(32, 16, 3, halvesRgb(32, 16));
    std::vector<uint8_t> grey(32 * 16);
    for (size_t i = 0; i < grey.size(); ++i) {
        // Row = i / 32, so rows 0 to 7 are opaque and rows 8 to 15 are transparent.
        grey[i] = (i / 32) < 8 ? 255 : 0;
    }
    std::string alpha = KXTest::encodeJpeg(32, 16, 1, grey);
    KX::MemoryImageSource colourSource(colour);
    KX::MemoryImageSource alphaSource(alpha);
    KX::JpegImage image;
    ASSERT_EQ(image.loadFromSources(colourSource, &alphaSource, "halves_image"), 0);
    EXPECT_EQ(image.format(), KX::IMAGE_FORMAT_RGBA);
    ASSERT_EQ(image.width(), 32u);
    ASSERT_EQ(image.height(), 16u);
    ASSERT_EQ(image.size(), 32u * 16u * 4u);
    // The pixel at row 2, column 3 is at byte (2*32+3)*4 = 268; it is red and in the opaque top
    // half. Row 13, column 28 is blue and in the transparent bottom half.
    expectNear(image.data() + (2 * 32 + 3) * 4, {250, 0, 0, 255});
    expectNear(image.data() + (13 * 32 + 28) * 4, {0, 0, 250, 0});
}

TEST(JpegImage, MissingOrMismatchedAlphaLeavesTheImageOpaque) {
    KXTest::LogCapture log;
    std::string colour = KXTest::encodeJpeg(16, 16, 3, halvesRgb(16, 16));
    std::string smallAlpha = KXTest::encodeJpeg(8, 8, 1, std::vector<uint8_t>(64, 0));
    struct Case {
        const std::string* alpha;
        const char* line;
    };
    // With no alpha file the load is silent. An 8x8 alpha for a 16x16 image logs a warning and
    // keeps alpha at 255.
    const Case cases[] = {
        {nullptr, nullptr},
        {&smallAlpha, "WARNING: The alpha JPEG of pic_image is 8x8, not 16x16; image left opaque"},
    };
    for (const Case& c : cases) {
        log.clear();
        KX::MemoryImageSource colourSource(colour);
        std::unique_ptr<KX::MemoryImageSource> alphaSource;
        if (c.alpha) {
            alphaSource = std::make_unique<KX::MemoryImageSource>(*c.alpha);
        }
        KX::JpegImage image;
        ASSERT_EQ(image.loadFromSources(colourSource, alphaSource.get(), "pic_image"), 0);
        ASSERT_EQ(image.size(), 16u * 16u * 4u);
        // The first pixel is red and the last is blue, both fully opaque.
        expectNear(image.data(), {250, 0, 0, 255});
        expectNear(image.data() + (16 * 16 - 1) * 4, {0, 0, 250, 255});
        if (c.line) {
            EXPECT_TRUE(log.contains(c.line));
        }
    }
}

TEST(JpegImage, GreyColourFileIsWidenedToRgb) {
    KXTest::LogCapture log;
    std::string colour = KXTest::encodeJpeg(8, 8, 1, std::vector<uint8_t>(64, 120));
    KX::MemoryImageSource source(colour);
    KX::JpegImage image;
    ASSERT_EQ(image.loadFromSources(source, nullptr, "grey"), 0);
    // Pixel 9 is row 1, column 1 of the 8x8 image; the single grey channel is copied into R, G and
    // B, and alpha is 255.
    expectNear(image.data() + 9 * 4, {120, 120, 120, 255});
}

// A colour or alpha file that does not decode stops the program with a
// fatal error naming that file.
TEST(JpegImageDeathTest, BrokenFilesAreFatalNamingTheFile) {
    // Each case runs in a child process, and the threadsafe style re-runs the test binary for it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string colour = KXTest::encodeJpeg(64, 64, 3, halvesRgb(64, 64));
    const std::string alpha = KXTest::encodeJpeg(64, 64, 1, std::vector<uint8_t>(64 * 64, 0));
    struct Case {
        std::string colour;
        std::string alpha; // empty: no alpha file
        const char* message;
    };
    // The first four cases break the colour file (cut in half, empty, header only, filler bytes).
    // The last breaks only the alpha file, so the error names "cut_a_image", the name derived from
    // "cut_image".
    const Case cases[] = {
        {colour.substr(0, colour.size() / 2), "", "ERROR: Failed to decode JPEG image cut_image: "},
        {std::string(), "", "ERROR: Failed to decode JPEG image cut_image: "},
        {std::string("\xFF\xD8\xFF", 3), "", "ERROR: Failed to decode JPEG image cut_image: "},
        {std::string(300, '\xFF'), "", "ERROR: Failed to decode JPEG image cut_image: "},
        {colour, alpha.substr(0, 20), "ERROR: Failed to decode JPEG image cut_a_image: "},
    };
    for (const Case& c : cases) {
        EXPECT_EXIT(
            {
                setenv("GLINTMOOR_FATAL", "cancel", 1);
                setenv("GLINTMOOR_LOG", "stderr", 1);
                KX::MemoryImageSource colourSource(c.colour);
                KX::MemoryImageSource alphaSource(c.alpha);
                KX::JpegImage image;
                image.loadFromSources(colourSource, c.alpha.empty() ? nullptr : &alphaSource, "cut_image");
                exit(0);
            },
            ::testing::ExitedWithCode(255), c.message);
    }
}

TEST(JpegImage, ScanCutShortStillGivesAWholeImage) {
    // libjpeg fills the missing part of a cut-off scan and only warns.
    std::vector<uint8_t> noise(64 * 64 * 3);
    for (size_t i = 0; i < noise.size(); ++i) {
        // Pseudo-random bytes give a long scan, so cutting the file leaves part of it missing.
        noise[i] = uint8_t(i * 2654435761u >> 13);
    }
    std::string colour = KXTest::encodeJpeg(64, 64, 3, noise);
    std::string cut = colour.substr(0, colour.size() * 3 / 4);
    KXTest::LogCapture log;
    KX::MemoryImageSource source(cut);
    KX::JpegImage image;
    // The load still returns 0 with full 64x64 RGBA size even though a quarter of the file is
    // gone.
    EXPECT_EQ(image.loadFromSources(source, nullptr, "noise_image"), 0);
    EXPECT_EQ(image.size(), 64u * 64u * 4u);
}

} // namespace
