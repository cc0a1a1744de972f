// The engine's own CPU time for one idle pass and frame choice with no content.
#include "application.h"
#include "file_system.h"
#include "test_support.h"

#include <benchmark/benchmark.h>

namespace {

void BM_IdlePass(benchmark::State& state) {
    KX::contentDirectory = KXTest::builtContentDirectory();
    Application app;
    // Input devices exist as in the game, so the pass samples mouse and keyboard.
    app.startDevice();
    for (auto _ : state) {
        app.idle();
        app.draw();
    }
    app.shutdownEngine();
}
BENCHMARK(BM_IdlePass);

} // namespace

BENCHMARK_MAIN();
