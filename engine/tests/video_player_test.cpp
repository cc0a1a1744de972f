#include "ogg_vorbis_encoder.h"
#include "font_fixtures.h"
#include "sound_system/sound_manager.h"
#include "ui/ui_font.h"
#include "ui/ui_font_manager.h"
#include "video_player.h"
#include "video_test_fixture.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

using KXTest::TheoraClip;
using Vec = KX::Vector2<float>;

class VideoPlayerTest : public ::testing::Test {
protected:
    void start(bool withDevice) {
        ASSERT_TRUE(engine.start(withDevice));
        TheoraClip clip;
        clip.frames = 2;
        engine.addFile("first", KXTest::flatClip(clip, KXTest::kVideoRed));
        engine.addFile("second", KXTest::flatClip(clip, KXTest::kVideoBlue));
        player = KX::VideoPlayer::checkInstance();
        streamer = KX::VideoSurfaceStreamer::checkInstance();
    }

    static KX::VideoPlayerEntry entry(const char* video, const char* sound = "") {
        KX::VideoPlayerEntry e;
        e.videoName = video;
        e.soundName = sound;
        return e;
    }

    // Plays the current entry's surface to its end without a device: each
    // decoded frame is taken as uploaded.
    void playToTheEnd() {
        KX::VideoSurface* surface = player->getEntry(player->getCurrent()).surface;
        ASSERT_NE(surface, nullptr);
        for (int i = 0; i < 10 && !surface->isEnded(); ++i) {
            clock.advance(0.05);
            std::lock_guard<std::recursive_mutex> lock(streamer->getMutex());
            streamer->decodePass();
            surface->getData()->planes[KX::VPK_RGBA].newFrame = false;
        }
        ASSERT_TRUE(surface->isEnded());
    }

    KXTest::TestClockScope clock;
    KXTest::VideoEngine engine;
    KX::VideoPlayer* player = nullptr;
    KX::VideoSurfaceStreamer* streamer = nullptr;
};

TEST_F(VideoPlayerTest, PlaysQueuedVideosInOrderThenHandsTheFrameBack) {
    start(false);
    EXPECT_FALSE(engine.app->isVideoPlaying());
    // No name, or one longer than the 63 bytes an entry holds: refused.
    EXPECT_FALSE(player->queueVideo(entry("")));
    EXPECT_FALSE(player->queueVideo(entry(std::string(64, 'x').c_str())));
    EXPECT_EQ(player->getCount(), 0);
    EXPECT_TRUE(player->queueVideo(entry("missing")));
    EXPECT_TRUE(player->queueVideo(entry("first")));
    EXPECT_TRUE(player->queueVideo(entry("second")));
    for (int i = 3; i < KX::VideoPlayer::kMaxEntries; ++i) {
        EXPECT_TRUE(player->queueVideo(entry("second")));
    }
    EXPECT_FALSE(player->queueVideo(entry("second"))); // the ninth
    EXPECT_EQ(player->getCount(), 8);
    EXPECT_TRUE(engine.app->isVideoPlaying());

    // The missing file gets no surface and is dropped at once.
    player->update();
    EXPECT_EQ(player->getCount(), 7);
    EXPECT_EQ(player->getCurrent(), -1);
    player->update();
    EXPECT_EQ(player->getCurrent(), 0);
    EXPECT_EQ(player->getEntry(0).videoName, "first");
    ASSERT_NE(player->getEntry(0).surface, nullptr);
    EXPECT_EQ(streamer->getCount(), 1u);
    // Fitted to the 320 x 240 screen, one unit over on every side.
    EXPECT_FLOAT_EQ(player->getEntry(0).frameSize.x, 64.0f);
    EXPECT_FLOAT_EQ(player->getEntry(0).surface->getSize().x, 322.0f);
    EXPECT_FLOAT_EQ(player->getEntry(0).surface->getSize().y, 242.0f);

    playToTheEnd();
    player->update();
    EXPECT_EQ(player->getCount(), 6);
    EXPECT_EQ(player->getCurrent(), -1);
    EXPECT_EQ(streamer->getCount(), 0u);
    player->update();
    EXPECT_EQ(player->getEntry(0).videoName, "second");

    // Skipping closes only the playing video.
    player->skipCurrent();
    EXPECT_EQ(player->getCount(), 5);
    EXPECT_EQ(player->getCurrent(), -1);
    for (int i = 0; i < 5; ++i) {
        player->update();
        playToTheEnd();
        player->update();
    }
    EXPECT_EQ(player->getCount(), 0);
    EXPECT_FALSE(engine.app->isVideoPlaying());
    EXPECT_EQ(player->getEntry(0).videoName, "");
}

TEST_F(VideoPlayerTest, OpeningStopsOtherSoundsAndPlaysTheSoundTrack) {
    start(false);
    KX::SoundManager* sounds = KX::SoundManager::checkInstance();
    if (!sounds->isEnabled()) {
        GTEST_SKIP() << "no sound device";
    }
    engine.addFile("track", KXTest::encodeOggVorbis(KXTest::makeTone(22050, 1, 22050, 440.0f), 1, 22050));
    engine.addFile("music", KXTest::encodeOggVorbis(KXTest::makeTone(22050, 1, 22050, 220.0f), 1, 22050, 2));
    KX::SoundDesc music;
    music.name = "music";
    const int channel = sounds->playSoundId(sounds->loadSound(music));
    ASSERT_NE(channel, 0);
    ASSERT_TRUE(sounds->isPlaying(channel));

    ASSERT_TRUE(player->queueVideo(entry("first", "track")));
    ASSERT_TRUE(player->queueVideo(entry("second")));
    player->update();
    EXPECT_FALSE(sounds->isPlaying(channel));
    const int track = player->getEntry(0).channel;
    ASSERT_NE(track, 0);
    EXPECT_TRUE(sounds->isPlaying(track));
    // Skipping stops the track; the next video is silent.
    player->skipCurrent();
    EXPECT_FALSE(sounds->isPlaying(track));
    player->update();
    EXPECT_NE(player->getEntry(0).surface, nullptr);
    EXPECT_EQ(player->getEntry(0).channel, 0);
}

TEST(VideoPlayerRules, SkipBoxSubtitlesAndCaptionColour) {
    KX::VideoPlayer player;
    KX::VideoPlayerEntry e;
    e.skipBoxSize = Vec(100.0f, 30.0f);
    // 64 units in from the top-right corner of a 320-unit wide screen.
    struct Hit {
        Vec mouse;
        bool inside;
    };
    const Hit hits[] = {
        {Vec(157, 65), true},  {Vec(255, 93), true},  {Vec(156, 70), false}, // on the left border
        {Vec(200, 64), false}, {Vec(256, 80), false}, {Vec(200, 94), false},
    };
    for (const Hit& hit : hits) {
        player.placeSkipBox(e, hit.mouse, Vec(0, 0), 1.0f, 320.0f);
        EXPECT_EQ(e.skipPosition.x, 156.0f);
        EXPECT_EQ(e.skipPosition.y, 64.0f);
        EXPECT_EQ(player.isHovering(), hit.inside) << hit.mouse.x << "," << hit.mouse.y;
    }
    // Black bars of 40 window pixels at scale 2 move the box 20 units right.
    player.placeSkipBox(e, Vec(177, 65), Vec(40, 10), 2.0f, 320.0f);
    EXPECT_EQ(e.skipPosition.x, 176.0f);
    EXPECT_EQ(e.skipPosition.y, 59.0f);
    EXPECT_TRUE(player.isHovering());

    KX::SubtitleTrack track;
    track.items.resize(2);
    track.items[0].text = L"one";
    track.items[0].start = 1.0f;
    track.items[0].end = 2.0f;
    track.items[1].text = L"two";
    track.items[1].start = 1.5f;
    track.items[1].end = 3.0f;
    EXPECT_EQ(KX::VideoPlayer::findSubtitle(track, 0.999f), nullptr);
    EXPECT_EQ(KX::VideoPlayer::findSubtitle(track, 1.0f), &track.items[0]);
    EXPECT_EQ(KX::VideoPlayer::findSubtitle(track, 1.7f), &track.items[0]); // the first that matches
    EXPECT_EQ(KX::VideoPlayer::findSubtitle(track, 2.0f), &track.items[1]);
    EXPECT_EQ(KX::VideoPlayer::findSubtitle(track, 3.0f), nullptr);

    KX::Subtitle& large = track.items[0];
    large.rect = KX::Rect(0, 0, 260, 80);
    KX::VideoPlayer::placeSubtitleBox(large, Vec(10, 300), Vec(200, 50));
    EXPECT_EQ(large.boxSize.x, 260.0f);
    EXPECT_EQ(large.boxSize.y, 80.0f);
    EXPECT_EQ(large.boxPosition.x, -50.0f); // right and bottom edges stay
    EXPECT_EQ(large.boxPosition.y, 270.0f);
    EXPECT_TRUE(large.laidOut);
    KX::Subtitle& small = track.items[1];
    small.rect = KX::Rect(0, 0, 50, 20);
    KX::VideoPlayer::placeSubtitleBox(small, Vec(10, 300), Vec(200, 50));
    EXPECT_EQ(small.boxSize.x, 200.0f);
    EXPECT_EQ(small.boxPosition.x, 10.0f);
    EXPECT_EQ(small.boxPosition.y, 300.0f);

    EXPECT_EQ(KX::VideoPlayer::hoverColour(KX::Color(0xFFFFFFFFu)).argb, 0xD8D8D8D8u);
    EXPECT_EQ(KX::VideoPlayer::hoverColour(KX::Color(0x80402010u)).argb, 0x6C361B0Du);
}

TEST_F(VideoPlayerTest, VideoReplacesTheApplicationsFrame) {
    if (!KXP::ensureVideo() || !getenv("DISPLAY")) {
        GTEST_SKIP() << "no display";
    }
    start(true);
    engine.addShaders();
    ASSERT_TRUE(player->queueVideo(entry("first")));
    player->update();
    KX::VideoSurface* surface = player->getEntry(0).surface;
    ASSERT_NE(surface, nullptr);
    clock.advance(0.01);
    streamer->decodePass();
    // The engine's own drawing choice runs the player's frame; the first
    // frame end creates the textures and uploads, the second draws.
    engine.app->draw();
    engine.app->draw();
    // The 64 x 48 clip fills the 320 x 240 screen: grey-ish on the left, red on the right.
    const uint32_t right = engine.pixel(300, 120);
    EXPECT_TRUE(KXTest::near(int(right >> 16), 234, 8) && KXTest::near(int(right & 0xFF), 13, 8)) << std::hex << right;
    const uint32_t left = engine.pixel(20, 120);
    EXPECT_TRUE(KXTest::near(int(left >> 16), 60, 8)) << std::hex << left;
}

TEST_F(VideoPlayerTest, SubtitlesShowForTheirTimeAndTheCaptionIsDrawn) {
    if (!KXP::ensureVideo() || !getenv("DISPLAY")) {
        GTEST_SKIP() << "no display";
    }
    start(true);
    TheoraClip longer;
    longer.frames = 75;
    engine.addFile("long", KXTest::flatClip(longer, KXTest::kVideoRed));
    // The test font's glyphs are opaque white blocks 10 x 20.
    engine.addFile("glyphs_png", KXTest::glyphTexturePng());
    engine.addFile("test_fnt", KXTest::testFontScript());
    KX::UIFontManager* fonts = KX::UIFontManager::checkInstance();
    KX::UIFont* font = fonts->getFont("test_fnt");
    ASSERT_NE(font, nullptr);

    KX::VideoPlayerEntry e = entry("long");
    e.subtitles.font = fonts->getFont("test_fnt"); // the player's reference
    e.subtitles.basePosition = Vec(100.0f, 160.0f);
    e.subtitles.areaSize = Vec(120.0f, 40.0f);
    e.subtitles.items.resize(1);
    e.subtitles.items[0].text = L"abc";
    e.subtitles.items[0].start = 1.0f;
    e.subtitles.items[0].end = 2.0f;
    e.skipStyle.font = font;
    e.skipText = L"aa";
    e.skipBoxSize = Vec(100.0f, 30.0f); // at (156, 64)
    ASSERT_TRUE(player->queueVideo(e));
    EXPECT_EQ(font->refCount, 2);
    player->update();
    KX::VideoSurface* surface = player->getEntry(0).surface;
    ASSERT_NE(surface, nullptr);

    // The engine's frame: the idle pass (the player places the skip box), then drawing.
    auto showAt = [&](double seconds) {
        clock.advance(seconds);
        streamer->decodePass();
        engine.app->idle();
        engine.app->draw();
        engine.app->draw();
    };
    showAt(0.999);
    const KX::Subtitle& item = player->getEntry(0).subtitles.items[0];
    EXPECT_FALSE(item.laidOut);
    showAt(0.001); // the clock reads 1.0
    EXPECT_NEAR(surface->getCurrentTime(), 1.0f, 1e-5f);
    ASSERT_TRUE(item.laidOut);
    // Centred in the area, which is also its box: the text is smaller.
    EXPECT_EQ(item.boxPosition.x, 100.0f);
    EXPECT_EQ(item.boxSize.x, 120.0f);
    const int cx = 160;
    const int cy = 180;
    EXPECT_NE(engine.pixel(cx - 30, cy), 0xFFFFFFu); // left of the centred text
    EXPECT_EQ(engine.pixel(cx, cy), 0xFFFFFFu);
    // The skip caption in the top-right corner, white as its style says.
    EXPECT_EQ(engine.pixel(160, 70), 0xFFFFFFu);
    EXPECT_EQ(player->getCaptionColour().argb, 0xFFFFFFFFu);

    showAt(1.0); // 2.0: the end is not shown any more
    EXPECT_NE(engine.pixel(cx, cy), 0xFFFFFFu);

    // Closing the entry gives the player's font reference back, once.
    player->skipCurrent();
    EXPECT_EQ(font->refCount, 1);
    EXPECT_EQ(player->getEntry(0).subtitles.font, nullptr);
    fonts->releaseFont(font);
}

TEST_F(VideoPlayerTest, ClickInsideTheSkipCaptionSkipsThePlayingVideo) {
    if (!KXP::ensureVideo() || !getenv("DISPLAY")) {
        GTEST_SKIP() << "no display";
    }
    start(true);
    KX::VideoPlayerEntry first = entry("first");
    first.skipBoxSize = Vec(100.0f, 30.0f); // at (156, 64) on the 320-unit screen
    ASSERT_TRUE(player->queueVideo(first));
    ASSERT_TRUE(player->queueVideo(entry("second")));
    const Uint32 window = SDL_GetWindowID(KXP::sdlWindow(engine.app->getWindow()->window));
    auto click = [&](int x, int y, bool down) {
        SDL_Event event = {};
        event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.windowID = window;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.button.x = x;
        event.button.y = y;
        SDL_PushEvent(&event);
    };
    // The engine's idle pass: the player reads the mouse sample of the pass before.
    auto idle = [&] {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&msg);
        }
        engine.app->idle();
    };
    idle();
    ASSERT_EQ(player->getCurrent(), 0);
    // A click on the box's left border is not inside it.
    click(156, 80, true);
    idle();
    idle();
    EXPECT_FALSE(player->isHovering());
    EXPECT_EQ(player->getEntry(0).videoName, "first");
    click(156, 80, false);
    idle();
    click(200, 80, true);
    idle();
    idle();
    EXPECT_EQ(player->getCount(), 1);
    EXPECT_EQ(player->getEntry(0).videoName, "second");
}

} // namespace
