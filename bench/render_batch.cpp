// Cost of a frame of 2D sprites through the batch: 1000 textured quads per
// frame into the virtual screen, composited into the window (GL via Mesa).
#include "application.h"
#include "render_system_dx8.h"
#include "texture_dx8.h"

#include "kx_platform.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

LRESULT benchWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

void BM_SpriteFrame(benchmark::State& state) {
    if (!getenv("DISPLAY") || !KXP::ensureVideo()) {
        state.SkipWithError("no display");
        return;
    }
    Application app;
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = benchWindowProc;
    windowClass.lpszClassName = L"RenderBench";
    RegisterClassExW(&windowClass);
    AppWindow* record = app.getWindow();
    record->clientWidth = 640;
    record->clientHeight = 480;
    record->window = CreateWindowExW(0, L"RenderBench", L"bench", WS_CAPTION, 0, 0, 640, 480, nullptr, nullptr,
                                     nullptr, nullptr);
    KX::RenderSystem* rs = KX::RenderSystem::checkInstance();
    rs->setVirtualResolution(640, 480);
    app.startDevice();

    IDirect3DTexture8* handle = nullptr;
    rs->getDevice()->device->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &handle);
    auto* texture = new KX::Texture("sprite", handle, 0);
    const int quads = static_cast<int>(state.range(0));
    KX::RenderData sprite;
    sprite.allocateVertices(4);
    sprite.addTexture(texture);
    texture->release();

    for (auto _ : state) {
        rs->beginFrame();
        for (int i = 0; i < quads; ++i) {
            float x = float((i * 37) % 620);
            float y = float((i * 53) % 460);
            const float xs[4] = {x, x + 16, x + 16, x};
            const float ys[4] = {y, y, y + 16, y + 16};
            for (uint32_t v = 0; v < 4; ++v) {
                sprite.setPosition(v, xs[v], ys[v]);
                sprite.setDiffuse(v, 0xFFFFFFFF);
            }
            rs->draw(&sprite);
        }
        rs->endFrame();
        rs->getDevice()->device->Present(nullptr, nullptr, nullptr, nullptr);
    }
    state.counters["quads/s"] = benchmark::Counter(double(quads) * double(state.iterations()),
                                                   benchmark::Counter::kIsRate);
    sprite.releaseTextures();
    app.shutdownEngine();
    DestroyWindow(record->window);
}
BENCHMARK(BM_SpriteFrame)->Arg(0)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
