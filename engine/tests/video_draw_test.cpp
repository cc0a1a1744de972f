/*
 * Draw tests for video surfaces built from generated or prebuilt Ogg Theora clips. They check that
 * the shader YCbCr-to-RGB path matches the CPU conversion on screen, and that an alpha companion
 * clip's luma acts as opacity. They scan the totem clips frame by frame and check shared frame
 * data, shared shader programs and one-time reporting of broken shader files. Each test creates
 * surfaces through the streamer singleton, advances the test clock, runs a decode pass, draws
 * inside engine.frame and reads pixels back. Every surface is destroyed through the streamer,
 * which is expected to return 0.
 */
#include "alpha_video.h"
#include "video_test_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using KXTest::TheoraClip;
using KXTest::VideoEngine;
using KXTest::YCbCr;

// Four vertical bars, 80 pixels each (chroma blocks never straddle two).
const YCbCr kBars[4] = {KXTest::kVideoRed, KXTest::kVideoGreen, KXTest::kVideoBlue, {180, 100, 160}};

// A two-frame 320 by 240 clip. The callback ignores the frame index, so both frames show the same
// four bars.
std::string barClip() {
    TheoraClip clip;
    clip.pictureWidth = 320;
    clip.pictureHeight = 240;
    clip.frames = 2;
    return KXTest::encodeOggTheora(clip, [](int, KXTest::TheoraFrame& frame) {
        for (int bar = 0; bar < 4; ++bar) {
            frame.fill(bar * 80, 0, 80, 240, kBars[bar].y, kBars[bar].cb, kBars[bar].cr);
        }
    });
}

// Builds the reference colour with the CPU converter: four equal luma samples and one chroma pair
// are written into a 16-byte RGBA buffer. Only the first pixel's red, green and blue are packed as
// 0xRRGGBB, to match what engine.pixel returns.
uint32_t expectedColour(const YCbCr& c) {
    const uint8_t luma[4] = {c.y, c.y, c.y, c.y};
    uint8_t rgba[16];
    KX::VideoSurface::convertPixels(luma, 2, &c.cb, &c.cr, 1, 2, 2, rgba);
    return uint32_t(rgba[0]) << 16 | uint32_t(rgba[1]) << 8 | rgba[2];
}

// Compares only the red, green and blue bytes, each within the tolerance. The top byte is ignored.
bool closeTo(uint32_t a, uint32_t b, int tolerance) {
    for (int shift : {16, 8, 0}) {
        if (!KXTest::near(int((a >> shift) & 0xFF), int((b >> shift) & 0xFF), tolerance)) {
            return false;
        }
    }
    return true;
}

class VideoDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipped when video support is unavailable or no X display is set.
        if (!KXP::ensureVideo() || !getenv("DISPLAY")) {
            GTEST_SKIP() << "no display";
        }
        ASSERT_TRUE(engine.start(true));
        streamer = KX::VideoSurfaceStreamer::checkInstance();
    }

    // Decodes the first frame of every surface, then draws frames until it
    // has been uploaded (the textures come at the first frame end).
    void firstFrame() {
        // Moves the clock forward so a frame is due before the decode pass.
        clock.advance(0.01);
        streamer->decodePass();
        engine.frame();
        engine.frame();
    }

    // The shaders and two one-frame clips, "red" and "blue", each of one colour.
    void addRedAndBlueClips() {
        engine.addShaders();
        TheoraClip clip;
        clip.frames = 1;
        engine.addFile("red", KXTest::flatClip(clip, KXTest::kVideoRed));
        engine.addFile("blue", KXTest::flatClip(clip, KXTest::kVideoBlue));
    }

    KXTest::TestClockScope clock;
    VideoEngine engine;
    KX::VideoSurfaceStreamer* streamer = nullptr;
};

TEST_F(VideoDrawTest, ShaderPathMatchesTheCpuPathOnScreen) {
    engine.addFile("bars", barClip());
    // Without the shader files the surface converts on the CPU.
    KX::VideoSurface* cpu = streamer->createSurface("bars");
    ASSERT_NE(cpu, nullptr);
    EXPECT_FALSE(cpu->isValid());
    // A missing shader file is logged and the surface is left invalid. It still exists and draws
    // from its RGBA plane, which is checked after the first frame.
    EXPECT_TRUE(engine.log->contains("ERROR. Failed to shader file yuv2rgb_ps"));
    engine.addShaders();
    KX::VideoSurface* gpu = streamer->createSurface("bars");
    ASSERT_NE(gpu, nullptr);
    ASSERT_TRUE(gpu->isValid());

    // The shader surface keeps a full-size luma plane and a chroma plane at half size in each
    // direction, 160 by 120.
    const KX::VideoPlane& y = gpu->getData()->planes[KX::VPK_Y];
    const KX::VideoPlane& uv = gpu->getData()->planes[KX::VPK_UV];
    EXPECT_EQ(y.width, 320u);
    EXPECT_EQ(y.height, 240u);
    EXPECT_EQ(uv.width, 160u);
    EXPECT_EQ(uv.height, 120u);
    // Each of the three textures per plane is rounded up to a power of two: 320 becomes 512, 240
    // becomes 256, 160 becomes 256, 120 becomes 128. Luma is one channel (L8), and chroma is two
    // (A8L8).
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(y.textures[i]->getWidth(), 512);
        EXPECT_EQ(y.textures[i]->getHeight(), 256);
        EXPECT_EQ(y.textures[i]->getFormat(), KX::TF_L8);
        EXPECT_EQ(uv.textures[i]->getWidth(), 256);
        EXPECT_EQ(uv.textures[i]->getHeight(), 128);
        EXPECT_EQ(uv.textures[i]->getFormat(), KX::TF_A8L8);
    }
    EXPECT_EQ(gpu->getSize().x, 320.0f);
    EXPECT_EQ(gpu->getSize().y, 240.0f);

    firstFrame();
    ASSERT_TRUE(y.uploaded && uv.uploaded);
    ASSERT_TRUE(cpu->getData()->planes[KX::VPK_RGBA].uploaded);

    // Samples the middle of each 80-pixel bar at the top, middle and bottom rows.
    const int xs[] = {40, 120, 200, 280};
    const int ys[] = {10, 120, 230};
    uint32_t shader[4][3];
    engine.frame([&] { gpu->draw(); });
    for (int b = 0; b < 4; ++b) {
        for (int r = 0; r < 3; ++r) {
            shader[b][r] = engine.pixel(xs[b], ys[r]);
        }
    }
    engine.frame([&] { cpu->draw(); });
    for (int b = 0; b < 4; ++b) {
        for (int r = 0; r < 3; ++r) {
            const uint32_t onCpu = engine.pixel(xs[b], ys[r]);
            // The two paths may differ by 2 per channel. Both must be within 6 of the encoded
            // colour.
            EXPECT_TRUE(closeTo(shader[b][r], onCpu, 2))
                << std::hex << "bar " << b << " row " << ys[r] << ": shader " << shader[b][r] << " cpu " << onCpu;
            // And both show the colour that was encoded.
            EXPECT_TRUE(closeTo(onCpu, expectedColour(kBars[b]), 6)) << std::hex << onCpu;
        }
    }
    // The reference for the red test colour is exactly the constant the later tests compare
    // against.
    EXPECT_TRUE(closeTo(expectedColour(KXTest::kVideoRed), 0xEA100D, 0)); // (234, 16, 13)

    // Moved and shrunk, the video covers only its new rectangle.
    gpu->setPosition(KX::Vector2<float>(160.0f, 120.0f));
    gpu->setSize(KX::Vector2<float>(160.0f, 120.0f));
    engine.frame([&] { gpu->draw(); });
    EXPECT_EQ(engine.pixel(100, 60), 0u);
    EXPECT_TRUE(closeTo(engine.pixel(180, 200), shader[0][1], 2));
    EXPECT_TRUE(closeTo(engine.pixel(300, 200), shader[3][1], 2));
    EXPECT_EQ(streamer->destroySurface(gpu), 0);
    EXPECT_EQ(streamer->destroySurface(cpu), 0);
}

TEST_F(VideoDrawTest, AlphaCompanionsLumaIsTheOpacity) {
    engine.addShaders();
    TheoraClip clip;
    clip.pictureWidth = 320;
    clip.pictureHeight = 240;
    clip.frames = 1;
    engine.addFile("colour", KXTest::encodeOggTheora(clip, [](int, KXTest::TheoraFrame& frame) {
        frame.fill(0, 0, 320, 240, KXTest::kVideoRed.y, KXTest::kVideoRed.cb, KXTest::kVideoRed.cr);
    }));
    engine.addFile("alpha", KXTest::encodeOggTheora(clip, [](int, KXTest::TheoraFrame& frame) {
        // Luma 0 with neutral chroma is fully clear, and luma 255 is opaque.
        frame.fill(0, 0, 160, 240, 0, 128, 128);   // clear on the left
        frame.fill(160, 0, 160, 240, 255, 128, 128); // opaque on the right
    }));
    KX::VideoSurface* colour = streamer->createSurface("colour");
    KX::VideoSurface* alpha = streamer->createSurface("alpha");
    ASSERT_NE(colour, nullptr);
    ASSERT_NE(alpha, nullptr);
    KX::AlphaVideo video(colour, alpha);
    ASSERT_TRUE(video.isEnabled());
    EXPECT_TRUE(video.isOpen());
    firstFrame();
    // A blue clear colour shows through where the alpha clip is clear. The opaque right half shows
    // the red clip.
    engine.rs->setClearColor(0x0000FF);
    engine.frame([&] { video.draw(); });
    EXPECT_TRUE(closeTo(engine.pixel(60, 120), 0x0000FF, 6)) << std::hex << engine.pixel(60, 120);
    EXPECT_TRUE(closeTo(engine.pixel(260, 120), 0xEA100D, 6)) << std::hex << engine.pixel(260, 120);
    EXPECT_EQ(streamer->destroySurface(alpha), 0);
    EXPECT_EQ(streamer->destroySurface(colour), 0);
}

// The totem bar's clips show the totem itself, its dark outline and face
// drawn in the middle, and nothing of the frame around its glow, on every
// frame of the intro, the loop and the activation.
TEST_F(VideoDrawTest, TotemClipsShowTheTotemAndAreClearAroundIt) {
    engine.addShaders();
    // Reads the prebuilt clips from disk: three colours times three clips, each a colour file plus
    // a file ending in "_alpha".
    const std::string folder = KXTest::builtContentDirectory() + "/videos/totems/";
    const uint32_t background = 0xB0B0B0;
    auto dark = [](uint32_t pixel) {
        return ((pixel >> 16) & 0xFF) < 0x50 && ((pixel >> 8) & 0xFF) < 0x50 && (pixel & 0xFF) < 0x50;
    };
    for (const char* colourName : {"red", "green", "white"}) {
        for (int clip = 1; clip <= 3; ++clip) {
            // For example "redtotem_lvl1_01".
            const std::string name = std::string(colourName) + "totem_lvl1_0" + std::to_string(clip);
            const std::string colourBytes = KXTest::readFile(folder + name + ".ogv");
            const std::string alphaBytes = KXTest::readFile(folder + name + "_alpha.ogv");
            ASSERT_FALSE(colourBytes.empty() || alphaBytes.empty()) << name;
            engine.addFile("colour", colourBytes);
            engine.addFile("alpha", alphaBytes);
            KX::VideoSurface* colour = streamer->createSurface("colour");
            KX::VideoSurface* alpha = streamer->createSurface("alpha");
            ASSERT_NE(colour, nullptr);
            ASSERT_NE(alpha, nullptr);
            KX::AlphaVideo video(colour, alpha);
            ASSERT_TRUE(video.isEnabled());
            firstFrame();
            engine.rs->setClearColor(background);
            int frames = 0;
            // Draws until the colour clip ends, with a cap of 40 frames. At least 10 frames must
            // have been drawn.
            while (!colour->isEnded() && frames < 40) {
                engine.frame([&] { video.draw(); });
                ++frames;
                // The corners lie outside the widest glow of every clip.
                for (const auto& [x, y] : {std::pair{1, 1}, {62, 1}, {1, 62}, {62, 62}}) {
                    EXPECT_TRUE(closeTo(engine.pixel(x, y), background, 2))
                        << name << " frame " << frames << " at " << x << "," << y << std::hex << ": "
                        << engine.pixel(x, y);
                }
                // Counts pixels darker than 0x50 in every channel within the central 32 by 32
                // square. At least 20 dark pixels show that an outline was drawn.
                int outline = 0;
                for (int y = 16; y < 48; ++y) {
                    for (int x = 16; x < 48; ++x) {
                        outline += dark(engine.pixel(x, y)) ? 1 : 0;
                    }
                }
                EXPECT_GE(outline, 20) << name << " frame " << frames << ": no totem drawn in the middle";
                // Each step advances 0.04 seconds, decodes, then runs a frame so the new frame is
                // uploaded before the next draw.
                clock.advance(0.04);
                streamer->decodePass();
                engine.frame();
            }
            EXPECT_GE(frames, 10) << name;
            EXPECT_EQ(streamer->destroySurface(alpha), 0);
            EXPECT_EQ(streamer->destroySurface(colour), 0);
        }
    }
}

TEST_F(VideoDrawTest, SecondSurfaceOnTheFirstOnesDataReplacesItsFrames) {
    addRedAndBlueClips();
    KX::VideoSurface* first = streamer->createSurface("red");
    ASSERT_NE(first, nullptr);
    firstFrame();
    engine.frame([&] { first->draw(); });
    EXPECT_TRUE(closeTo(engine.pixel(50, 20), 0xEA100D, 6));
    // Passing the first surface's data makes the second decode into the same planes, so drawing
    // the first surface now shows blue.
    KX::VideoSurface* second = streamer->createSurface("blue", first->getData());
    ASSERT_NE(second, nullptr);
    firstFrame();
    engine.frame([&] { first->draw(); });
    EXPECT_TRUE(closeTo(engine.pixel(50, 20), expectedColour(KXTest::kVideoBlue), 6))
        << std::hex << engine.pixel(50, 20);
    // Destroying the second surface leaves the first one's data in place.
    EXPECT_EQ(streamer->destroySurface(second), 0);

    // Frames of another size would be copied past the shared planes' ends: a
    // surface of another size drops the data, decodes and draws nothing.
    TheoraClip wide;
    wide.frames = 1;
    wide.pictureWidth = 96;
    engine.addFile("wide", KXTest::flatClip(wide, KXTest::kVideoBlue));
    // A clip 96 wide does not match the shared planes, so the data is dropped: getData is null and
    // no frames are decoded, yet the surface still reports valid.
    KX::VideoSurface* other = streamer->createSurface("wide", first->getData());
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(other->isValid());
    EXPECT_TRUE(engine.log->contains("[VideoSurface] External vs data NOT VALID"));
    EXPECT_EQ(other->getData(), nullptr);
    firstFrame();
    EXPECT_EQ(other->getFrameCount(), 0u);
    engine.frame([&] { first->draw(); });
    EXPECT_TRUE(closeTo(engine.pixel(50, 20), expectedColour(KXTest::kVideoBlue), 6))
        << "the shared planes keep their last frame";
    EXPECT_EQ(streamer->destroySurface(other), 0);
    EXPECT_EQ(streamer->destroySurface(first), 0);
}

// Surfaces of one kind draw with one program built once on the device; it
// stays while any of them is alive and is built anew after the last is gone.
TEST_F(VideoDrawTest, SurfacesShareOneProgramThatOutlivesEachOfThem) {
    addRedAndBlueClips();
    KX::VideoSurface* red = streamer->createSurface("red");
    KX::VideoSurface* blue = streamer->createSurface("blue");
    ASSERT_NE(red, nullptr);
    ASSERT_NE(blue, nullptr);
    ASSERT_TRUE(red->isValid() && blue->isValid());
    // Both surfaces hold the same pixel shader and the same vertex shader handle.
    EXPECT_EQ(red->getProgram().pixelShader, blue->getProgram().pixelShader);
    EXPECT_EQ(red->getProgram().vertexShader.handle, blue->getProgram().vertexShader.handle);
    firstFrame();
    // Destroying one surface while the other lives keeps the program, and blue still draws through
    // it.
    EXPECT_EQ(streamer->destroySurface(red), 0);
    engine.frame([&] { blue->draw(); });
    EXPECT_TRUE(closeTo(engine.pixel(50, 20), expectedColour(KXTest::kVideoBlue), 6))
        << std::hex << "the surface left draws through the shared program: " << engine.pixel(50, 20);
    EXPECT_EQ(streamer->destroySurface(blue), 0);

    // With no surfaces left, a new one builds the program again and draws red.
    KX::VideoSurface* again = streamer->createSurface("red");
    ASSERT_NE(again, nullptr);
    ASSERT_TRUE(again->isValid());
    firstFrame();
    engine.frame([&] { again->draw(); });
    EXPECT_TRUE(closeTo(engine.pixel(50, 20), 0xEA100D, 6)) << std::hex << engine.pixel(50, 20);
    EXPECT_EQ(streamer->destroySurface(again), 0);
}

TEST_F(VideoDrawTest, ABrokenShaderFileIsNamedOnceHoweverManySurfacesTryIt) {
    // Reads the shader sources from the content/media/shaders folder of the source tree.
    auto source = [](const char* name) {
        return KXTest::readFile(KXTest::sourceDir() / "content" / "media" / "shaders" / (std::string(name) + ".txt"));
    };
    const std::string pixel = source("yuv2rgb_ps");
    const std::string vertex = source("yuv2rgb_vs");
    // One broken case cuts the pixel shader just after this marker, so the marker must be present.
    ASSERT_NE(pixel.find("// stage 1"), std::string::npos);
    // Each file at most every other row: a file is named again only once it
    // has built in between.
    const struct {
        // Each case gives the file to overwrite, its broken text, the expected start of the logged
        // line and the expected end; an empty end matches anything.
        const char* file;
        std::string text;
        std::string start;
        std::string end;
    } broken[] = {
        {"yuv2rgb_ps", "ps.1.4\ntexld r0, t0\nfrob r0, r1\n",
         "ERROR: Failed to create pixel shader: yuv2rgb_ps: line 3: unknown instruction 'frob'", ""},
        {"yuv2rgb_vs", "vs.1.1\nm4x4 oPos, v0\x01\xff", "ERROR: Failed to create vertex shader: yuv2rgb_vs: ", ""},
        // Files cut in half: what is left assembles, but never writes the
        // program's result.
        {"yuv2rgb_ps", pixel.substr(0, pixel.size() / 2), "ERROR: Failed to create pixel shader: yuv2rgb_ps: line ",
         ": the program ends without writing r0"},
        {"yuv2rgb_vs", vertex.substr(0, vertex.size() / 2),
         "ERROR: Failed to create vertex shader: yuv2rgb_vs: line ", ": the program ends without writing oPos"},
        // Cut inside a comment: a whole program as far as the assembler can
        // tell, but one that reads the chroma and never uses it.
        {"yuv2rgb_ps", pixel.substr(0, pixel.find("// stage 1") + 12),
         "ERROR: Shader file yuv2rgb_ps is cut short: its last line has no line feed", ""},
    };
    for (const auto& b : broken) {
        SCOPED_TRACE(b.file + (": " + b.text));
        // Re-adding the clips and shaders restores good files, so each case breaks exactly one
        // file. The log is then cleared so only this case's lines are counted.
        addRedAndBlueClips();
        engine.addFile(b.file, b.text);
        engine.log->clear();
        std::vector<KX::VideoSurface*> surfaces;
        for (int i = 0; i < 6; ++i) {
            // Six surfaces alternating between the two clips, every one of them invalid.
            surfaces.push_back(streamer->createSurface(i % 2 ? "red" : "blue"));
            ASSERT_NE(surfaces.back(), nullptr);
            EXPECT_FALSE(surfaces.back()->isValid());
        }
        std::vector<std::string> named;
        for (const std::string& line : engine.log->lines()) {
            if (line.find(b.file) != std::string::npos) {
                named.push_back(line);
            }
        }
        // Exactly one log line may mention the broken file.
        ASSERT_EQ(named.size(), 1u) << "one line for one broken file, not one a surface";
        // rfind with position 0 succeeds only when the line starts with the expected text.
        EXPECT_EQ(named[0].rfind(b.start, 0), 0u) << named[0];
        // The size check comes first so the offset of the suffix comparison cannot underflow.
        EXPECT_TRUE(named[0].size() >= b.end.size() &&
                    named[0].compare(named[0].size() - b.end.size(), b.end.size(), b.end) == 0)
            << named[0];
        for (KX::VideoSurface* surface : surfaces) {
            EXPECT_EQ(streamer->destroySurface(surface), 0);
        }
    }
}

} // namespace
