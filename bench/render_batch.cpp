// Cost of a frame of 2D sprites through the batch: 1000 textured quads per
// frame into the virtual screen, composited into the window (GL via Mesa).
#include "bench_engine.h"
#include "file_system.h"
#include "render_system_dx8.h"
#include "texture_dx8.h"
#include "test_support.h"
#include "texture_manager.h"

#include "kx_d3d8.h"
#include "kx_platform.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

// A hidden window with a device on it, the virtual screen as large as the window.
struct RenderBench {
    RenderBench(int width, int height) : engine(width, height, true), rs(engine.rs) {
        KX::TextureManager* textures = KX::TextureManager::checkInstance();
        KX::Texture* texture = textures->createEmptyTexture(32, 32, KX::TF_A8R8G8B8);
        textures->createPendingTextures();
        sprite.allocateVertices(4);
        sprite.addTexture(texture);
    }
    ~RenderBench() {
        sprite.releaseTextures();
    }

    void place(float x, float y, float size, uint32_t argb) {
        const float xs[4] = {x, x + size, x + size, x};
        const float ys[4] = {y, y, y + size, y + size};
        for (uint32_t v = 0; v < 4; ++v) {
            sprite.setPosition(v, xs[v], ys[v]);
            sprite.setDiffuse(v, argb);
        }
    }

    Bench::Engine engine;
    KX::RenderSystem* rs = nullptr;
    KX::RenderData sprite;
};

// Whole frames of 16x16 sprites at 640x480, presented.
void BM_SpriteFrame(benchmark::State& state) {
    if (!Bench::haveDisplay(state)) {
        return;
    }
    RenderBench bench(640, 480);
    const int quads = static_cast<int>(state.range(0));
    for (auto _ : state) {
        bench.rs->beginFrame();
        for (int i = 0; i < quads; ++i) {
            bench.place(float((i * 37) % 620), float((i * 53) % 460), 16.0f, 0xFFFFFFFF);
            bench.rs->draw(&bench.sprite);
        }
        bench.rs->endFrame();
        bench.rs->getDevice()->device->Present(nullptr, nullptr, nullptr, nullptr);
    }
    state.counters["quads/s"] = benchmark::Counter(double(quads) * double(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SpriteFrame)->Arg(0)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

// The game's worst case: 10,000 half-transparent 32x32 sprites at 1024x768,
// composite and present included, waiting for the rasteriser to finish.
void BM_BlendedFrame1024(benchmark::State& state) {
    if (!Bench::haveDisplay(state)) {
        return;
    }
    RenderBench bench(1024, 768);
    IDirect3DSurface8* backBuffer = nullptr;
    for (auto _ : state) {
        bench.rs->beginFrame();
        for (int i = 0; i < 10000; ++i) {
            bench.place(float((i * 37) % 992), float((i * 53) % 736), 32.0f, 0x80FFFFFF);
            bench.rs->draw(&bench.sprite);
        }
        bench.rs->endFrame();
        bench.rs->getDevice()->device->Present(nullptr, nullptr, nullptr, nullptr);
        // Reading a pixel back makes the frame's rasterisation part of the time.
        backBuffer = bench.rs->getDevice()->backBufferSurface;
        uint32_t pixel = 0;
        KXP::readSurfacePixels(backBuffer, 0, 0, 1, 1, &pixel);
        benchmark::DoNotOptimize(pixel);
    }
}
BENCHMARK(BM_BlendedFrame1024)->Unit(benchmark::kMillisecond);

// The CPU side of the batch: what draw itself costs per quad, into a buffer
// that never fills; the flush that hands each full buffer to the driver is
// left out of the time (it is in the frames above).
void BM_DrawQuadsCpu(benchmark::State& state) {
    if (!Bench::haveDisplay(state)) {
        return;
    }
    RenderBench bench(640, 480);
    bench.place(0.0f, 0.0f, 1.0f, 0xFFFFFFFF);
    bench.rs->beginFrame();
    int64_t drawn = 0;
    for (auto _ : state) {
        // 999 quads: one short of the 4000-vertex buffer.
        for (int i = 0; i < 999; ++i) {
            bench.rs->draw(&bench.sprite);
        }
        drawn += 999;
        state.PauseTiming();
        bench.rs->flush();
        state.ResumeTiming();
    }
    bench.rs->endFrame();
    state.SetItemsProcessed(drawn);
}
BENCHMARK(BM_DrawQuadsCpu);

} // namespace

BENCHMARK_MAIN();
