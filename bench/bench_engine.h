// The engine start-up the drawing benchmarks share: a hidden window of the
// given size with a device on it, over the built content.
#pragma once

#include "application.h"
#include "file_system.h"
#include "render_system_dx8.h"
#include "test_support.h"

#include "kx_platform.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace Bench {

// False, with the benchmark skipped, when there is no display to draw on.
inline bool haveDisplay(benchmark::State& state) {
    if (!getenv("DISPLAY") || !KXP::ensureVideo()) {
        state.SkipWithError("no display");
        return false;
    }
    return true;
}

inline LRESULT windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

// Gives the application its window and starts the device on it. With
// virtualToWindow the virtual screen is as large as the window; otherwise it
// is what the configuration says.
inline void openWindow(Application& app, int width, int height, bool virtualToWindow) {
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = windowProc;
    windowClass.lpszClassName = L"GlintmoorBench";
    RegisterClassExW(&windowClass);
    AppWindow* record = app.getWindow();
    record->clientWidth = width;
    record->clientHeight = height;
    record->window = CreateWindowExW(0, L"GlintmoorBench", L"bench", WS_CAPTION, 0, 0, width, height, nullptr,
                                     nullptr, nullptr, nullptr);
    if (virtualToWindow) {
        KX::RenderSystem::checkInstance()->setVirtualResolution(width, height);
    }
    app.startDevice();
}

// Shuts the engine down and closes the window; the application object is
// the caller's.
inline void closeWindow(Application& app) {
    HWND window = app.getWindow()->window;
    app.shutdownEngine();
    DestroyWindow(window);
}

// A started engine over the built content, for a benchmark's whole run.
class Engine {
public:
    Engine(int width, int height, bool virtualToWindow) {
        app = new Application;
        openWindow(*app, width, height, virtualToWindow);
        rs = KX::RenderSystem::checkInstance();
    }
    ~Engine() {
        closeWindow(*app);
        delete app;
    }

    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    KXTest::ContentFolderScope content{KXTest::builtContentDirectory()};
    Application* app = nullptr;
    KX::RenderSystem* rs = nullptr;
};

} // namespace Bench
