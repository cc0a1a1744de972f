// Memory over a long session: the real game in a window of its own plays the
// first 30 levels of the campaign in a row in one process, each opened from
// the map and played to its end by the campaign walk's player (real mouse
// clicks, the test clock), and left back to the map. A game that keeps
// something of every level it played grows from level to level.
//
// Counters (megabytes of the process's anonymous resident memory, RssAnon,
// each taken on the map once the level before is left):
//   map_mb          the map, before the first level
//   level5_mb       after level 5
//   level30_mb      after level 30
//   growth_5_to_30  level30_mb / level5_mb
//   heap5_mb, heap30_mb  of them, the C allocator's chunks in use
// Each level's figures are written to stderr as it ends.
// Needs a display (Xvfb with a window manager: scripts/with-display.sh).
#include "walking_player.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

double anonymousResidentMb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("RssAnon:", 0) == 0) {
            return std::atof(line.c_str() + 8) / 1024.0;
        }
    }
    return 0.0;
}

double heapMb() { return double(KXP::memoryStatistics().heap) / (1024.0 * 1024.0); }

// The campaign walk's player, run by hand outside a test.
class SessionPlayer : public GameTest::WalkingPlayer {
public:
    void TestBody() override {}
    void start() {
        SetUp();
        if (mGame) {
            savedPlayerBefore(GameTest::CampaignLevel{1});
        }
    }
    void finish() { TearDown(); }
    bool running() const { return mGame && !HasFailure(); }
    void play(int number) { walkLevel(GameTest::CampaignLevel{number}); }
};

constexpr int kLevels = 30;
constexpr int kEarlyLevel = 5;

void BM_CampaignMemory(benchmark::State& state) {
    if (!getenv("DISPLAY")) {
        state.SkipWithError("no DISPLAY: run under Xvfb with a window manager");
        return;
    }
    setenv("GLINTMOOR_FATAL", "ok", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    for (auto _ : state) {
        KXTest::ContentFolderScope content(KXTest::builtContentDirectory());
        SessionPlayer player;
        player.start();
        if (!player.running()) {
            player.finish();
            state.SkipWithError("the game does not reach the map");
            return;
        }
        state.counters["map_mb"] = anonymousResidentMb();
        double early = 0.0;
        for (int number = 1; number <= kLevels && player.running(); ++number) {
            player.play(number);
            // Where the memory steps up, level by level.
            fprintf(stderr, "after level %d: anonymous %.1f MB, heap %.1f MB\n", number, anonymousResidentMb(),
                    heapMb());
            if (number == kEarlyLevel) {
                early = anonymousResidentMb();
                state.counters["level5_mb"] = early;
                state.counters["heap5_mb"] = heapMb();
            }
        }
        const bool walked = player.running();
        const double late = anonymousResidentMb();
        state.counters["level30_mb"] = late;
        state.counters["heap30_mb"] = heapMb();
        state.counters["growth_5_to_30"] = early > 0.0 ? late / early : 0.0;
        player.finish();
        if (!walked) {
            state.SkipWithError("the walk stopped before level 30");
            return;
        }
    }
}
BENCHMARK(BM_CampaignMemory)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
