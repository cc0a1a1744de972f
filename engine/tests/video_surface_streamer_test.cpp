#include "alpha_video.h"
#include "video_test_fixture.h"

#include <gtest/gtest.h>


namespace {

using KXTest::TheoraClip;
using KXTest::VideoEngine;

// The engine's own streamer runs its thread; with the hand-stepped clock the
// thread and the test's own passes compute the same state, whoever runs first.
class StreamerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(engine.start(false));
        TheoraClip clip;
        clip.frames = 50;
        engine.addFile("clip", KXTest::flatClip(clip, KXTest::kVideoRed));
        streamer = KX::VideoSurfaceStreamer::checkInstance();
    }

    KXTest::TestClockScope clock;
    VideoEngine engine;
    KX::VideoSurfaceStreamer* streamer = nullptr;
};

TEST_F(StreamerTest, TableHoldsAtMost127SurfacesAndKeepsItsOrder) {
    EXPECT_TRUE(streamer->isThreadStarted());
    EXPECT_EQ(streamer->createSurface("missing"), nullptr);
    EXPECT_EQ(streamer->getCount(), 0u);
    std::vector<KX::VideoSurface*> made;
    for (uint32_t i = 0; i < KX::VideoSurfaceStreamer::kMaxSurfaces; ++i) {
        made.push_back(streamer->createSurface("clip"));
        ASSERT_NE(made.back(), nullptr) << i;
    }
    EXPECT_EQ(streamer->createSurface("clip"), nullptr);
    EXPECT_EQ(streamer->getCount(), 127u);

    EXPECT_EQ(streamer->destroySurface(made[1]), 0);
    EXPECT_EQ(streamer->getCount(), 126u);
    EXPECT_EQ(streamer->getSurface(0), made[0]);
    EXPECT_EQ(streamer->getSurface(1), made[2]);
    EXPECT_EQ(streamer->getSurface(125), made[126]);
    EXPECT_EQ(streamer->getSurface(126), nullptr);
    EXPECT_EQ(streamer->destroySurface(made[1]), 1); // no longer held
    EXPECT_EQ(streamer->destroySurface(nullptr), 1);
    EXPECT_EQ(streamer->getCount(), 126u);
    for (KX::VideoSurface* surface : made) {
        streamer->destroySurface(surface);
    }
    EXPECT_EQ(streamer->getCount(), 0u);
}

TEST_F(StreamerTest, SuspensionAndPauseKeepThePlaybackTime) {
    KX::VideoSurface* surface = streamer->createSurface("clip");
    ASSERT_NE(surface, nullptr);
    auto pass = [&]() {
        std::lock_guard<std::recursive_mutex> lock(streamer->getMutex());
        streamer->decodePass();
        // Frames are consumed as an upload would, so decoding never waits.
        surface->getData()->planes[KX::VPK_RGBA].newFrame = false;
    };
    clock.advance(0.1);
    pass();
    EXPECT_NEAR(surface->getCurrentTime(), 0.1f, 1e-4f);
    EXPECT_TRUE(surface->isPlaying());

    engine.app->suspend();
    pass();
    EXPECT_FALSE(surface->isPlaying());
    const uint32_t frames = surface->getFrameCount();
    clock.advance(5.0);
    pass();
    EXPECT_EQ(surface->getFrameCount(), frames);
    EXPECT_NEAR(surface->getCurrentTime(), 0.1f, 1e-4f);

    engine.app->resume();
    pass();
    clock.advance(0.05);
    pass();
    EXPECT_NEAR(surface->getCurrentTime(), 0.15f, 1e-4f);

    surface->paused = true;
    pass();
    clock.advance(2.0);
    pass();
    EXPECT_FALSE(surface->isPlaying());
    surface->paused = false;
    pass();
    clock.advance(0.05);
    pass();
    EXPECT_NEAR(surface->getCurrentTime(), 0.2f, 1e-4f);
    EXPECT_EQ(streamer->destroySurface(surface), 0);
}

TEST_F(StreamerTest, PausingAnAlphaVideoKeepsBothTimes) {
    KX::VideoSurface* colour = streamer->createSurface("clip");
    KX::VideoSurface* alpha = streamer->createSurface("clip");
    ASSERT_NE(colour, nullptr);
    ASSERT_NE(alpha, nullptr);
    KX::AlphaVideo video(colour, alpha);
    EXPECT_TRUE(video.isOpen());
    auto pass = [&]() {
        std::lock_guard<std::recursive_mutex> lock(streamer->getMutex());
        streamer->decodePass();
        colour->getData()->planes[KX::VPK_RGBA].newFrame = false;
        alpha->getData()->planes[KX::VPK_RGBA].newFrame = false;
    };
    clock.advance(0.1);
    pass();
    video.setPaused(true);
    EXPECT_TRUE(colour->paused && alpha->paused);
    pass();
    clock.advance(3.0);
    video.setPaused(false);
    pass();
    clock.advance(0.05);
    pass();
    EXPECT_NEAR(colour->getCurrentTime(), 0.15f, 1e-4f);
    EXPECT_NEAR(alpha->getCurrentTime(), 0.15f, 1e-4f);
    alpha->close();
    EXPECT_FALSE(video.isOpen());
    streamer->destroySurface(alpha);
    streamer->destroySurface(colour);
}

TEST_F(StreamerTest, PassesSayHowLongTheThreadMaySleep) {
    float wait = -1.0f;
    EXPECT_FALSE(streamer->decodePass(&wait));
    EXPECT_FLOAT_EQ(wait, 0.1f); // nothing to play
    KX::VideoSurface* surface = streamer->createSurface("clip");
    ASSERT_NE(surface, nullptr);
    clock.advance(0.01);
    EXPECT_TRUE(streamer->decodePass(&wait));
    EXPECT_GE(surface->getFrameCount(), 1u);
    EXPECT_FLOAT_EQ(wait, 0.005f); // the frame waits for its upload
    {
        std::lock_guard<std::recursive_mutex> lock(streamer->getMutex());
        surface->getData()->planes[KX::VPK_RGBA].newFrame = false;
    }
    streamer->decodePass(&wait);
    EXPECT_FLOAT_EQ(wait, 0.01f); // the next frame is due in 0.03 s; naps are capped
    clock.advance(0.027);
    streamer->decodePass(&wait);
    EXPECT_EQ(surface->getFrameCount(), 1u);
    // The next frame falls due at 0.04 s: the thread sleeps until then.
    EXPECT_NEAR(wait, 0.003f, 1e-4f);
    EXPECT_EQ(streamer->destroySurface(surface), 0);
}

TEST(StreamerThread, DecodesOnItsOwnAndStopsAtShutDown) {
    VideoEngine engine;
    ASSERT_TRUE(engine.start(false));
    TheoraClip clip;
    clip.frames = 2;
    engine.addFile("clip", KXTest::flatClip(clip, KXTest::kVideoRed));
    KX::VideoSurfaceStreamer* streamer = KX::VideoSurfaceStreamer::checkInstance();
    KX::VideoSurface* surface = streamer->createSurface("clip");
    ASSERT_NE(surface, nullptr);
    // The real clock runs here: wait (without measuring) for the first frame.
    KXTest::pollUntil([&] { return surface->getFrameCount() != 0; });
    EXPECT_EQ(surface->getFrameCount(), 1u);
    // The surface is still open at shut-down: the streamer joins its thread
    // and leaves the surface to its owner, who deletes it once (the sanitizer
    // build catches a second delete or a leak).
    engine.shutdown();
    EXPECT_EQ(KX::VideoSurfaceStreamer::instance(), nullptr);
    EXPECT_EQ(surface->getFrameCount(), 1u) << "the surface outlives the streamer";
    delete surface;
}

// While the next frame is not due yet the thread sleeps until it is: between
// two frames of a 5 fps video it passes over the surfaces a few dozen times at
// most, where a loop that only yields passes tens of thousands of times.
TEST(StreamerThread, SleepsUntilTheNextFrameIsDue) {
    VideoEngine engine;
    ASSERT_TRUE(engine.start(false));
    TheoraClip clip;
    clip.fpsNumerator = 5;
    clip.frames = 3;
    engine.addFile("clip", KXTest::flatClip(clip, KXTest::kVideoRed));
    KX::VideoSurfaceStreamer* streamer = KX::VideoSurfaceStreamer::checkInstance();
    KX::VideoSurface* surface = streamer->createSurface("clip");
    ASSERT_NE(surface, nullptr);
    auto decoded = [&](uint32_t frames) {
        std::lock_guard<std::recursive_mutex> lock(streamer->getMutex());
        return surface->getFrameCount() >= frames;
    };
    ASSERT_TRUE(KXTest::pollUntil([&] { return decoded(1); }, 120.0, 0.0005));
    uint64_t before = 0;
    {
        // Taken as an upload would: frame 2 falls due 0.2 s after frame 1.
        std::lock_guard<std::recursive_mutex> lock(streamer->getMutex());
        ASSERT_EQ(surface->getFrameCount(), 1u);
        surface->getData()->planes[KX::VPK_RGBA].newFrame = false;
        before = streamer->getPassCount();
    }
    ASSERT_TRUE(KXTest::pollUntil([&] { return decoded(2); }, 120.0, 0.0005));
    const uint64_t passes = streamer->getPassCount() - before;
    EXPECT_GE(passes, 1u);
    EXPECT_LT(passes, 200u) << "the thread spins while it waits";
    EXPECT_EQ(streamer->destroySurface(surface), 0);
}

} // namespace
