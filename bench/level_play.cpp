// A level in play. BM_LevelUpdate: one update of the level controller (its
// flow, the board and every in-level component) over the 12x12 demo level,
// headless. BM_LevelFrame: the whole frame of the game in that level (state
// update, UI, drawing of board, panel and scenes, present) in a hidden
// window at the configured virtual resolution, under whatever GL the display
// gives (Mesa llvmpipe under Xvfb). BM_ScrollingLevelMemory: ten minutes of
// play on a board wider than the screen (level 33, a path, played again each
// time its creature is home), headless, with the camera sweeping it; its
// counters are the anonymous resident memory and the live token components
// after the first minute and after the tenth.
#include "bench_engine.h"
#include "config_manager.h"
#include "file_system.h"
#include "game/app/game_level_add_ons.h"
#include "game/core/game_field.h"
#include "game/core/game_field_token_component.h"
#include "game/level/game_state.h"
#include "game/level/match3_game_extension.h"
#include "game/powerups/booster_system.h"
#include "game/shell/app_state_manager.h"
#include "game/app/game_application.h"
#include "game/shell/game_message_dispatcher.h"
#include "game/shell/tolvaro_profile_system.h"
#include "job_manager.h"
#include "kx_platform.h"
#include "log_system.h"
#include "scrolling_board_play.h"
#include "test_support.h"
#include "timer_manager.h"
#include "ui/ui_manager.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

struct HeadlessLevel {
    HeadlessLevel() {
        config.load();
        fs.loadFilesLocationInfo();
        profiles = new M3::TolvaroProfileSystem;
        M3::setLevelAddOns(M3::gameLevelAddOns());
        game.init();
    }
    ~HeadlessLevel() {
        game.shutdown();
        M3::setLevelAddOns(M3::LevelAddOns());
        delete profiles;
    }

    KXTest::TestClockScope clock;
    KXTest::UserDataScope data;
    KX::LogSystem log;
    KXTest::ContentFolderScope content{KXTest::builtContentDirectory()};
    KX::FileSystem fs;
    KX::ConfigManager config;
    M3::GameMessageDispatcher bus;
    M3::BoosterSystem boosters;
    M3::TolvaroProfileSystem* profiles = nullptr;
    M3::Match3GameExtension game;
};

void BM_LevelUpdate(benchmark::State& state) {
    HeadlessLevel level;
    if (level.game.loadLevel("demo_level_large_xml") != 0) {
        state.SkipWithError("demo_level_large_xml does not load");
        return;
    }
    // Through the start animation and the drop-in, until the board settles.
    for (int i = 0; i < 240; ++i) {
        level.clock.advance(1.0 / 60.0);
        level.game.update(1.0f / 60.0f);
    }
    if (level.game.getFlowState() != M3::Match3GameExtension::Playing) {
        state.SkipWithError("the level is not in play");
        return;
    }
    for (auto _ : state) {
        level.game.update(1.0f / 60.0f);
    }
    state.SetLabel("12x12, playing, settled");
}
BENCHMARK(BM_LevelUpdate)->Unit(benchmark::kMicrosecond);

void BM_LevelFrame(benchmark::State& state) {
    if (!Bench::haveDisplay(state)) {
        return;
    }
    KXTest::TestClockScope clock;
    KXTest::UserDataScope data;
    KXTest::ContentFolderScope content(KXTest::builtContentDirectory());
    auto* game = new GameApplication;
    const KX::ConfigManager::Platform* platform = KX::ConfigManager::checkInstance()->mCurrentPlatform;
    const int width = platform ? platform->width : 1024;
    const int height = platform ? platform->height : 768;
    Bench::openWindow(*game, width, height, false);
    game->setCommandLine("StartGameState");
    game->init();
    KX::JobManager::checkInstance()->stopAll();
    auto* level = static_cast<M3::GameState*>(M3::AppStateManager::checkInstance()->findState("GameState"));
    level->startLevel("demo_level_large_xml");
    auto frame = [&] {
        clock.advance(1.0 / 60.0);
        KX::TimerManager::checkInstance()->update();
        if (KX::UIManager* ui = KX::UIManager::instance()) {
            ui->update();
        }
        game->update();
        game->render();
    };
    for (int i = 0; i < 240; ++i) {
        frame();
    }
    if (!level->getGame() || level->getGame()->getFlowState() != M3::Match3GameExtension::Playing) {
        state.SkipWithError("the level is not in play");
    } else {
        for (auto _ : state) {
            frame();
        }
        state.SetLabel("12x12 level, " + std::to_string(width) + "x" + std::to_string(height));
    }
    KX::JobManager::checkInstance()->stopAll();
    game->release();
    Bench::closeWindow(*game);
    delete game;
}
BENCHMARK(BM_LevelFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The process's anonymous resident memory in kilobytes (heap and mappings
// of its own, not the shared libraries' code).
double anonymousResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("RssAnon:", 0) == 0) {
            return std::atof(line.c_str() + 8);
        }
    }
    return 0.0;
}

void BM_ScrollingLevelMemory(benchmark::State& state) {
    for (auto _ : state) {
        HeadlessLevel level;
        if (level.game.loadLevel("level_1_33_lvl") != 0) {
            state.SkipWithError("level_1_33_lvl does not load");
            return;
        }
        M3::GameField& field = *level.game.mField;
        constexpr int kFramesPerSecond = 60;
        constexpr int kFramesPerMove = 45;
        int moves = 0;
        int plays = 1;
        for (int frame = 0; frame < 10 * 60 * kFramesPerSecond; ++frame) {
            level.clock.advance(1.0 / kFramesPerSecond);
            level.game.update(1.0f / kFramesPerSecond);
            // The creature home, the level is played again, as a player replays it.
            if (level.game.getFlowState() == M3::Match3GameExtension::Finished) {
                if (level.game.loadLevel("level_1_33_lvl") != 0) {
                    state.SkipWithError("level_1_33_lvl does not load again");
                    return;
                }
                ++plays;
            }
            if (frame % kFramesPerMove == 0) {
                // The camera sweeps the board once every 40 moves.
                M3Test::sweepCamera(field, moves);
                if (M3Test::swapOneMove(level.game, moves)) {
                    ++moves;
                }
            }
            if (frame == 60 * kFramesPerSecond - 1) {
                state.counters["rss_anon_kb_1min"] = anonymousResidentKb();
                state.counters["components_1min"] = M3::GameFieldTokenComponent::liveCount();
            }
        }
        state.counters["rss_anon_kb_10min"] = anonymousResidentKb();
        state.counters["components_10min"] = M3::GameFieldTokenComponent::liveCount();
        state.counters["moves"] = moves;
        state.counters["plays"] = plays;
    }
}
BENCHMARK(BM_ScrollingLevelMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
