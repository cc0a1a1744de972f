// CPU cost of interface text: drawText of 2,000 characters wrapped in a box
// (layout, one fast-sprite quad per glyph into the render batch), and the same
// text measured with layoutText. The frame around each draw is not timed.
#include "bench_engine.h"
#include "file_system.h"
#include "render_system_dx8.h"
#include "test_support.h"
#include "texture_manager.h"
#include "ui/ui_font.h"
#include "ui/ui_font_manager.h"

#include "kx_d3d8.h"
#include "kx_platform.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

std::wstring paragraph(size_t length) {
    const std::wstring words =
        L"Gems glint in the moor: café, naïve, Größe, señor, 10 € … Привет, мир! Match three to clear the board. ";
    std::wstring text;
    while (text.size() < length) {
        text += words;
    }
    text.resize(length);
    return text;
}

class TextBench {
public:
    TextBench() : engine(1024, 768, false), rs(engine.rs) {
        font = KX::UIFontManager::checkInstance()->getFont("font2_fnt");
        font->colour = KX::Color(0xFFFFFFFFu);
        KX::TextureManager::checkInstance()->createPendingTextures();
    }
    ~TextBench() {
        KX::UIFontManager::checkInstance()->releaseFont(font);
    }

    Bench::Engine engine;
    KX::RenderSystem* rs = nullptr;
    KX::UIFont* font = nullptr;
};

void BM_DrawWrappedText(benchmark::State& state) {
    if (!Bench::haveDisplay(state)) {
        return;
    }
    TextBench bench;
    const std::wstring text = paragraph(size_t(state.range(0)));
    const KX::Rect clip(0, 0, 1024, 768);
    for (auto _ : state) {
        state.PauseTiming();
        bench.rs->beginFrame();
        state.ResumeTiming();
        bench.font->drawText(clip, KX::Vector2<float>(16, 16), text, true, 1, 0, 0.0f, 0.0f, false, true, 992, 736);
        state.PauseTiming();
        bench.rs->endFrame();
        bench.rs->getDevice()->device->Present(nullptr, nullptr, nullptr, nullptr);
        state.ResumeTiming();
    }
    state.counters["chars/s"] =
        benchmark::Counter(double(text.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DrawWrappedText)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The engine's share alone: the same draw outside a frame, where the render
// system takes each quad's checks and drawn-area bookkeeping but has no
// vertex buffer to copy into, so no batch reaches the (software) GL driver.
void BM_DrawWrappedTextEngineOnly(benchmark::State& state) {
    if (!Bench::haveDisplay(state)) {
        return;
    }
    TextBench bench;
    const std::wstring text = paragraph(size_t(state.range(0)));
    const KX::Rect clip(0, 0, 1024, 768);
    for (auto _ : state) {
        bench.font->drawText(clip, KX::Vector2<float>(16, 16), text, true, 1, 0, 0.0f, 0.0f, false, true, 992, 736);
    }
    state.counters["chars/s"] =
        benchmark::Counter(double(text.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DrawWrappedTextEngineOnly)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_LayoutWrappedText(benchmark::State& state) {
    if (!Bench::haveDisplay(state)) {
        return;
    }
    TextBench bench;
    const std::wstring text = paragraph(size_t(state.range(0)));
    for (auto _ : state) {
        KX::Rect rect = bench.font->layoutText(KX::Vector2<float>(16, 16), text, true, 1, 0, 0.0f, 0.0f, 992, 736);
        benchmark::DoNotOptimize(rect);
    }
}
BENCHMARK(BM_LayoutWrappedText)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
