// A level in play. BM_LevelUpdate: one update of the level controller (its
// flow, the board and every in-level component) over the 12x12 demo level,
// headless. BM_LevelFrame: the whole frame of the game in that level (state
// update, UI, drawing of board, panel and scenes, present) in a hidden
// window at the configured virtual resolution, under whatever GL the display
// gives (Mesa llvmpipe under Xvfb).
#include "bench_engine.h"
#include "config_manager.h"
#include "file_system.h"
#include "game/app/game_level_add_ons.h"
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
#include "test_support.h"
#include "timer_manager.h"
#include "ui/ui_manager.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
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
        game.shutdownLevel();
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

} // namespace

BENCHMARK_MAIN();
