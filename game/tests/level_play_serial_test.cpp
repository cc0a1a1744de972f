// End to end: "StartGameState" opens the start-up demo level in the game's
// own window; real SDL mouse clicks swap tokens until the level is won; the
// result reaches the in-game interface and the crystals reach the saved
// profile. The game must be the active window to run its frames, so this
// test runs alone.
#include "game/core/camera.h"
#include "game/core/game_field.h"
#include "game/core/game_field_token.h"
#include "game/core/level_mode.h"
#include "game/level/game_state.h"
#include "game/level/ingame_interface.h"
#include "game/level/level_stats_ext.h"
#include "game/level/match3_game_extension.h"
#include "game/shell/game_message.h"
#include "game/shell/app_state_manager.h"
#include "game/app/game_application.h"
#include "game/shell/profile.h"
#include "game/shell/tolvaro_profile_system.h"
#include "job_manager.h"
#include "render_system_dx8.h"
#include "texture_dx8.h"
#include "kx_d3d8.h"
#include "kx_platform.h"
#include "system/win32/main_window.h"
#include "played_game_fixture.h"
#include "test_support.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

namespace {

class LevelPlay : public PlayedGame {
protected:
    const char* commandLine() const override { return "StartGameState"; }
};

TEST_F(LevelPlay, TheStartUpDemoLevelIsPlayedToItsEndWithTheMouse) {
    M3::AppStateManager* states = M3::AppStateManager::checkInstance();
    ASSERT_EQ(states->getCurrentState(), game());
    KX::JobManager::checkInstance()->stopAll();
    passes(2);
    ASSERT_TRUE(game()->isLoaded());
    ASSERT_TRUE(mGame->isActive());
    ASSERT_NE(level(), nullptr);
    EXPECT_EQ(level()->getLevelName(), "demo_level_classic_xml");
    ASSERT_NE(level()->mLevelMode, nullptr);
    EXPECT_STREQ(level()->mLevelMode->getName(), "ClassicLevelMode");
    ASSERT_NE(level()->mIngameInterface->mPanel, nullptr);

    M3::Profile* profile = M3::TolvaroProfileSystem::checkInstance()->getCurrentProfile();
    ASSERT_NE(profile, nullptr);
    const int crystalsBefore = profile->mGamePlayParams.mCrystalsCount;

    // The start animation's 2.0 s and the drop-in's 0.5 s.
    int frames = 0;
    for (; level()->getFlowState() != Flow::Playing && frames < 200; ++frames) {
        pass();
    }
    ASSERT_EQ(level()->getFlowState(), Flow::Playing);
    EXPECT_GE(frames, 70);
    EXPECT_LE(frames, 80);

    // The board is drawn: gems over most of its cells, its background around
    // it and the crystal bar at the right edge.
    std::vector<uint32_t> pixels = frame();
    ASSERT_FALSE(pixels.empty());
    const KX::Vector2<float> topLeft = cellOnScreen(0, 0, 0.0f, 0.0f);
    const KX::Vector2<float> bottomRight = cellOnScreen(8, 8, 0.0f, 0.0f);
    int litCells = 0;
    for (int cy = 0; cy < 8; ++cy) {
        for (int cx = 0; cx < 8; ++cx) {
            int lit = 0;
            const int x0 = int(topLeft.x + (bottomRight.x - topLeft.x) * cx / 8.0f);
            const int y0 = int(topLeft.y + (bottomRight.y - topLeft.y) * cy / 8.0f);
            const int side = int((bottomRight.x - topLeft.x) / 8.0f);
            for (int y = y0; y < y0 + side; y += 2) {
                for (int x = x0; x < x0 + side; x += 2) {
                    const uint32_t c = pixels[size_t(y * 1024 + x)];
                    lit += ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF) > 150 ? 1 : 0;
                }
            }
            litCells += lit > 50 ? 1 : 0;
        }
    }
    EXPECT_GE(litCells, 60);
    // Right of the board and its frame, up to the crystal bar, lies the
    // level's ground, not the bare clear colour.
    ASSERT_LT(int(bottomRight.x) + 20, 925);
    for (int y = 300; y < 700; y += 7) {
        for (int x = int(bottomRight.x) + 20; x < 925; x += 7) {
            ASSERT_NE(pixels[size_t(y * 1024 + x)] & 0xFFFFFF, 0u) << x << ", " << y;
        }
    }

    // Crystals count for the profile; at upgrade level 0 they add no points,
    // so the score is the mouse's work alone.
    profile->mGamePlayParams.mEntitiesUpgrades.mEntityScoresPerCrystal = 0;
    auto* stats = static_cast<M3::LevelStatsExt*>(level()->mLevelStats);

    int moves = 0;
    for (int attempt = 0; level()->getFlowState() == Flow::Playing && attempt < 24; ++attempt) {
        for (int i = 0; i < 300 && !settled(); ++i) {
            pass();
        }
        if (level()->getFlowState() != Flow::Playing) {
            break;
        }
        const std::optional<Move> move = findMove();
        if (!move) {
            // The board shuffles itself when no move is left.
            passes(60);
            continue;
        }
        const int scoreBefore = stats->mTotalScore;
        clickCell(move->ax, move->ay);
        clickCell(move->bx, move->by);
        passes(30);
        EXPECT_GT(stats->mTotalScore, scoreBefore) << "move " << moves << " made no match";
        if (moves == 0) {
            // Two crystals gathered on the way, as the crystal tokens report
            // them, besides those the matches gather from the field.
            const int gathered = stats->mCrystalCount;
            stats->addCrystal();
            stats->addCrystal();
            EXPECT_EQ(stats->mCrystalCount, gathered + 2);
        }
        // A goal reached by the last move's cascade ends play before the
        // next clicks count.
        moves = stats->mMoves;
    }
    EXPECT_GE(stats->mTotalScore, 120);
    EXPECT_GE(moves, 1);

    for (int i = 0; i < 600 && level()->getFlowState() != Flow::Finished; ++i) {
        pass();
    }
    ASSERT_EQ(level()->getFlowState(), Flow::Finished);
    // The last cascade may still gather crystals while the level settles:
    // the profile gets every crystal of the level, counted once it is over.
    const int crystals = stats->mCrystalCount;
    EXPECT_GE(crystals, 2);
    EXPECT_TRUE(level()->mLevelWon);
    EXPECT_EQ(level()->mIngameInterface->mResult, M3::LevelWon);
    EXPECT_EQ(level()->mIngameInterface->mWonLevelName, "demo_level_classic_xml");
    EXPECT_EQ(profile->mGamePlayParams.mCrystalsCount, crystalsBefore + crystals);

    // The result drops into the middle of the screen.
    passes(15);
    pixels = frame();
    // A point of the window's body below its score line.
    const uint32_t panel = pixels[size_t(400 * 1024 + 300)];
    EXPECT_GT(panel & 0xFF, (panel >> 16) & 0xFF) << std::hex << panel << ": the panel's blue";
    EXPECT_GT(panel & 0xFF, 40u) << std::hex << panel;

    // Closing the window saves the profile; read it back from the disk.
    DestroyWindow(mGame->getWindow()->window);
    mGame->getWindow()->window = nullptr;
    for (int i = 0; i < 50 && runMainLoopPass(); ++i) {
    }
    M3::TolvaroProfileSystem* profiles = M3::TolvaroProfileSystem::checkInstance();
    profiles->getCurrentProfile()->mGamePlayParams.mCrystalsCount = -1;
    ASSERT_TRUE(profiles->loadProfilesList());
    ASSERT_NE(profiles->getCurrentProfile(), nullptr);
    EXPECT_EQ(profiles->getCurrentProfile()->mGamePlayParams.mCrystalsCount, crystalsBefore + crystals);
}

} // namespace
