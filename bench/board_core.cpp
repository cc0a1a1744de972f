// The board's hot paths without scenes: the token pool, handle resolution,
// one integrator frame over a settled board, and the visible-cluster pass.
#include "config_manager.h"
#include "file_system.h"
#include "game/core/camera.h"
#include "game/core/game_field.h"
#include "game/core/game_field_token_integrator.h"
#include "game/core/game_field_token_manager.h"
#include "game/core/match3_game_base.h"
#include "game/core/token_pool.h"
#include "log_system.h"
#include "test_support.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// A board over the shipped configuration, every cell holding a resting token.
struct BoardFixture {
    // Configuration and file locations load before game.init, and the board is resized before
    // tokens are placed. The colour index steps by 3 along a row and by 1 down a column, modulo 7,
    // so no two neighbouring cells share a colour: (0,0) is index 0, (1,0) is 3 and (0,1) is 1.
    BoardFixture(int width, int height) {
        config.load();
        fs.loadFilesLocationInfo();
        game.init();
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
        // One update with no elapsed time, so the timed loops start from the state that update
        // leaves.
        game.update(0.0f);
    }
    ~BoardFixture() {
        // The game shuts down here, before its members are destroyed in reverse declaration order.
        game.shutdown();
    }

    // Members are built in this order before the constructor body runs, so the log and content
    // folder exist before the file system, configuration and game.
    KX::LogSystem log;
    KXTest::ContentFolderScope content{KXTest::builtContentDirectory()};
    KX::FileSystem fs;
    KX::ConfigManager config;
    M3::Match3GameBase game;
};

void BM_TokenPoolAllocateFree(benchmark::State& state) {
    std::unique_ptr<M3::TokenPool> pool(new M3::TokenPool());
    // The pool never holds more than one token from this loop, since each one is freed in the same
    // iteration.
    for (auto _ : state) {
        M3::GameFieldToken* token = pool->allocate();
        benchmark::DoNotOptimize(token);
        pool->free(token);
    }
}
BENCHMARK(BM_TokenPoolAllocateFree);

void BM_TokenHandleResolve(benchmark::State& state) {
    std::unique_ptr<M3::TokenPool> pool(new M3::TokenPool());
    M3::TokenHandle handles[64];
    for (int i = 0; i < 64; ++i) {
        handles[i] = pool->allocate()->mHandle;
    }
    // The index is masked with 63, so it cycles through all 64 handles and wraps without overflow
    // trouble: 64 maps back to 0.
    unsigned i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(pool->resolve(handles[i++ & 63]));
    }
}
BENCHMARK(BM_TokenHandleResolve);

void BM_IntegratorUpdate(benchmark::State& state) {
    BoardFixture board(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        board.game.mIntegrator->update(1.0f / 60.0f);
    }
    state.SetLabel(std::to_string(state.range(0)) + "x" + std::to_string(state.range(1)));
}
BENCHMARK(BM_IntegratorUpdate)->Args({9, 9})->Args({89, 90})->Unit(benchmark::kMicrosecond);

void BM_VisibleClustersOf900(benchmark::State& state) {
    BoardFixture board(90, 90);
    M3::GameField& field = *board.game.mField;
    M3::Camera& camera = *field.getCamera();
    // Zoomed out over the whole board, so all 900 clusters are tested and listed.
    camera.mCentre = KX::Vector2<float>(90 * 105 / 2.0f, 90 * 105 / 2.0f);
    camera.mScale = KX::Vector2<float>(0.07f, 0.07f);
    // The centre and scale are written directly, so the transform is rebuilt before the visibility
    // pass reads it.
    camera.updateTransform();
    for (auto _ : state) {
        field.updateVisibleClusters();
    }
    // This check runs after the timed loop, so the timings are taken but then marked as skipped.
    if (field.getVisibleClusterCount() != 900) {
        state.SkipWithError("the camera does not see the whole board");
    }
}
BENCHMARK(BM_VisibleClustersOf900)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
