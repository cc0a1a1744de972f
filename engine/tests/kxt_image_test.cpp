/*
 * Tests the KXT image loader on files built in memory by a fixture helper. Tiled 32-bit pixels and
 * palette tiles must land at the right image positions, and unusable files must fail with a logged
 * reason and no pixels. The payload must pass through the engine's scratch arena and be given
 * back, and a full arena or an unknown layout must end the process.
 */
#include "kxt_image.h"

#include "engine_allocators.h"
#include "image_fixtures.h"
#include "linear_allocator.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

// A payload whose every 4-byte group holds its own group number, so that a
// decoded pixel tells where in the file it came from.
std::string numberedPayload(uint32_t groups) {
    std::string payload;
    for (uint32_t g = 0; g < groups; ++g) {
        KXTest::appendU32(payload, g);
    }
    return payload;
}

// Reads the pixel at (x, y) as four bytes, low byte first, from an RGBA buffer with width × 4
// bytes per row; (4, 1) in an 8-wide image starts at byte (8 + 4) × 4 = 48.
uint32_t pixelAt(KX::Image& image, uint32_t x, uint32_t y) {
    const uint8_t* p = image.data() + (y * image.width() + x) * 4;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

TEST(KXTImage, Tiled32PixelsLandWhereTheTileGridPutsThem) {
    KXTest::LogCapture log;
    KX::EngineAllocators allocators;
    // Layout 2, 8×8 pixels, 256 payload bytes: 64 groups, each becoming one pixel whose value is
    // its group number.
    std::string file = KXTest::kxtFile(2, 8, 8, 256, numberedPayload(64));
    KX::MemoryImageSource source(file);
    KX::KXTImage image;
    ASSERT_EQ(image.loadFromSource(source, "tiles"), 0);
    EXPECT_EQ(image.format(), KX::IMAGE_FORMAT_RGBA);
    ASSERT_EQ(image.size(), 256u);
    // The expectations place layout-2 tiles 4 pixels wide and 8 tall, stored tile by tile and row
    // by row inside a tile: (4, 1) is tile 1, row 1, column 0, so group 32 + 1 × 4 + 0 = 36.
    EXPECT_EQ(pixelAt(image, 4, 1), 32u + 4u) << "5th pixel of tile 1";
    EXPECT_EQ(pixelAt(image, 0, 0), 0u);
    EXPECT_EQ(pixelAt(image, 3, 7), 31u) << "last pixel of tile 0";
    EXPECT_EQ(pixelAt(image, 7, 7), 63u);
}

TEST(KXTImage, PaletteTilesCopyEntriesAsTheyAre) {
    KXTest::LogCapture log;
    KX::EngineAllocators allocators;
    std::string palette = numberedPayload(256);
    // Palette entry 5 gets the bytes 01 02 03 04, so a pixel using it reads back as 0x04030201:
    // the four bytes are copied in file order.
    palette.replace(5 * 4, 4, "\x01\x02\x03\x04");
    std::string indices(32 * 8, '\0');
    // With 128 indices per tile in a 32-wide image, palette tiles are 16 wide and 8 tall; index 17
    // of tile 1 is row 1, column 1 of the tile starting at x = 16, hence pixel (17, 1).
    indices[128 + 17] = 5; // tile 1, index 17
    indices[127] = char(255); // tile 0, last index
    std::string file = KXTest::kxtFile(3, 32, 8, 1024 + 256, palette + indices);
    KX::MemoryImageSource source(file);
    KX::KXTImage image;
    ASSERT_EQ(image.loadFromSource(source, "indexed"), 0);
    ASSERT_EQ(image.size(), 32u * 8u * 4u);
    EXPECT_EQ(pixelAt(image, 17, 1), 0x04030201u);
    EXPECT_EQ(pixelAt(image, 15, 7), 255u);
    EXPECT_EQ(pixelAt(image, 16, 0), 0u);
}

TEST(KXTImage, UnusableFilesAreLoggedAndGiveNoPixels) {
    KX::EngineAllocators allocators;
    struct Case {
        const char* what;
        std::string file;
        std::string line;
    };
    std::string fullTiled = numberedPayload(64);
    // Each case breaks one rule: 192 = 6 × 8 × 4 and 128 = 8 × 4 × 4 match their declared sizes,
    // so only the 4-pixel tile width or 8-row tile height refuses them; 65536 × 65536 is 2^32,
    // which wraps to 0 in 32-bit unsigned arithmetic and would leave exactly the 1024 palette
    // bytes declared.
    const Case cases[] = {
        {"wrong magic", "KXT!" + KXTest::kxtFile(2, 8, 8, 256, fullTiled).substr(4), "Failed to load KXT image bad"},
        {"zero bytes", "", "Failed to load KXT image bad"},
        {"cut header", "KXT.\x02", "Failed to load KXT image bad"},
        {"width not a tile multiple", KXTest::kxtFile(2, 6, 8, 192, fullTiled),
         "ERROR: KXT image bad: 6x8 layout 2 does not match its payload of 192 bytes"},
        {"width below the palette tile width", KXTest::kxtFile(3, 8, 8, 1024 + 64, std::string(1024 + 64, 'p')),
         "ERROR: KXT image bad: 8x8 layout 3 does not match its payload of 1088 bytes"},
        {"height not a multiple of 8", KXTest::kxtFile(2, 8, 4, 128, fullTiled.substr(0, 128)),
         "ERROR: KXT image bad: 8x4 layout 2 does not match its payload of 128 bytes"},
        {"payload size disagrees", KXTest::kxtFile(2, 8, 8, 200, fullTiled),
         "ERROR: KXT image bad: 8x8 layout 2 does not match its payload of 200 bytes"},
        {"payload longer than the file", KXTest::kxtFile(2, 8, 16, 512, fullTiled),
         "ERROR: KXT image bad: 8x16 layout 2 does not match its payload of 512 bytes"},
        {"huge sizes", KXTest::kxtFile(3, 0x10000, 0x10000, 1024, std::string(1024, 'x')),
         "ERROR: KXT image bad: 65536x65536 layout 3 does not match its payload of 1024 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KXTest::LogCapture log;
        KX::MemoryImageSource source(c.file);
        KX::KXTImage image;
        EXPECT_EQ(image.loadFromSource(source, "bad"), 1);
        EXPECT_EQ(image.data(), nullptr);
        EXPECT_EQ(image.size(), 0u);
        EXPECT_TRUE(log.contains(c.line));
    }
}

// The payload passes through the engine's scratch arena, which is given back
// whole when the decode ends; several threads decode at once without sharing
// scratch bytes.
TEST(KXTImage, ThePayloadTakesItsTurnInTheScratchArena) {
    KXTest::LogCapture log;
    KX::EngineAllocators allocators;
    // Taking 100 bytes first shows the decode frees only its own block: resetting the whole arena
    // would bring used() to 0, not 100.
    KX::LinearAllocator* arena = allocators.getLinearAllocator();
    arena->allocate(100);
    std::string file = KXTest::kxtFile(2, 8, 8, 256, numberedPayload(64));
    {
        KX::MemoryImageSource source(file);
        KX::KXTImage image;
        ASSERT_EQ(image.loadFromSource(source, "tiles"), 0);
    }
    EXPECT_EQ(arena->used(), 100u) << "the decode's block is given back, nothing else";

    // Tall images of different contents, decoded side by side: each thread
    // must see its own payload under its own pixels.
    const uint32_t width = 64;
    const uint32_t height = 256;
    // Group g holds g × 7919 + seed, so each thread's image differs; the largest value, 16383 ×
    // 7919 plus a seed of at most 3000009, is 132736986 and fits in 32 bits.
    auto fileFor = [&](uint32_t seed) {
        std::string payload;
        for (uint32_t g = 0; g < width * height; ++g) {
            KXTest::appendU32(payload, g * 7919u + seed);
        }
        return KXTest::kxtFile(2, width, height, width * height * 4, payload);
    };
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (uint32_t t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            const std::string own = fileFor(t * 1000003u);
            for (int round = 0; round < 40; ++round) {
                KX::MemoryImageSource source(own);
                KX::KXTImage image;
                if (image.loadFromSource(source, "threaded") != 0) {
                    ++wrong;
                    continue;
                }
                // Tile 0's first pixel is group 0; the last pixel is the last group.
                if (pixelAt(image, 0, 0) != t * 1000003u ||
                    pixelAt(image, width - 1, height - 1) != (width * height - 1) * 7919u + t * 1000003u) {
                    ++wrong;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(arena->used(), 100u);
}

using KXTImageDeathTest = ::testing::Test;

TEST_F(KXTImageDeathTest, APayloadLargerThanTheScratchRoomLeftIsFatal) {
    std::string file = KXTest::kxtFile(2, 8, 8, 256, numberedPayload(64));
    // The block runs in a child process, so setenv reaches only the child. Taking all but 255
    // bytes of capacity leaves no room for the 256-byte payload; exit(0) is reached only if the
    // load returns, which fails the code-255 expectation.
    EXPECT_EXIT(
        {
            KXTest::LogCapture log;
            setenv("GLINTMOOR_FATAL", "cancel", 1);
            KX::EngineAllocators allocators;
            KX::LinearAllocator* arena = allocators.getLinearAllocator();
            arena->allocate(arena->capacity() - 255);
            KX::MemoryImageSource source(file);
            KX::KXTImage image;
            image.loadFromSource(source, "full");
            exit(0);
        },
        ::testing::ExitedWithCode(255), "Failed to allocated memory block through the stack allocator");
}

TEST_F(KXTImageDeathTest, UnknownLayoutIsFatal) {
    std::string file = KXTest::kxtFile(4, 8, 8, 256, numberedPayload(64));
    // The report's Description line must name the image, layout4, with kxt_image appearing later
    // in the text.
    EXPECT_EXIT(
        {
            KXTest::LogCapture log;
            setenv("GLINTMOOR_FATAL", "cancel", 1);
            KX::EngineAllocators allocators;
            KX::MemoryImageSource source(file);
            KX::KXTImage image;
            image.loadFromSource(source, "layout4");
            exit(0);
        },
        ::testing::ExitedWithCode(255), "Description:\n  [^\n]*layout4.*kxt_image");
}

} // namespace
