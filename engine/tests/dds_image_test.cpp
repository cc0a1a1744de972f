/*
 * Checks how DDS files are loaded from memory. It covers which format number the header's flags
 * and FourCC produce, whether the payload after the 128-byte header is kept byte for byte, and
 * what happens with empty, wrong-magic or truncated input. Each case builds a file with the KXTest
 * helpers and wraps it in a MemoryImageSource. It then calls loadFromSource, which returns 0 for
 * loaded and 1 for refused. A LogCapture is held so that logged lines can be checked.
 */
#include "dds_image.h"

#include "image_fixtures.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

TEST(DDSImage, FormatComesFromFlagsOrFourCC) {
    struct Case {
        const char* fourCC;
        uint32_t flags;
        int format;
    };
    // With flags 4 the FourCC picks the format: DXT1, DXT3 and DXT5 give 4, 5 and 6, and ATI2
    // gives 0. With flags 0x20 the result is 3 even though the FourCC still reads DXT5.
    const Case cases[] = {{"DXT5", 4, 6}, {"DXT1", 4, 4}, {"DXT3", 4, 5}, {"DXT5", 0x20, 3}, {"ATI2", 4, 0}};
    KXTest::LogCapture log;
    for (const Case& c : cases) {
        // The two DXT5 rows share this tag, so a failure on either is told apart only by the
        // printed format values.
        SCOPED_TRACE(c.fourCC);
        std::string file = KXTest::ddsFile(8, 4, c.fourCC, c.flags, std::string(32, 'd'));
        KX::MemoryImageSource source(file);
        KX::DDSImage image;
        ASSERT_EQ(image.loadFromSource(source, "dds"), 0);
        EXPECT_TRUE(image.isLoaded());
        EXPECT_EQ(image.format(), c.format);
    }
}

TEST(DDSImage, DataIsKeptAsStored) {
    KXTest::LogCapture log;
    std::vector<uint8_t> rgba(16 * 8 * 4, 200);
    std::string file = KXTest::encodeDdsDxt5(16, 8, rgba);
    KX::MemoryImageSource source(file);
    KX::DDSImage image;
    ASSERT_EQ(image.loadFromSource(source, "gem"), 0);
    EXPECT_EQ(image.format(), KX::IMAGE_FORMAT_DXT5);
    EXPECT_EQ(image.width(), 16u);
    EXPECT_EQ(image.height(), 8u);
    // The whole file after its first 128 bytes must come back unchanged, so DXT5 blocks are
    // neither decoded nor repacked.
    ASSERT_EQ(image.size(), file.size() - 128);
    EXPECT_EQ(0, memcmp(image.data(), file.data() + 128, image.size()));

    // A header that claims more than the file holds still gives only the stored bytes.
    std::string claimsMore = KXTest::ddsFile(4096, 4096, "DXT5", 4, std::string(16, 'x'));
    KX::MemoryImageSource claimsMoreSource(claimsMore);
    // The same object is loaded a second time, and the new header and data replace the first
    // image's.
    ASSERT_EQ(image.loadFromSource(claimsMoreSource, "big"), 0);
    EXPECT_EQ(image.width(), 4096u);
    // The width is taken from the header, while the size is only the 16 bytes actually present,
    // not what a 4096x4096 image would need.
    EXPECT_EQ(image.size(), 16u);
}

TEST(DDSImage, NotADdsOrCutHeaderLeavesNoData) {
    KXTest::LogCapture log;
    // The inputs are an empty string, a file whose first four bytes are not the DDS magic, and a
    // valid DXT5 header cut to 60 bytes.
    const std::string files[] = {std::string(), "DDX " + std::string(200, '\0'),
                                 KXTest::ddsFile(8, 8, "DXT5", 4, "").substr(0, 60)};
    for (const std::string& file : files) {
        KX::MemoryImageSource source(file);
        KX::DDSImage image;
        EXPECT_EQ(image.loadFromSource(source, "cut"), 1);
        EXPECT_FALSE(image.isLoaded());
        EXPECT_EQ(image.data(), nullptr);
        EXPECT_EQ(image.width(), 0u);
        EXPECT_EQ(image.height(), 0u);
    }
    // At least one of the three inputs logs this line, which names the image by the label passed
    // to loadFromSource.
    EXPECT_TRUE(log.contains("ERROR: DDS image cut is shorter than its header"));
}

} // namespace
