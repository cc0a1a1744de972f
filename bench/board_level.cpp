// The board of a running level without scenes: one whole board update
// (task queue, line rules, refill, integrator, field, goals) over a settled
// board, the initial random fill of a large board, and loading a level file.
#include "config_manager.h"
#include "file_system.h"
#include "game/core/camera.h"
#include "game/core/game_field.h"
#include "game/core/game_field_level_loader.h"
#include "game/core/game_field_token_manager.h"
#include "game/core/game_field_token_spawner.h"
#include "game/core/match3_game_base.h"
#include "game/shell/game_message_dispatcher.h"
#include "log_system.h"
#include "test_support.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

struct LevelFixture {
    LevelFixture() {
        config.load();
        fs.loadFilesLocationInfo();
        game.init();
    }
    ~LevelFixture() {
        game.shutdown();
    }

    // A full board without lines, every token resting, the whole board in
    // view (the worst case for the per-cell passes).
    void layOut(int width, int height) {
        game.mField->resize(width, height);
        M3::GameFieldTokenManager& tokens = *game.mTokenManager;
        const char* colours[] = {"token_blue", "token_green", "token_orange", "token_purple",
                                 "token_red",  "token_white", "token_yellow"};
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                M3::GameFieldToken* token = tokens.createToken(tokens.findPrototype(colours[(x * 3 + y) % 7]));
                game.mField->placeToken(game.mField->getCell(x, y), token, false);
            }
        }
        game.mSpawner->resetSpawnInfos();
        game.mSpawner->buildEntryMasks();
        M3::Camera& camera = *game.mField->getCamera();
        float side = static_cast<float>(std::max(width, height)) * game.mField->mCellSize.x;
        camera.mCentre = KX::Vector2<float>(static_cast<float>(width) * 52.5f, static_cast<float>(height) * 52.5f);
        camera.mScale = KX::Vector2<float>(700.0f / side, 700.0f / side);
        game.update(0.0f);
    }

    KX::LogSystem log;
    KXTest::ContentFolderScope content{KXTest::builtContentDirectory()};
    KX::FileSystem fs;
    KX::ConfigManager config;
    M3::GameMessageDispatcher bus;
    M3::Match3GameBase game;
};

void BM_BoardUpdate(benchmark::State& state) {
    LevelFixture level;
    level.layOut(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        level.game.update(1.0f / 60.0f);
    }
    state.counters["visible_clusters"] = level.game.mField->getVisibleClusterCount();
    state.SetLabel(std::to_string(state.range(0)) + "x" + std::to_string(state.range(1)));
}
BENCHMARK(BM_BoardUpdate)->Args({9, 9})->Args({89, 90})->Unit(benchmark::kMicrosecond);

// The initial fill of an empty 89x90 board; range(0) = 1 adds two limited
// infos, whose counts must not be taken over the field for every new token.
void BM_InitialFill(benchmark::State& state) {
    LevelFixture level;
    M3::GameFieldTokenSpawner& spawner = *level.game.mSpawner;
    spawner.resetSpawnInfos();
    if (state.range(0)) {
        std::vector<M3::LevelInfo::TokenSpawnInfo> infos = spawner.mSpawnInfos;
        infos.emplace_back("token_red", 500);
        infos.emplace_back("token_blue", 200);
        spawner.setSpawnInfos(infos);
    }
    for (auto _ : state) {
        state.PauseTiming();
        level.game.mField->resize(89, 90);
        state.ResumeTiming();
        spawner.fill(M3::GameFieldTokenSpawner::InitialFill);
    }
    state.SetLabel(state.range(0) ? "89x90, limited infos" : "89x90");
}
BENCHMARK(BM_InitialFill)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_LevelLoad(benchmark::State& state) {
    LevelFixture level;
    for (auto _ : state) {
        benchmark::DoNotOptimize(level.game.mLevelLoader->loadLevel("demo_level_holes_xml"));
    }
    state.SetLabel("9x9 with holes, file read and parsed");
}
BENCHMARK(BM_LevelLoad)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
