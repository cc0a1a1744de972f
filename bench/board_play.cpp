// The rule book's hot paths on boards without scenes: the match search
// through one cell, the cascade pass, the search for available moves on a
// board that has none, and the renderer's per-frame CPU work.
#include "config_manager.h"
#include "file_system.h"
#include "game/core/camera.h"
#include "game/core/game_field.h"
#include "game/core/game_field_controller_swap.h"
#include "game/core/game_field_renderer.h"
#include "game/core/game_field_token_manager.h"
#include "game/core/match3_game_base.h"
#include "log_system.h"
#include "test_support.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <string>

namespace {

const char* const kColours[] = {"token_blue", "token_green", "token_orange", "token_purple",
                                "token_red",  "token_white", "token_yellow"};

// A board over the shipped configuration, every cell holding a resting
// token of colour(x, y), the camera zoomed out over the whole board and the
// whole screen playable.
struct PlayFixture {
    PlayFixture(int width, int height, const std::function<int(int, int)>& colour) {
        config.load();
        fs.loadFilesLocationInfo();
        game.init();
        M3::GameField& field = *game.mField;
        field.resize(width, height);
        M3::GameFieldTokenManager& tokens = *game.mTokenManager;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                M3::GameFieldToken* token = tokens.createToken(tokens.findPrototype(kColours[colour(x, y)]));
                field.placeToken(field.getCell(x, y), token, false);
            }
        }
        M3::Camera& camera = *field.getCamera();
        camera.mCentre = KX::Vector2<float>(static_cast<float>(width) * 105.0f / 2.0f,
                                            static_cast<float>(height) * 105.0f / 2.0f);
        const float scale = std::min(700.0f / (static_cast<float>(width) * 105.0f), 700.0f / (static_cast<float>(height) * 105.0f));
        camera.mScale = KX::Vector2<float>(scale, scale);
        camera.mDefaultScale = camera.mScale;
        field.mPlayableArea = M3::PlayableArea{0.0f, 0.0f, 1024.0f, 768.0f};
        game.update(0.0f);
        swap().updateViewArea();
    }
    ~PlayFixture() {
        game.shutdown();
    }
    M3::GameFieldControllerSwap& swap() { return *static_cast<M3::GameFieldControllerSwap*>(game.mSwapController); }

    KX::LogSystem log;
    KXTest::ContentFolderScope content{KXTest::builtContentDirectory()};
    KX::FileSystem fs;
    KX::ConfigManager config;
    M3::Match3GameBase game;
};

// Diagonals of one colour: no line and no move anywhere.
int diagonal(int x, int y) { return (x + y) % 7; }

void BM_FindMatchOneCell(benchmark::State& state) {
    PlayFixture board(9, 9, diagonal);
    M3::MatchGroup group;
    for (auto _ : state) {
        board.swap().findMatch(group, M3::TokenCell{4, 4}, true, false);
        benchmark::DoNotOptimize(group.mCount);
    }
}
BENCHMARK(BM_FindMatchOneCell);

// A line of three through the cell with a crossing line at its left end:
// the search runs the cross-run extension and joins an L of five.
void BM_FindMatchOneCellWithL(benchmark::State& state) {
    PlayFixture board(9, 9, [](int x, int y) {
        if ((y == 4 && x >= 3 && x <= 5) || (x == 3 && y >= 2 && y <= 4)) {
            return 0;
        }
        return 1 + (x + y) % 6;
    });
    M3::MatchGroup group;
    for (auto _ : state) {
        board.swap().findMatch(group, M3::TokenCell{5, 4}, true, false);
        benchmark::DoNotOptimize(group.mCount);
    }
    if (group.mCount != 5) {
        state.SkipWithError("the L was not found");
    }
}
BENCHMARK(BM_FindMatchOneCellWithL);

void BM_CascadePass(benchmark::State& state) {
    PlayFixture board(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), diagonal);
    for (auto _ : state) {
        board.swap().destroyCascadeMatches();
    }
    state.SetLabel(std::to_string(state.range(0)) + "x" + std::to_string(state.range(1)) + ", " +
                   std::to_string(board.game.mField->getVisibleClusterCount()) + " clusters");
}
BENCHMARK(BM_CascadePass)->Args({9, 9})->Args({89, 90})->Unit(benchmark::kMicrosecond);

void BM_MoveSearchWithoutMoves(benchmark::State& state) {
    PlayFixture board(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), diagonal);
    M3::GameFieldControllerSwap& swap = board.swap();
    for (auto _ : state) {
        swap.mAvailableMoves.clear();
        swap.findAvailableMoves(board.game.mField, swap.mAvailableMoves, 0);
    }
    if (swap.mAvailableMoves.mCount != 0) {
        state.SkipWithError("the board has moves");
    }
    state.SetLabel(std::to_string(state.range(0)) + "x" + std::to_string(state.range(1)));
}
BENCHMARK(BM_MoveSearchWithoutMoves)->Args({9, 9})->Args({89, 90})->Unit(benchmark::kMicrosecond);

void BM_RendererUpdate(benchmark::State& state) {
    PlayFixture board(9, 9, diagonal);
    M3::GameFieldRenderer& renderer = *board.game.mRenderer;
    renderer.mIdleEnabled = 1;
    for (auto _ : state) {
        renderer.update(1.0f / 60.0f);
    }
}
BENCHMARK(BM_RendererUpdate)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
