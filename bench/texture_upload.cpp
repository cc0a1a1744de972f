// Uploading a decoded 1024x1024 RGBA image into a device texture: the red and
// blue exchange into the locked rows and the hand-over to the driver.
#include "application.h"
#include "file_system.h"
#include "render_system_dx8.h"
#include "test_support.h"
#include "texture_dx8.h"
#include "texture_manager.h"

#include "kx_platform.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

LRESULT benchWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

void BM_UploadRgba1024(benchmark::State& state) {
    if (!getenv("DISPLAY") || !KXP::ensureVideo()) {
        state.SkipWithError("no display");
        return;
    }
    KX::contentDirectory = KXTest::builtContentDirectory();
    Application app;
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = benchWindowProc;
    windowClass.lpszClassName = L"UploadBench";
    RegisterClassExW(&windowClass);
    AppWindow* record = app.getWindow();
    record->clientWidth = 320;
    record->clientHeight = 240;
    record->window = CreateWindowExW(0, L"UploadBench", L"bench", WS_CAPTION, 0, 0, 320, 240, nullptr, nullptr,
                                     nullptr, nullptr);
    app.startDevice();

    KX::TextureManager* textures = KX::TextureManager::checkInstance();
    KX::Texture* texture = textures->createEmptyTexture(1024, 1024, KX::TF_A8R8G8B8);
    textures->createPendingTextures();
    std::vector<uint8_t> rgba(1024 * 1024 * 4);
    for (size_t i = 0; i < rgba.size(); ++i) {
        rgba[i] = uint8_t(i * 31 + i / 4096);
    }
    for (auto _ : state) {
        texture->updatePixels(1024, 1024, rgba.data(), 0);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(rgba.size()));
    textures->release(texture);
    app.shutdownEngine();
    DestroyWindow(record->window);
}
BENCHMARK(BM_UploadRgba1024)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
