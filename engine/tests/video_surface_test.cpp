#include "video_test_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "kx_platform.h"

namespace {

using KXTest::TheoraClip;
using KXTest::VideoEngine;

TEST(VideoConversion, IntegerTablesGiveTheExpectedColours) {
    struct Case {
        uint8_t y, cb, cr;
        uint8_t r, g, b;
    };
    const Case cases[] = {
        {81, 90, 240, 234, 16, 13},   // red of a test pattern
        {128, 128, 128, 128, 128, 128}, // neutral chroma leaves the luma grey
        {250, 20, 250, 255, 202, 59}, // red overflows and is clamped
        {10, 240, 20, 0, 49, 207},    // red underflows and is clamped
    };
    for (const Case& c : cases) {
        // Two rows of two pixels share one chroma sample.
        const uint8_t luma[4] = {c.y, c.y, c.y, c.y};
        uint8_t rgba[16] = {};
        KX::VideoSurface::convertPixels(luma, 2, &c.cb, &c.cr, 1, 2, 2, rgba);
        for (int p = 0; p < 4; ++p) {
            EXPECT_EQ(rgba[p * 4 + 0], c.r) << int(c.y) << "," << int(c.cb) << "," << int(c.cr);
            EXPECT_EQ(rgba[p * 4 + 1], c.g) << int(c.y) << "," << int(c.cb) << "," << int(c.cr);
            EXPECT_EQ(rgba[p * 4 + 2], c.b) << int(c.y) << "," << int(c.cb) << "," << int(c.cr);
            EXPECT_EQ(rgba[p * 4 + 3], 255);
        }
    }
}

// Without a device there are no shaders: surfaces take the CPU path, which
// is what these tests look at.
class VideoSurfaceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(engine.start(false)); }

    // The RGBA plane's pixel as R, G, B.
    std::array<int, 3> rgbAt(KX::VideoSurface& surface, uint32_t x, uint32_t y) {
        const KX::VideoPlane& plane = surface.getData()->planes[KX::VPK_RGBA];
        const uint8_t* p = plane.buffer + (size_t(y) * plane.width + x) * 4;
        return {p[0], p[1], p[2]};
    }

    // What the main thread's upload does to the CPU-side flag, without a device.
    void consumeFrame(KX::VideoSurface& surface) { surface.getData()->planes[KX::VPK_RGBA].newFrame = false; }

    KXTest::TestClockScope clock;
    VideoEngine engine;
};

TEST_F(VideoSurfaceTest, DecodesOneFramePerUploadAsTheClockAdvances) {
    TheoraClip clip;
    clip.frames = 3;
    engine.addFile("clip", KXTest::flatClip(clip, KXTest::kVideoRed));
    KX::VideoSurface surface;
    ASSERT_EQ(surface.open("clip"), 0);
    EXPECT_FALSE(surface.isValid());
    EXPECT_FLOAT_EQ(surface.getFps(), 25.0f);
    EXPECT_FLOAT_EQ(surface.getFrameDuration(), 0.04f);
    const KX::VideoPlane& plane = surface.getData()->planes[KX::VPK_RGBA];
    EXPECT_EQ(plane.width, 64u);
    EXPECT_EQ(plane.height, 48u);
    EXPECT_TRUE(plane.created);

    surface.update(); // the clock has not moved: no frame is due
    EXPECT_EQ(surface.getFrameCount(), 0u);
    clock.advance(0.01);
    surface.update();
    EXPECT_EQ(surface.getFrameCount(), 1u);
    EXPECT_TRUE(plane.newFrame);
    // Late by two frames, but the first still waits for its upload.
    clock.advance(0.1);
    surface.update();
    EXPECT_EQ(surface.getFrameCount(), 1u);

    const auto left = rgbAt(surface, 5, 5);
    EXPECT_TRUE(KXTest::near(left[0], 60, 3) && KXTest::near(left[1], 60, 3) && KXTest::near(left[2], 60, 3));
    const auto right = rgbAt(surface, 50, 30);
    EXPECT_TRUE(KXTest::near(right[0], 234, 4) && KXTest::near(right[1], 16, 4) && KXTest::near(right[2], 13, 4))
        << right[0] << " " << right[1] << " " << right[2];

    consumeFrame(surface);
    surface.update();
    EXPECT_EQ(surface.getFrameCount(), 2u);
    EXPECT_TRUE(KXTest::near(rgbAt(surface, 5, 5)[0], 80, 3));
}

// Opening a surface that is open starts the file afresh, and a surface
// opened again after a close has planes to decode into.
TEST_F(VideoSurfaceTest, ReopenedSurfacesDecodeIntoPlanesOfTheirOwn) {
    TheoraClip clip;
    clip.frames = 3;
    engine.addFile("clip", KXTest::flatClip(clip, KXTest::kVideoRed));
    KX::VideoSurface surface;
    auto firstFrameIsRed = [&](const char* when) {
        clock.advance(0.01);
        surface.update();
        EXPECT_EQ(surface.getFrameCount(), 1u) << when;
        const auto rgb = rgbAt(surface, 50, 30);
        EXPECT_TRUE(KXTest::near(rgb[0], 234, 4) && KXTest::near(rgb[1], 16, 4)) << when;
    };
    ASSERT_EQ(surface.open("clip"), 0);
    clock.advance(0.01);
    surface.update();
    ASSERT_EQ(surface.open("clip"), 0);
    firstFrameIsRed("opened while open");
    surface.close();
    EXPECT_EQ(surface.getData(), nullptr);
    ASSERT_EQ(surface.open("clip"), 0);
    ASSERT_NE(surface.getData(), nullptr);
    firstFrameIsRed("opened after a close");
}

TEST_F(VideoSurfaceTest, EndsOnTheLastFrameOrLoopsBackToTheFirst) {
    TheoraClip clip;
    clip.frames = 3;
    engine.addFile("clip", KXTest::flatClip(clip, KXTest::kVideoGreen));
    for (bool looping : {false, true}) {
        KX::VideoSurface surface;
        ASSERT_EQ(surface.open("clip"), 0);
        surface.looping = looping;
        int lumaOfFrame[5] = {};
        for (int i = 0; i < 5 && !surface.isEnded(); ++i) {
            clock.advance(0.041); // a little over one frame at 25 frames a second
            surface.update();
            lumaOfFrame[i] = rgbAt(surface, 5, 5)[1];
            consumeFrame(surface);
        }
        if (!looping) {
            EXPECT_TRUE(surface.isEnded());
            EXPECT_EQ(surface.getFrameCount(), 3u);
            // The last frame stays in the plane.
            EXPECT_TRUE(KXTest::near(rgbAt(surface, 5, 5)[1], 100, 3));
        } else {
            EXPECT_FALSE(surface.isEnded());
            // Frames 0, 1, 2, then straight back to 0 and 1: no gap frame.
            EXPECT_TRUE(KXTest::near(lumaOfFrame[2], 100, 3));
            EXPECT_TRUE(KXTest::near(lumaOfFrame[3], 60, 3)) << lumaOfFrame[3];
            EXPECT_TRUE(KXTest::near(lumaOfFrame[4], 80, 3)) << lumaOfFrame[4];
        }
    }
}

TEST_F(VideoSurfaceTest, RestartedOrPausedSurfacesPlayTheirFramesAgainFromTheFirst) {
    TheoraClip clip;
    clip.frames = 3;
    engine.addFile("clip", KXTest::flatClip(clip, KXTest::kVideoGreen));
    KX::VideoSurface surface;
    ASSERT_EQ(surface.open("clip"), 0);
    // Opened paused, as a waiting surface is: nothing is decoded until it plays.
    surface.paused = true;
    clock.advance(0.1);
    surface.update();
    EXPECT_EQ(surface.getFrameCount(), 0u);
    surface.paused = false;
    for (int pass = 0; pass < 2; ++pass) {
        const int expected[3] = {60, 80, 100};
        for (int i = 0; i < 3; ++i) {
            clock.advance(0.041);
            surface.update();
            EXPECT_EQ(surface.getFrameCount(), uint32_t(i + 1)) << "pass " << pass;
            EXPECT_TRUE(KXTest::near(rgbAt(surface, 5, 5)[1], expected[i], 3)) << "pass " << pass << " frame " << i;
            consumeFrame(surface);
        }
        clock.advance(0.041);
        surface.update();
        EXPECT_TRUE(surface.isEnded());
        surface.restart(false);
        EXPECT_FALSE(surface.isEnded());
    }
}


// A level opens dozens of surfaces that wait paused: until one plays it holds
// its stream's headers as read, not the decoder's parsed tables.
TEST_F(VideoSurfaceTest, WaitingSurfacesHoldLittleMemory) {
    TheoraClip clip;
    clip.frames = 2;
    engine.addFile("clip", KXTest::flatClip(clip, KXTest::kVideoRed));
    constexpr int kSurfaces = 16;
    std::vector<std::unique_ptr<KX::VideoSurface>> surfaces;
    const uint64_t before = KXP::memoryStatistics().heap;
    for (int i = 0; i < kSurfaces; ++i) {
        surfaces.push_back(std::make_unique<KX::VideoSurface>());
        ASSERT_EQ(surfaces.back()->open("clip"), 0);
        surfaces.back()->paused = true;
    }
    const uint64_t perSurface = (KXP::memoryStatistics().heap - before) / kSurfaces;
    EXPECT_LT(perSurface, 96u * 1024u) << perSurface;
    // The one that plays still decodes its first frame.
    surfaces.front()->paused = false;
    clock.advance(0.041);
    surfaces.front()->update();
    EXPECT_EQ(surfaces.front()->getFrameCount(), 1u);
    EXPECT_TRUE(KXTest::near(rgbAt(*surfaces.front(), 5, 5)[0], 60, 3));
}
TEST_F(VideoSurfaceTest, ShowsOnlyThePictureInsideTheCodedFrame) {
    // 50 x 30 at (6, 10) in a 64 x 48 coded frame whose border is grey.
    TheoraClip clip;
    clip.pictureWidth = 50;
    clip.pictureHeight = 30;
    clip.pictureX = 6;
    clip.pictureY = 10;
    clip.frames = 1;
    engine.addFile("odd", KXTest::flatClip(clip, KXTest::kVideoBlue, 200));
    KX::VideoSurface surface;
    ASSERT_EQ(surface.open("odd"), 0);
    clock.advance(0.01);
    surface.update();
    const KX::VideoPlane& plane = surface.getData()->planes[KX::VPK_RGBA];
    ASSERT_EQ(plane.width, 50u);
    ASSERT_EQ(plane.height, 30u);
    // Every corner belongs to the picture: bright on the left, blue on the right.
    for (uint32_t y : {0u, 29u}) {
        EXPECT_TRUE(KXTest::near(rgbAt(surface, 0, y)[0], 200, 4)) << y;
        const auto blue = rgbAt(surface, 49, y);
        EXPECT_GT(blue[2], 200) << y;
        EXPECT_LT(blue[0], 60) << y;
    }
}

TEST_F(VideoSurfaceTest, SkipsOtherLogicalStreamsAndLogsColourSpaceAndComments) {
    TheoraClip clip;
    clip.withOtherStream = true;
    clip.colorspace = 2;
    clip.comments = {"TITLE=fixture", "ARTIST=tests"};
    engine.addFile("muxed", KXTest::flatClip(clip, KXTest::kVideoRed));
    KX::VideoSurface surface;
    ASSERT_EQ(surface.open("muxed"), 0);
    const int begin = engine.log->indexOf("--BEGIN --");
    ASSERT_GE(begin, 0);
    std::vector<std::string> lines = engine.log->lines();
    EXPECT_EQ(lines[size_t(begin) - 2], "VideoSurface: colorspace ITU Rec 470BG (PAL)");
    EXPECT_EQ(lines[size_t(begin) - 1], "VideoSurface: dump comments");
    EXPECT_EQ(lines[size_t(begin) + 1].rfind("Vendor: ", 0), 0u);
    EXPECT_EQ(lines[size_t(begin) + 2], "TITLE=fixture");
    EXPECT_EQ(lines[size_t(begin) + 3], "ARTIST=tests");
    EXPECT_EQ(lines[size_t(begin) + 4], "--END --");
    for (int i = 0; i < 4; ++i) {
        clock.advance(0.04);
        surface.update();
        consumeFrame(surface);
    }
    EXPECT_EQ(surface.getFrameCount(), 4u);
}

TEST_F(VideoSurfaceTest, RefusesFilesItCannotPlayWithALogLine) {
    TheoraClip good;
    const std::string clip = KXTest::flatClip(good, KXTest::kVideoRed);
    TheoraClip chroma422 = good;
    chroma422.pixelFormat = 2;
    TheoraClip chroma444 = good;
    chroma444.pixelFormat = 3;
    TheoraClip noRate = good;
    noRate.overrideFpsDenominator = true;
    noRate.writtenFpsDenominator = 0;
    struct Case {
        const char* name;
        std::string bytes;
        const char* line; // null: a name in no package, which the file system leaves unsaid
    };
    const Case cases[] = {
        {"missing", "", nullptr},
        {"not_ogg", std::string(5000, 'x'), "ERROR: VideoSurface: not_ogg holds no readable Theora stream"},
        {"cut_first_page", clip.substr(0, 60), "ERROR: VideoSurface: cut_first_page holds no readable Theora stream"},
        {"first_page_only", clip.substr(0, 200),
         "ERROR: VideoSurface: first_page_only has damaged or missing Theora headers"},
        {"cut_in_headers", clip.substr(0, 300),
         "ERROR: VideoSurface: cut_in_headers has damaged or missing Theora headers"},
        {"c422", KXTest::flatClip(chroma422, KXTest::kVideoRed), "ERROR: VideoSurface: c422 is not 4:2:0 Y'CbCr"},
        {"c444", KXTest::flatClip(chroma444, KXTest::kVideoRed), "ERROR: VideoSurface: c444 is not 4:2:0 Y'CbCr"},
        {"no_rate", KXTest::flatClip(noRate, KXTest::kVideoRed),
         "ERROR: VideoSurface: no_rate holds no readable Theora stream"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.bytes.empty()) {
            engine.addFile(c.name, c.bytes);
        }
        engine.log->clear();
        KX::VideoSurface surface;
        EXPECT_EQ(surface.open(c.name), 1);
        EXPECT_FALSE(surface.isOpen());
        std::vector<std::string> errors;
        for (const std::string& line : engine.log->lines()) {
            if (line.find("ERROR: VideoSurface") != std::string::npos) {
                errors.push_back(line);
            }
        }
        if (c.line) {
            EXPECT_EQ(errors, std::vector<std::string>{c.line}) << "one line that names the file";
        } else {
            EXPECT_TRUE(errors.empty());
        }
    }
    KX::VideoSurface unnamed;
    EXPECT_EQ(unnamed.open(""), 1);
}

TEST_F(VideoSurfaceTest, TruncatedFramesAndAVanishedFileEndThePlayback) {
    TheoraClip clip;
    clip.frames = 3;
    const std::string bytes = KXTest::flatClip(clip, KXTest::kVideoRed);
    // Cut inside the frame data: what is whole plays, then the video ends.
    engine.addFile("cut", bytes.substr(0, bytes.size() - 40));
    {
        KX::VideoSurface surface;
        ASSERT_EQ(surface.open("cut"), 0);
        for (int i = 0; i < 6 && !surface.isEnded() && surface.isOpen(); ++i) {
            clock.advance(0.04);
            surface.update();
            consumeFrame(surface);
        }
        EXPECT_TRUE(surface.isEnded() || !surface.isOpen());
        EXPECT_LE(surface.getFrameCount(), 3u);
    }
    // A looping video whose file is deleted while it plays stops at the rewind.
    engine.addFile("gone", bytes);
    KX::VideoSurface surface;
    ASSERT_EQ(surface.open("gone"), 0);
    surface.looping = true;
    engine.removeFile("gone");
    for (int i = 0; i < 6 && !surface.isEnded(); ++i) {
        clock.advance(0.04);
        surface.update();
        consumeFrame(surface);
    }
    EXPECT_TRUE(surface.isEnded());
    EXPECT_EQ(surface.getFrameCount(), 0u);

    // A looping file that holds its headers but not a single frame ends at
    // the first decode instead of rewinding for ever.
    TheoraClip empty;
    empty.frames = 0;
    engine.addFile("empty", KXTest::flatClip(empty, KXTest::kVideoRed));
    KX::VideoSurface looped;
    ASSERT_EQ(looped.open("empty"), 0);
    looped.looping = true;
    clock.advance(0.04);
    looped.update();
    EXPECT_TRUE(looped.isEnded());
    EXPECT_EQ(looped.getFrameCount(), 0u);
}

// A file cut short plays what it holds and ends or loops early; without a
// word that looks like a video meant to be short. The stream's last page
// marks its end, so a file that runs out before it is named, once however
// often it loops.
TEST_F(VideoSurfaceTest, AClipCutShortIsNamedOnceWhenItsFileRunsOut) {
    TheoraClip clip;
    clip.frames = 3;
    const std::string bytes = KXTest::flatClip(clip, KXTest::kVideoRed);
    const size_t lastPage = bytes.rfind("OggS");
    ASSERT_NE(lastPage, std::string::npos);
    const struct {
        const char* name;
        std::string bytes;
        bool cut;
    } clips[] = {
        {"whole", bytes, false},
        {"cut_in_a_page", bytes.substr(0, bytes.size() - 40), true},
        {"cut_before_its_last_page", bytes.substr(0, lastPage), true},
    };
    for (const auto& c : clips) {
        SCOPED_TRACE(c.name);
        engine.addFile(c.name, c.bytes);
        engine.log->clear();
        KX::VideoSurface surface;
        ASSERT_EQ(surface.open(c.name), 0);
        surface.looping = true;
        for (int i = 0; i < 12 && !surface.isEnded() && surface.isOpen(); ++i) {
            clock.advance(0.041);
            surface.update();
            consumeFrame(surface);
        }
        std::vector<std::string> named;
        for (const std::string& line : engine.log->lines()) {
            if (line.find(c.name) != std::string::npos) {
                named.push_back(line);
            }
        }
        if (c.cut) {
            EXPECT_EQ(named, std::vector<std::string>{"ERROR: VideoSurface: " + std::string(c.name) +
                                                      " is cut short: the file ends before its Theora stream does"});
        } else {
            EXPECT_TRUE(named.empty()) << named.front();
            EXPECT_FALSE(surface.isEnded()) << "the whole clip loops";
            EXPECT_GE(surface.getFrameCount(), 1u);
        }
    }
}

TEST_F(VideoSurfaceTest, ExternalDataOfAnotherSizeIsDroppedOnTheCpuPath) {
    TheoraClip small;
    engine.addFile("small", KXTest::flatClip(small, KXTest::kVideoRed));
    TheoraClip large = small;
    large.pictureWidth = 96;
    engine.addFile("large", KXTest::flatClip(large, KXTest::kVideoRed));
    KX::VideoSurface owner;
    ASSERT_EQ(owner.open("small"), 0);
    KX::VideoSurface same(owner.getData());
    ASSERT_EQ(same.open("small"), 0);
    EXPECT_EQ(same.getData(), owner.getData());
    // The sharing surface's frames land in the owner's planes.
    clock.advance(0.01);
    same.update();
    EXPECT_TRUE(owner.getData()->planes[KX::VPK_RGBA].newFrame);

    // Frames of another size do not fit.
    KX::VideoSurface other(owner.getData());
    EXPECT_EQ(other.open("large"), 0);
    EXPECT_TRUE(engine.log->contains("[VideoSurface] External vs data NOT VALID"));
    EXPECT_EQ(other.getData(), nullptr);
    clock.advance(0.1);
    other.update(); // decodes and draws nothing
    EXPECT_EQ(other.getFrameCount(), 0u);
    other.draw();
}

} // namespace

namespace {

TEST(DemoVideos, GeneratedClipsOpenWithTheirSizes) {
    const std::string media = KXTest::builtContentDirectory();
    struct Clip {
        const char* file;
        uint32_t width, height;
    };
    const Clip clips[] = {
        {"videos/test_pattern.ogv", 320, 240},
        {"videos/test_pattern_alpha.ogv", 320, 240},
        {"videos/odd_size.ogv", 250, 150},
    };
    KXTest::TestClockScope clock;
    VideoEngine engine;
    ASSERT_TRUE(engine.start(false));
    for (const Clip& clip : clips) {
        const std::string bytes = KXTest::readFile(media + clip.file);
        ASSERT_FALSE(bytes.empty()) << clip.file << " (make content builds it)";
        const std::string name = std::filesystem::path(clip.file).stem().string();
        engine.addFile(name, bytes);
        KX::VideoSurface surface;
        ASSERT_EQ(surface.open(name), 0) << clip.file;
        EXPECT_EQ(surface.getData()->planes[KX::VPK_RGBA].width, clip.width);
        EXPECT_EQ(surface.getData()->planes[KX::VPK_RGBA].height, clip.height);
        EXPECT_FLOAT_EQ(surface.getFps(), 25.0f);
        clock.advance(0.01);
        surface.update();
        EXPECT_EQ(surface.getFrameCount(), 1u);
    }
}

} // namespace
