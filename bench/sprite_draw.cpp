// Sprite throughput: vertex update + draw of rotated, dirty 1 x 1 sprites,
// and fast-sprite glyph quads placed through a matrix, into the batching
// render system (GL via Mesa llvmpipe, a software rasteriser).
//   Frame:  whole frames (clear, batches, rasterising, compositing, Present).
//   Submit: one frame kept open and the quads placed left of the virtual
//           screen, so GL clips them: the sprite work, the batch writes and
//           the flushes to GL, without the software rasteriser's pixel fill.
//   Cpu:    no frame open, so the render system takes each quad through its
//           checks but has no buffer to copy into: the sprite's own update,
//           corner, texture-coordinate and colour work per quad.
#include "bench_engine.h"
#include "file_system.h"
#include "fast_sprite.h"
#include "matrix3.h"
#include "render_system_dx8.h"
#include "sprite.h"
#include "sprite_manager.h"
#include "test_support.h"
#include "texture_dx8.h"
#include "texture_manager.h"

#include "kx_platform.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

// One 16 x 16 texture on the device.
KX::Texture* sixteenSquare() {
    KX::TextureManager* textures = KX::TextureManager::checkInstance();
    KX::Texture* texture = textures->createEmptyTexture(16, 16, KX::TF_A8R8G8B8);
    textures->createPendingTextures();
    return texture;
}

void endFrame(KX::RenderSystem* rs) {
    rs->endFrame();
    rs->getDevice()->device->Present(nullptr, nullptr, nullptr, nullptr);
}

enum class Mode { Frame, Submit, Cpu };

void sprites(benchmark::State& state, Mode mode) {
    const bool wholeFrames = mode == Mode::Frame;
    if (!Bench::haveDisplay(state)) {
        return;
    }
    Bench::Engine engine(640, 480, true);
    KX::Texture* texture = sixteenSquare();
    const int count = int(state.range(0));
    auto* manager = KX::SpriteManager<KX::Sprite>::checkInstance();
    const float offscreen = mode == Mode::Submit ? -2000.0f : 0.0f;
    std::vector<KX::Sprite*> list;
    for (int i = 0; i < count; ++i) {
        KX::Sprite* s = manager->createSpriteFromData(texture);
        s->setPosition(float((i * 37) % 620) + offscreen, float((i * 53) % 460));
        s->setSize(KX::Vector2<float>(8, 8));
        list.push_back(s);
    }
    float angle = 0.0f;
    if (mode == Mode::Submit) {
        engine.rs->beginFrame();
    }
    for (auto _ : state) {
        if (wholeFrames) {
            engine.rs->beginFrame();
        }
        angle += 1.0f;
        for (KX::Sprite* s : list) {
            s->setAngle(angle); // every sprite dirty, every frame
            s->updateVertices();
            s->draw();
        }
        if (wholeFrames) {
            endFrame(engine.rs);
        }
    }
    if (mode == Mode::Submit) {
        endFrame(engine.rs);
    }
    state.counters["sprites/s"] = benchmark::Counter(double(count) * double(state.iterations()),
                                                     benchmark::Counter::kIsRate);
}

void glyphs(benchmark::State& state, Mode mode) {
    const bool wholeFrames = mode == Mode::Frame;
    if (!Bench::haveDisplay(state)) {
        return;
    }
    Bench::Engine engine(640, 480, true);
    KX::Texture* texture = sixteenSquare();
    const int count = int(state.range(0));
    auto* manager = KX::SpriteManager<KX::FastSprite>::checkInstance();
    // One glyph page; each glyph is a cell of it placed along a line of text.
    KX::FastSprite* page = manager->createSpriteFromData(texture);
    page->mSize = KX::Vector2<float>(6, 10);
    KX::Matrix3 line = KX::Matrix3::translation(mode == Mode::Submit ? -2000.0f : 10.0f, 20.0f);
    if (mode == Mode::Submit) {
        engine.rs->beginFrame();
    }
    for (auto _ : state) {
        if (wholeFrames) {
            engine.rs->beginFrame();
        }
        for (int i = 0; i < count; ++i) {
            const float cell = float(i & 1) * 8.0f;
            page->setSrcRect(0, KX::Rect(cell, 0.0f, cell + 6.0f, 10.0f));
            page->mPosition = KX::Vector2<float>(float((i * 7) % 600), float((i / 85) % 44) * 10.0f);
            page->drawWithMatrix(line);
        }
        if (wholeFrames) {
            endFrame(engine.rs);
        }
    }
    if (mode == Mode::Submit) {
        endFrame(engine.rs);
    }
    state.counters["glyphs/s"] = benchmark::Counter(double(count) * double(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}

void BM_SpriteUpdateDrawFrame(benchmark::State& state) { sprites(state, Mode::Frame); }
void BM_SpriteUpdateDrawSubmit(benchmark::State& state) { sprites(state, Mode::Submit); }
void BM_SpriteUpdateDrawCpu(benchmark::State& state) { sprites(state, Mode::Cpu); }
void BM_FastSpriteGlyphsFrame(benchmark::State& state) { glyphs(state, Mode::Frame); }
void BM_FastSpriteGlyphsSubmit(benchmark::State& state) { glyphs(state, Mode::Submit); }
void BM_FastSpriteGlyphsCpu(benchmark::State& state) { glyphs(state, Mode::Cpu); }

BENCHMARK(BM_SpriteUpdateDrawFrame)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpriteUpdateDrawSubmit)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpriteUpdateDrawCpu)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FastSpriteGlyphsFrame)->Arg(8000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FastSpriteGlyphsSubmit)->Arg(8000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FastSpriteGlyphsCpu)->Arg(8000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
