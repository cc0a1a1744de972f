// Images found by package and logical name through the file system.
#include "buddy_allocator.h"
#include "config_manager.h"
#include "dds_image.h"
#include "engine_allocators.h"
#include "file_system.h"
#include "image_fixtures.h"
#include "jpeg_image.h"
#include "kxt_image.h"
#include "png_image.h"
#include "test_support.h"
#include "zip_reader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

class ImageFilesTest : public testing::Test {
protected:
    // The globals are saved and pointed at the temp folder with no zip archive. Only then is the
    // file system built, so it reads loose files from that folder.
    void SetUp() override {
        mSavedContent = KX::contentDirectory;
        mSavedZip = KX::zipArchivePath;
        KX::contentDirectory = content.path().string() + "/";
        KX::zipArchivePath.clear();
        fs = std::make_unique<KX::FileSystem>();
    }
    void TearDown() override {
        // The file system is destroyed before the globals it was built over are restored.
        fs.reset();
        KX::contentDirectory = mSavedContent;
        KX::zipArchivePath = mSavedZip;
    }

    // Writes the file under the content folder and enters it into the package.
    void add(const std::string& package, const std::string& name, const std::string& bytes) {
        // The name serves both as the file name under img/ and as the logical name looked up in
        // the package.
        content.write("img/" + name, bytes);
        fs->registerFile(package, name, "/img/" + name);
    }

    KXTest::LogCapture log;
    KXTest::TempDir content;
    std::unique_ptr<KX::FileSystem> fs;
    // KXT payloads pass through the engine's scratch arena.
    KX::EngineAllocators allocators;

private:
    std::string mSavedContent;
    std::string mSavedZip;
};

TEST_F(ImageFilesTest, EachProbeAnswersOnlyForItsOwnKind) {
    std::vector<uint8_t> rgba(16 * 8 * 4, 90);
    std::vector<uint8_t> rgb(16 * 8 * 3, 90);
    add("level1", "a_png", KXTest::encodePng(16, 8, 4, rgba));
    add("level1", "a_dds", KXTest::encodeDdsDxt5(16, 8, rgba));
    add("level1", "a_kxt", KXTest::encodeKxtTiled32(16, 8, rgba));
    add("level1", "a_jpg", KXTest::encodeJpeg(16, 8, 3, rgb));
    add("level1", "empty_png", "");
    struct Case {
        const char* name;
        bool png, dds, kxt, jpeg;
    };
    // The empty_png case shows the probes read the file's bytes, not its name: an empty file
    // answers false to all four.
    const Case cases[] = {{"a_png", true, false, false, false},
                          {"a_dds", false, true, false, false},
                          {"a_kxt", false, false, true, false},
                          {"a_jpg", false, false, false, true},
                          {"empty_png", false, false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KX::isPngFile(c.name, "level1"), c.png);
        EXPECT_EQ(KX::isDDSFile(c.name, "level1"), c.dds);
        EXPECT_EQ(KX::isKXTFile(c.name, "level1"), c.kxt);
        EXPECT_EQ(KX::isJpegFile(c.name, "level1"), c.jpeg);
    }
}

TEST_F(ImageFilesTest, LoadByNameDecodesTheFileOfThePackage) {
    std::vector<uint8_t> rgba(16 * 8 * 4);
    for (size_t i = 0; i < rgba.size(); ++i) {
        rgba[i] = uint8_t(i);
    }
    add("level1", "a_png", KXTest::encodePng(16, 8, 4, rgba));
    add("level1", "a_kxt", KXTest::encodeKxtTiled32(16, 8, rgba));
    add("level1", "a_dds", KXTest::encodeDdsDxt5(16, 8, rgba));

    KX::PngImage png;
    ASSERT_EQ(png.load("a_png", "level1"), 0);
    KX::KXTImage kxt;
    ASSERT_EQ(kxt.load("a_kxt", "level1"), 0);
    ASSERT_EQ(png.size(), rgba.size());
    ASSERT_EQ(kxt.size(), rgba.size());
    // PNG and KXT are lossless, so both give back the exact counting bytes.
    EXPECT_EQ(0, memcmp(png.data(), rgba.data(), rgba.size()));
    EXPECT_EQ(0, memcmp(kxt.data(), rgba.data(), rgba.size()));
    KX::DDSImage dds;
    ASSERT_EQ(dds.load("a_dds", "level1"), 0);
    // DXT5 keeps 16 bytes per 4 x 4 block, one byte per pixel: 16 x 8 pixels give 128 bytes, a
    // quarter of the 512 RGBA bytes.
    EXPECT_EQ(dds.size(), 8u * 16u) << "two DXT5 blocks of 16 bytes per 4 rows";
}

TEST_F(ImageFilesTest, JpegTakesItsAlphaFromTheCompanionFile) {
    std::vector<uint8_t> rgb(8 * 8 * 3, 200);
    add("default", "title_image", KXTest::encodeJpeg(8, 8, 3, rgb));
    // The alpha file's name inserts "_a" before "_image". It is a one-channel JPEG of grey 60.
    add("default", "title_a_image", KXTest::encodeJpeg(8, 8, 1, std::vector<uint8_t>(64, 60)));
    KX::JpegImage image;
    ASSERT_EQ(image.load("title_image", "default"), 0);
    // Three colour channels plus the companion's grey as a fourth: 8 x 8 x 4 bytes.
    ASSERT_EQ(image.size(), 8u * 8u * 4u);
    // Pixel 9 starts at byte 4 x 9. The margin of 4 allows for JPEG loss in both colour and alpha.
    EXPECT_NEAR(image.data()[4 * 9], 200, 4);
    EXPECT_NEAR(image.data()[4 * 9 + 3], 60, 4);

    add("default", "plain_jpg", KXTest::encodeJpeg(8, 8, 3, rgb));
    KX::JpegImage plain;
    ASSERT_EQ(plain.load("plain_jpg", "default"), 0) << "a name without \"_image\" has no alpha file";
    EXPECT_EQ(plain.data()[3], 255);
}

using ImageFilesDeathTest = ImageFilesTest;

TEST_F(ImageFilesDeathTest, MissingFilesAreFatal) {
    add("default", "lonely_image", KXTest::encodeJpeg(8, 8, 3, std::vector<uint8_t>(192, 1)));
    // Even a probe of a name the package lacks ends the process with the not-found report.
    EXPECT_EXIT(
        {
            setenv("GLINTMOOR_FATAL", "cancel", 1);
            KX::isPngFile("nothing_png", "level1");
            exit(0);
        },
        ::testing::ExitedWithCode(255), "ERROR: file 'nothing_png' not found in package 'level1'");
    // lonely_image was added without lonely_a_image, so loading it must end the process over the
    // missing companion.
    EXPECT_EXIT(
        {
            setenv("GLINTMOOR_FATAL", "cancel", 1);
            KX::JpegImage image;
            image.load("lonely_image", "default");
            exit(0);
        },
        ::testing::ExitedWithCode(255), "ERROR: file 'lonely_a_image' not found in package 'default'");
}

// The demo content the image generator made decodes through the real index.
TEST(BuiltImages, EveryGeneratedImageDecodes) {
    KXTest::LogCapture log;
    KX::EngineAllocators allocators;
    KX::FileSystem fs;
    KX::ConfigManager config(21);
    // Loads the configuration and the real file index, so the names below resolve through the
    // built content.
    config.load();
    fs.loadFilesLocationInfo();
    for (const char* colour : {"blue", "green", "orange", "purple", "red", "white", "yellow"}) {
        SCOPED_TRACE(colour);
        KX::PngImage png;
        ASSERT_EQ(png.load(std::string("token_") + colour + "_png", "default"), 0);
        KX::KXTImage kxt;
        ASSERT_EQ(kxt.load(std::string("token_") + colour + "_kxt", "default"), 0);
        ASSERT_EQ(png.size(), 64u * 64u * 4u);
        ASSERT_EQ(kxt.size(), png.size());
        // The PNG and KXT of each colour must agree in size and in every byte.
        EXPECT_EQ(0, memcmp(png.data(), kxt.data(), png.size())) << "both files hold the same gem";
    }
    KX::DDSImage atlas;
    ASSERT_EQ(atlas.load("tokens_atlas_dds", "default"), 0);
    EXPECT_EQ(atlas.format(), KX::IMAGE_FORMAT_DXT5);
    EXPECT_EQ(atlas.width(), 7u * 64u);
    KX::KXTImage tiles;
    ASSERT_EQ(tiles.load("tiles_kxt", "default"), 0);
    KX::PngImage tilesPng;
    ASSERT_EQ(tilesPng.load("tiles_png", "default"), 0);
    ASSERT_EQ(tiles.size(), tilesPng.size());
    EXPECT_EQ(0, memcmp(tiles.data(), tilesPng.data(), tiles.size()));
    KX::JpegImage logo;
    ASSERT_EQ(logo.load("logo_image_jpg", "default"), 0);
    EXPECT_EQ(logo.width(), 256u);
    // Byte 3 is the alpha of the first pixel.
    EXPECT_LT(logo.data()[3], 40) << "the logo's corner is transparent through its alpha file";
}

} // namespace

namespace {

bool inArena(const KX::BuddyAllocator& buddy, const uint8_t* p) {
    // True when p lies in the half-open range from base to base + kArenaSize.
    return p >= buddy.base() && p < buddy.base() + KX::BuddyAllocator::kArenaSize;
}

// True when no block of the arena is marked used.
bool arenaIsFree(const KX::BuddyAllocator& buddy) {
    for (int b = 0; b < KX::BuddyAllocator::kBlockCount; ++b) {
        if (buddy.isBlockUsed(b)) {
            return false;
        }
    }
    return true;
}

// Decoded pixels live in the engine's buddy arena while the engine runs and
// go back to it with the image; a picture larger than the whole arena still
// decodes, from the heap.
TEST(ImageBuffers, DecodersTakePixelsFromTheBuddyArena) {
    KXTest::LogCapture log;
    // These allocators set up the buddy arena that the decoders below draw from for the rest of
    // the test.
    KX::EngineAllocators allocators;
    KX::BuddyAllocator& buddy = *allocators.getBuddyAllocator();

    const std::string png = KXTest::encodePng(16, 8, 4, std::vector<uint8_t>(16 * 8 * 4, 200));
    const std::string kxt = KXTest::kxtFile(2, 8, 8, 256, std::string(256, '\x7f'));
    const std::string colour = KXTest::encodeJpeg(16, 16, 3, std::vector<uint8_t>(16 * 16 * 3, 90));
    const std::string alpha = KXTest::encodeJpeg(16, 16, 1, std::vector<uint8_t>(16 * 16, 30));
    std::vector<std::unique_ptr<KX::Image>> images;
    {
        KX::MemoryImageSource source(png);
        auto image = std::make_unique<KX::PngImage>();
        ASSERT_EQ(image->loadFromSource(source), 0);
        images.push_back(std::move(image));
    }
    {
        KX::MemoryImageSource source(kxt);
        auto image = std::make_unique<KX::KXTImage>();
        ASSERT_EQ(image->loadFromSource(source, "tiles"), 0);
        images.push_back(std::move(image));
    }
    {
        KX::MemoryImageSource colourSource(colour);
        KX::MemoryImageSource alphaSource(alpha);
        auto image = std::make_unique<KX::JpegImage>();
        // The JPEG takes its alpha from a second in-memory source instead of a package lookup.
        ASSERT_EQ(image->loadFromSources(colourSource, &alphaSource, "pic_image"), 0);
        images.push_back(std::move(image));
    }
    for (auto& image : images) {
        EXPECT_TRUE(inArena(buddy, image->data()));
    }
    // Only the three pixel buffers remain taken: the decoders' scratch
    // buffers went back when each load returned.
    int used = 0;
    // Three used blocks for three images means each pixel buffer holds exactly one block.
    for (int b = 0; b < KX::BuddyAllocator::kBlockCount; ++b) {
        used += buddy.isBlockUsed(b) ? 1 : 0;
    }
    EXPECT_EQ(used, 3);
    EXPECT_EQ(images[2]->data()[3], 30) << "pixels are whole after the scratch buffers went back";
    // Destroying the images returns every block to the arena.
    images.clear();
    EXPECT_TRUE(arenaIsFree(buddy));

    // 1024 x 600 RGBA is 2.4 MB, more than the arena holds.
    const std::string large = KXTest::encodePng(1024, 600, 4, std::vector<uint8_t>(1024 * 600 * 4, 5));
    KX::MemoryImageSource source(large);
    KX::PngImage image;
    ASSERT_EQ(image.loadFromSource(source), 0);
    EXPECT_FALSE(inArena(buddy, image.data()));
    // The last of the 2,457,600 bytes is checked, to show the heap buffer holds the whole picture.
    EXPECT_EQ(image.data()[1024 * 600 * 4 - 1], 5);
    // Padding succeeds on the heap image without taking any block from the arena.
    EXPECT_EQ(image.padToPowerOfTwo(), 0);
    EXPECT_TRUE(arenaIsFree(buddy));
}

} // namespace
