// The engine's own CPU time for one idle pass and frame choice with no content.
#include "application.h"
#include "file_system.h"
#include "input_manager.h"
#include "test_support.h"

#include <benchmark/benchmark.h>

namespace {

void BM_IdlePass(benchmark::State& state) {
    KXTest::ContentFolderScope content(KXTest::builtContentDirectory());
    Application app;
    // Input devices exist as in the game, so the pass samples mouse and
    // keyboard; no window or render device is needed for that.
    KX::InputManager::checkInstance()->createDevices();
    for (auto _ : state) {
        app.idle();
        app.draw();
    }
    app.shutdownEngine();
}
BENCHMARK(BM_IdlePass);

} // namespace

BENCHMARK_MAIN();
