#include "board_test_support.h"
#include "scrolling_board_play.h"
#include "shipped_ui_scope.h"

#include "config_manager.h"
#include "file_system.h"
#include "game/core/camera.h"
#include "game/core/game_elements_manager.h"
#include "game/core/game_field.h"
#include "game/core/game_field_controller_swap.h"
#include "game/core/game_field_level_loader.h"
#include "game/core/game_field_token_component.h"
#include "game/core/game_field_token_component_def.h"
#include "game/core/game_field_token_manager.h"
#include "game/core/game_field_token_spawner.h"
#include "game/core/level_goal.h"
#include "game/core/level_goals_controller.h"
#include "game/core/level_stats.h"
#include "game/core/match3_game_base.h"
#include "game/shell/game_message_dispatcher.h"
#include "game/shell/unlock_elements_manager.h"
#include "kx_crt_rand.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

// The board configuration that ships in the content folder.
TEST(BoardContent, ShippedConfigurationBuildsTheBoard) {
    BoardTest::ShippedContentFiles content;
    content.logs.clear();
    testing::internal::CaptureStdout();
    M3::Match3GameBase game;
    game.init();
    std::string missing = testing::internal::GetCapturedStdout();
    EXPECT_EQ(missing, "") << "every member is written out";
    // Every definition names a registered kind, and the kinds' and the
    // renderer's configuration resources ship.
    EXPECT_TRUE(content.logs.lines().empty()) << content.logs.lines().front();

    M3::GameField& field = *game.mField;
    EXPECT_EQ(field.mCellSize, KX::Vector2<float>(105, 105));
    EXPECT_EQ(field.getCamera()->mScale, KX::Vector2<float>(0.68f, 0.68f));
    EXPECT_FLOAT_EQ(field.mTokenDestroyTaskDelay, 0.3f);

    // Groups are the colour indices; each colour has a bottle of its group
    // that never spawns by itself.
    const char* colours[] = {"blue", "green", "orange", "red", "yellow", "purple", "white"};
    M3::GameFieldTokenManager& tokens = *game.mTokenManager;
    ASSERT_EQ(tokens.getPrototypes().size(), 14u);
    for (int i = 0; i < 7; ++i) {
        for (const std::string& name :
             {"token_" + std::string(colours[i]), "token_bottle_" + std::string(colours[i])}) {
            const M3::TokenPrototype* prototype = tokens.findPrototype(name.c_str());
            ASSERT_NE(prototype, nullptr) << name;
            ASSERT_EQ(prototype->mLayerCount, 1);
            const M3::GameFieldTokenComponentDef* def = prototype->mLayers[0]->mDef;
            EXPECT_EQ(def->mGroup, i + 1);
            EXPECT_TRUE(def->mCanInteractWithGroup);
            EXPECT_EQ(def->mSpawnChance != 0, name.find("bottle") == std::string::npos) << name;
            EXPECT_EQ(def->mScene, name + "_xml");
            EXPECT_TRUE(content.fs.isRegistered("default", def->mScene)) << "its scene ships too";
        }
    }
    EXPECT_GE(game.mElementsManager->getDefs().size(), 1u);
    for (const M3::GameElementDef& def : game.mElementsManager->getDefs()) {
        EXPECT_FALSE(def.mName.empty());
        EXPECT_FALSE(def.mType.empty());
    }

    // The shipped camera shows a 9x9 board whole.
    field.resize(9, 9);
    game.update(0.0f);
    EXPECT_EQ(field.getVisibleClusterCount(), 9);
}

// The shipped demo levels load into full boards with their goals; the level
// with holes fills and refills under every gravity direction.
// A board wider than the screen, played for many moves while the camera
// sweeps it, so that clusters come into view and go out again and every
// refill lends components and scenes: once the board is gone, so is each
// component it made.
TEST(BoardContent, AScrollingBoardPlayedLongLeavesNoComponentBehind) {
    BoardTest::ShippedContentFiles content;
    KXTest::TestClockScope clock;
    M3::GameMessageDispatcher bus;
    KX::crtSrand(5);
    const int before = M3::GameFieldTokenComponent::liveCount();
    {
        M3::Match3GameBase game;
        game.init();
        ASSERT_EQ(game.mLevelLoader->loadLevel("level_1_33_lvl"), 0);
        M3::GameField& field = *game.mField;
        ASSERT_GT(field.getWidth() * field.mCellSize.x * field.getCamera()->mScale.x, 1024.0f) << "the board scrolls";
        const auto step = [&] {
            clock.advance(1.0 / 30.0);
            game.update(1.0f / 30.0f);
        };
        int moves = 0;
        int components = 0;
        for (int turn = 0; turn < 400; ++turn) {
            M3Test::sweepCamera(field, turn);
            for (int frame = 0; frame < 12; ++frame) {
                step();
            }
            if (M3Test::swapOneMove(game, turn)) {
                ++moves;
            }
            if (turn == 200) {
                components = M3::GameFieldTokenComponent::liveCount();
            }
        }
        EXPECT_GT(moves, 200);
        EXPECT_GT(game.mLevelStats->mTotalScore, 1000) << "the moves matched and the board refilled";
        // A long game holds as many components at its end as halfway: the
        // caches recycle them rather than making more for every refill.
        EXPECT_LE(M3::GameFieldTokenComponent::liveCount(), components + 64);
    }
    EXPECT_EQ(M3::GameFieldTokenComponent::liveCount(), before);
}

class ShippedLevels : public testing::Test {
protected:
    ShippedLevels() : folder(KXTest::builtContentDirectory()) {
        config.load();
        fs.loadFilesLocationInfo();
        game.init();
        KX::crtSrand(11);
    }

    int emptyPlayableCells() {
        int empty = 0;
        for (int y = 0; y < game.mField->getHeight(); ++y) {
            for (int x = 0; x < game.mField->getWidth(); ++x) {
                const M3::GameFieldCell* cell = game.mField->getCell(x, y);
                empty += cell->mType != M3::CellHole && !cell->mToken ? 1 : 0;
            }
        }
        return empty;
    }
    // A frame on the test clock: the spawner seeds from it on every fill.
    void step() {
        clock.advance(1.0 / 60.0);
        game.update(1.0f / 60.0f);
    }
    // The first line of three or more among the resting tokens, or "".
    std::string standingLine() {
        auto* rules = static_cast<M3::GameFieldControllerSwap*>(game.mSwapController);
        for (int y = 0; y < game.mField->getHeight(); ++y) {
            for (int x = 0; x < game.mField->getWidth(); ++x) {
                M3::MatchGroup group;
                rules->findMatch(group, M3::TokenCell{x, y}, true, false);
                if (group.mMatched) {
                    return std::to_string(x) + "," + std::to_string(y);
                }
            }
        }
        return "";
    }
    // Until the board has rested for half a second: a line that has just
    // landed goes on the next frame.
    void runUntilQuiet() {
        int quiet = 0;
        for (int frame = 0; frame < 6000 && quiet < 30; ++frame) {
            step();
            quiet = settled() && emptyPlayableCells() == 0 ? quiet + 1 : 0;
        }
    }
    bool settled() {
        M3::TokenCountResult result;
        result.board = &game;
        game.mField->countTokens(result);
        return result.tokens > 0 && result.resting == result.tokens && result.canFall == 0;
    }

    KXTest::LogCapture log;
    KXTest::TestClockScope clock;
    BoardTest::ContentFolderScope folder;
    KX::FileSystem fs;
    KX::ConfigManager config;
    M3::GameMessageDispatcher bus;
    M3::Match3GameBase game;
};

TEST_F(ShippedLevels, EveryDemoLevelLoadsWithItsGoals) {
    struct Case {
        const char* name;
        int width;
        int height;
        std::vector<std::string> goals;
    };
    const Case cases[] = {
        {"demo_level_score_xml", 8, 8, {"LevelGoalScoreNPoints"}},
        {"demo_level_holes_xml", 9, 9, {"LevelGoalScoreNPoints"}},
        {"demo_level_moves_xml", 9, 9, {"LevelGoalScoreNPoints", "LevelGoalFinishInNMoves"}},
        {"demo_level_elements_xml",
         8,
         8,
         {"LevelGoalDestroyGameElementsByName", "LevelGoalDestroyGameElementsByType", "LevelGoalDestroyTokens"}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(fs.isRegistered("default", c.name)) << c.name;
        testing::internal::CaptureStdout();
        ASSERT_EQ(game.mLevelLoader->loadLevel(c.name), 0) << c.name;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.name << ": every key is written out";
        EXPECT_EQ(game.mField->getWidth(), c.width);
        EXPECT_EQ(game.mField->getHeight(), c.height);
        EXPECT_EQ(emptyPlayableCells(), 0) << c.name;
        std::vector<std::string> goals;
        for (const M3::ILevelGoal* goal : game.mGoals->getGoals()) {
            goals.push_back(goal->getTypeName());
        }
        EXPECT_EQ(goals, c.goals) << c.name;
    }
    const M3::LevelGoalFinishInNMoves* moves = nullptr;
    ASSERT_EQ(game.mLevelLoader->loadLevel("demo_level_moves_xml"), 0);
    moves = static_cast<const M3::LevelGoalFinishInNMoves*>(game.mGoals->getGoals()[1]);
    EXPECT_EQ(moves->mTarget, 15);
    EXPECT_EQ(game.mGoals->getStatus(), M3::GoalRunning);
}

// A campaign level's key asks for no fewer points than its score goal wins
// with; which levels have a key the map's content test checks.
TEST_F(ShippedLevels, NoCampaignKeyAsksForFewerPointsThanTheLevelWinsWith) {
    for (int number = 1; number <= 70; ++number) {
        const std::string name = "level_1_" + std::to_string(number) + "_lvl";
        SCOPED_TRACE(name);
        testing::internal::CaptureStdout();
        ASSERT_EQ(game.mLevelLoader->loadLevel(name.c_str()), 0);
        testing::internal::GetCapturedStdout();
        const M3::LevelInfo& info = game.mLevelLoader->mLevelInfo;
        if (info.mAdditionalGoalPoints <= 0) {
            continue;
        }
        for (const M3::ILevelGoal* goal : game.mGoals->getGoals()) {
            if (const auto* score = dynamic_cast<const M3::LevelGoalScoreNPoints*>(goal)) {
                EXPECT_GE(info.mAdditionalGoalPoints, score->mTarget) << "a key below the points that win";
            }
        }
    }
}

// The dynamite booster puts the dynamite bonus on gems, which a profile has
// only once level 10 has raised it: the booster opens no earlier, or the
// player could buy one that changes nothing on the board.
TEST_F(ShippedLevels, TheDynamiteBoosterOpensWithTheDynamiteItPlaces) {
    M3::UnlockElementsManager unlocks;
    unlocks.loadConfig();
    ASSERT_FALSE(unlocks.mUnlocks.empty());
    int boosterLevel = 0;
    for (const auto& [levelName, unlock] : unlocks.mUnlocks) {
        if (unlock == "BombBooster") {
            boosterLevel = std::stoi(levelName.substr(std::string("level_1_").size()));
        }
    }
    EXPECT_GE(boosterLevel, 10) << "dynamite comes with level 10";
}

TEST_F(ShippedLevels, HolesFillAndRefillUnderEveryGravity) {
    for (int gravity = 0; gravity < 4; ++gravity) {
        game.mField->mGravityDirection = gravity;
        ASSERT_EQ(game.mLevelLoader->loadLevel("demo_level_holes_xml"), 0);
        EXPECT_EQ(emptyPlayableCells(), 0);
        runUntilQuiet();
        ASSERT_TRUE(settled()) << "gravity " << gravity;
        EXPECT_EQ(emptyPlayableCells(), 0);
        EXPECT_EQ(standingLine(), "") << "the fill's lines went as cascades, gravity " << gravity;

        // Take out a line across the middle, beside the holes: the tokens
        // above fall, the entry cells refill, and the board is full again.
        for (int i = 0; i < 9; ++i) {
            int x = gravity < 2 ? i : 2;
            int y = gravity < 2 ? 2 : i;
            M3::GameFieldCell* cell = game.mField->getCell(x, y);
            if (cell->mToken) {
                game.mField->destroyToken(cell->mToken, M3::DestroyAutomatic, true, -1.0f);
            }
        }
        EXPECT_GT(emptyPlayableCells(), 0);
        runUntilQuiet();
        EXPECT_EQ(emptyPlayableCells(), 0) << "gravity " << gravity;
        EXPECT_TRUE(settled()) << "gravity " << gravity;
        EXPECT_EQ(standingLine(), "");
        for (int y = 0; y < 9; ++y) {
            for (int x = 0; x < 9; ++x) {
                const M3::GameFieldToken* token = game.mField->getCell(x, y)->mToken;
                if (token) {
                    EXPECT_EQ(token->mPosition, game.mField->cellToWorld(x, y)) << x << "," << y;
                }
            }
        }
    }
}

} // namespace
