// The decoding thread's work for one frame of a 640x480 Theora video: taking
// the packet, decoding it and converting the picture into the surface's plane
// buffer (the CPU path's RGBA conversion, the heavier of the two copies).
#include "application.h"
#include "file_system.h"
#include "font_fixtures.h"
#include "ogg_theora_encoder.h"
#include "test_support.h"
#include "video_surface.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// Moving bars over a drifting gradient with a little noise, so that every
// frame carries real picture data.
std::string movingClip(int frames) {
    KXTest::TheoraClip clip;
    clip.pictureWidth = 640;
    clip.pictureHeight = 480;
    clip.frames = frames;
    clip.quality = 48;
    uint32_t noise = 1;
    return KXTest::encodeOggTheora(clip, [&](int index, KXTest::TheoraFrame& frame) {
        for (int y = 0; y < frame.height; ++y) {
            for (int x = 0; x < frame.width; ++x) {
                noise = noise * 1664525u + 1013904223u;
                const int bar = ((x + index * 8) / 80) % 2;
                frame.lumaAt(x, y) = uint8_t(40 + (x + y + index * 4) % 150 + bar * 40 + (noise >> 29));
            }
        }
        for (int y = 0; y < frame.chromaHeight; ++y) {
            for (int x = 0; x < frame.chromaWidth; ++x) {
                frame.setChroma(x, y, uint8_t(64 + (x + index) % 128), uint8_t(64 + (y + index) % 128));
            }
        }
    });
}

void BM_DecodeAndCopy640x480(benchmark::State& state) {
    KXTest::LogCapture log;
    KXTest::TempDir content;
    KXTest::ContentFolderScope contentFolder(content.path().string() + "/");
    KXTest::writeEngineContent(content, 640, 480);
    content.write("clip.ogv", movingClip(60));
    KXTest::TestClockScope clock;
    {
        Application app;
        KX::FileSystem::checkInstance()->registerFile("default", "clip", "/clip.ogv");
        KX::VideoSurface surface;
        if (surface.open("clip") != 0) {
            state.SkipWithError("the clip did not open");
        } else {
            surface.looping = true;
            KX::VideoPlane& plane = surface.getData()->planes[KX::VPK_RGBA];
            for (auto _ : state) {
                clock.advance(1.0 / 25.0);
                surface.update();
                plane.newFrame = false; // as the main thread's upload would
            }
            state.counters["frames_per_second"] =
                benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
        }
        app.shutdownEngine();
    }
}
BENCHMARK(BM_DecodeAndCopy640x480)->Unit(benchmark::kMillisecond);

// The RGBA conversion alone, for one 640x480 picture.
void BM_ConvertToRgba640x480(benchmark::State& state) {
    std::vector<uint8_t> y(640 * 480, 120);
    std::vector<uint8_t> cb(320 * 240, 90);
    std::vector<uint8_t> cr(320 * 240, 200);
    std::vector<uint8_t> rgba(640 * 480 * 4);
    for (auto _ : state) {
        KX::VideoSurface::convertPixels(y.data(), 640, cb.data(), cr.data(), 320, 640, 480, rgba.data());
        benchmark::DoNotOptimize(rgba.data());
    }
    state.SetItemsProcessed(state.iterations() * 640 * 480);
}
BENCHMARK(BM_ConvertToRgba640x480)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
