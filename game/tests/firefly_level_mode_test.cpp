// The firefly level: fireflies on tokens, their hops, their deaths with
// their tokens, the spares that replace them, and the mode's configuration.
#include "colour_index_content.h"

#include "game/core/game_field.h"
#include "game/core/game_field_token_component.h"
#include "game/core/game_field_token_component_def.h"
#include "game/core/game_field_token_manager.h"
#include "game/core/level_goal.h"
#include "game/core/level_goals_controller.h"
#include "game/level/firefly.h"
#include "game/level/firefly_level_mode.h"
#include "kx_crt_rand.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

using ColourTest::PlacedToken;

std::string killGoal(int target) { return LevelTest::goalXml("LevelGoalDestroyFireflys", "mTargetNum", target); }

std::string config(const std::string& delay, const std::string& count) {
    return ColourTest::valueConfig({{"FlyingDelay", delay}, {"MaxFirefliesCount", count}, {"MaxChainsCount", "2"}});
}

class FireflyLevel : public ::testing::Test {
protected:
    FireflyLevel()
        : mLevel(BoardTest::FieldConfig(), [](BoardTest::Content& content) {
              content.add("token_prototypes_xml",
                          ColourTest::prototypes({{"Chain", -1, true, ""},
                                                  {"token_bonus_coins", -1, false, ""},
                                                  {"token_bonus_lightning", -1, false, ""}},
                                                 {{"token_bonus_coins"}, {"token_red", "Chain"},
                                                  {"token_blue", "token_bonus_lightning"}}));
          }) {}

    M3::FireflyLevelMode& mode() { return *mLevel.mGame->mFireflyMode; }
    M3::GameField& field() { return *mLevel.mGame->mField; }

    void setConfig(const std::string& xml) { mLevel.mContent.add(M3::FireflyLevelMode::kConfigName, xml); }
    int load(int width, int height, const std::vector<PlacedToken>& cells = {}, int goal = 3) {
        return mLevel.load("firefly_level_xml",
                           ColourTest::levelXml("FireflyLevelMode", width, height, cells, killGoal(goal)));
    }
    std::vector<M3::Firefly*> seated() {
        std::vector<M3::Firefly*> out;
        for (M3::Firefly* firefly : mode().mFireflies) {
            if (firefly->hasTarget()) {
                out.push_back(firefly);
            }
        }
        return out;
    }
    M3::ILevelGoal* goal() { return mLevel.mGame->mGoals->getGoals().front(); }
    // The board's own matches may kill fireflies too: tests pick one that lives.
    M3::Firefly* aliveOne() {
        for (M3::Firefly* firefly : seated()) {
            if (firefly->getCurrent() == M3::Firefly::Alive && firefly->targetToken()) {
                return firefly;
            }
        }
        return nullptr;
    }
    // The board announces the token's destruction; the token itself stays,
    // so no refill and no further matches follow.
    void announceDestroy(M3::GameFieldToken* token) {
        M3::GameMessage message;
        message.mType = M3::TokenDestroyStarted;
        message.mParam0 = M3::GameMessage::fromPointer(token);
        mLevel.mBus.dispatch(message);
    }

    LevelTest::Level mLevel;
};

bool refused(const M3::GameFieldToken* token) {
    for (int i = 0; i < token->mComponentCount; ++i) {
        const std::string& name = token->mComponents[i]->mDef->mName;
        if (name == "Chain" || name.rfind("token_bonus_", 0) == 0) {
            return true;
        }
    }
    return false;
}

TEST_F(FireflyLevel, StartSeatsTheConfiguredNumberOnDistinctTokensWithoutBonusOrChain) {
    setConfig(config("100", "3"));
    // Of the 4 by 4 board only the last row holds plain tokens.
    std::vector<PlacedToken> cells;
    const char* const blocked[] = {"token_bonus_coins", "token_red#Chain", "token_blue#token_bonus_lightning"};
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            cells.push_back({x, y, blocked[(x + y) % 3]});
        }
    }
    for (int round = 0; round < 5; ++round) {
        ASSERT_EQ(load(4, 4, cells), 0);
        EXPECT_EQ(mLevel.mGame->mLevelMode, static_cast<M3::ILevelMode*>(&mode()));
        EXPECT_EQ(mode().mFireflies.size(), 6u);
        std::set<M3::TokenHandle> targets;
        for (M3::Firefly* firefly : seated()) {
            M3::GameFieldToken* token = firefly->targetToken();
            ASSERT_NE(token, nullptr);
            EXPECT_FALSE(refused(token));
            EXPECT_EQ(token->mCell.y, 3);
            targets.insert(firefly->mTarget);
        }
        EXPECT_EQ(targets.size(), 3u);
        EXPECT_EQ(mode().mDestroyedCount, 0);
        EXPECT_EQ(mode().mMaxChainsCount, 2);
    }
    // Only two free tokens: the third firefly finds none and waits.
    cells.push_back({0, 3, "token_bonus_coins"});
    cells.push_back({1, 3, "token_bonus_coins"});
    ASSERT_EQ(load(4, 4, cells), 0);
    EXPECT_EQ(seated().size(), 2u);
}

TEST_F(FireflyLevel, AFireflyRidesItsTokenAndHopsToAnotherAfterItsDelay) {
    // The board and the firefly's choices come from the C runtime's
    // generator: the same sequence whatever ran before in this process.
    KX::crtSrand(7);
    setConfig(config("3", "2"));
    // No line of three, so no cascade takes the rider's token while the board
    // settles, and a move in every row (the third token swapped with the
    // fourth), so the board is not shuffled under it.
    const std::vector<std::string>& colours = ColourTest::plainNames();
    std::vector<PlacedToken> cells;
    for (int y = 0; y < 6; ++y) {
        const int offsets[] = {0, 0, 1, 0, 2, 3};
        for (int x = 0; x < 6; ++x) {
            cells.push_back({x, y, colours[(2 * y + offsets[x]) % colours.size()]});
        }
    }
    ASSERT_EQ(load(6, 6, cells), 0);
    M3::Firefly* firefly = aliveOne();
    ASSERT_NE(firefly, nullptr);
    const M3::TokenHandle first = firefly->mTarget;
    // Tokens drop in at the start: the firefly moves with its token.
    for (int frame = 0; frame < 20; ++frame) {
        mLevel.run(1.0f / 60.0f);
        ASSERT_EQ(firefly->mTarget, first);
        EXPECT_EQ(firefly->mPosition, firefly->targetToken()->mPosition);
    }
    // The board has settled when the delay is over.
    mLevel.run(2.6f);
    EXPECT_EQ(firefly->mMoving, 0);
    mLevel.run(0.1f);
    ASSERT_EQ(firefly->mMoving, 1);
    EXPECT_NE(firefly->mTarget, first);
    EXPECT_GT(firefly->mScale, 1.0f);
    // A hop takes 0.7 s, and the firefly is back at its normal size.
    mLevel.run(0.72f);
    EXPECT_EQ(firefly->mMoving, 0);
    EXPECT_EQ(firefly->mPosition, firefly->targetToken()->mPosition);
    EXPECT_FLOAT_EQ(firefly->mScale, 1.0f);
}

TEST_F(FireflyLevel, TheSwellingOfAHopStaysBoundedWhenItsTokenFallsFarAway) {
    setConfig(config("100", "1"));
    ASSERT_EQ(load(5, 5), 0);
    mLevel.run(1.0f);
    M3::Firefly* firefly = aliveOne();
    ASSERT_NE(firefly, nullptr);
    const KX::Vector2<float> token = firefly->targetToken()->mPosition;
    // A short hop whose token has since fallen far below where it started.
    const float gaps[] = {0.0f, 0.5f, 20.0f};
    for (float gap : gaps) {
        SCOPED_TRACE(gap);
        firefly->mMoving = 1;
        firefly->mHopStart = token - KX::Vector2<float>(0.0f, gap);
        firefly->mPosition = token - KX::Vector2<float>(0.0f, 600.0f);
        firefly->mScenePosition = firefly->mPosition;
        firefly->mSpeed = 60.0f;
        mLevel.run(1.0f / 60.0f);
        ASSERT_EQ(firefly->mMoving, 1);
        ASSERT_TRUE(std::isfinite(firefly->mScale));
        EXPECT_GE(firefly->mScale, 0.75f);
        EXPECT_LE(firefly->mScale, 1.25f);
        EXPECT_TRUE(std::isfinite(firefly->mPosition.y));
    }
}

TEST_F(FireflyLevel, DestroyingItsTokenKillsItOnceAndASpareTakesItsPlace) {
    setConfig(config("100", "3"));
    ASSERT_EQ(load(6, 6, {}, 1), 0);
    mLevel.run(0.5f);
    M3::Firefly* victim = aliveOne();
    ASSERT_NE(victim, nullptr);
    M3::GameFieldToken* token = victim->targetToken();
    const int killed = mode().mDestroyedCount;
    EXPECT_EQ(goal()->getStatus(), killed >= 1 ? M3::GoalReached : M3::GoalRunning);
    mLevel.mLog.clear();
    field().destroyToken(token, M3::DestroyByMove, false, -1.0f);
    EXPECT_EQ(mode().mDestroyedCount, killed + 1);
    ASSERT_EQ(mLevel.mLog.count(M3::FireflyDestroyed), 1);
    for (const M3::GameMessage& message : mLevel.mLog.mMessages) {
        if (message.mType == M3::FireflyDestroyed) {
            EXPECT_EQ(message.mParam0, M3::GameMessage::fromPointer(token));
            EXPECT_EQ(message.mSender, nullptr);
        }
    }
    EXPECT_EQ(victim->getCurrent(), M3::Firefly::Dying);
    EXPECT_EQ(goal()->getStatus(), M3::GoalReached);
    // The same token announced again kills nobody: its firefly is dying.
    announceDestroy(token);
    EXPECT_EQ(mode().mDestroyedCount, killed + 1);
}

TEST_F(FireflyLevel, ADeadFireflyIsReplacedByASpareAndWaitsAsOneItself) {
    setConfig(config("100", "3"));
    ASSERT_EQ(load(6, 6), 0);
    mLevel.run(0.5f);
    M3::Firefly* victim = aliveOne();
    ASSERT_NE(victim, nullptr);
    announceDestroy(victim->targetToken());
    ASSERT_EQ(victim->getCurrent(), M3::Firefly::Dying);
    // Still shown while it dies.
    mLevel.run(0.9f);
    EXPECT_EQ(victim->getCurrent(), M3::Firefly::Dying);
    EXPECT_TRUE(victim->hasTarget());
    mLevel.run(0.2f);
    // Dead: parked without a token and alive again as a spare, while a
    // spare flew in to keep three on the board.
    EXPECT_FALSE(victim->hasTarget());
    EXPECT_EQ(victim->mPosition, M3::Firefly::parkingPosition());
    EXPECT_EQ(victim->getCurrent(), M3::Firefly::Alive);
    EXPECT_EQ(seated().size(), 3u);
    int fromSpares = 0;
    for (size_t i = 3; i < mode().mFireflies.size(); ++i) {
        fromSpares += mode().mFireflies[i]->hasTarget() ? 1 : 0;
    }
    EXPECT_GE(fromSpares, 1);
}

TEST_F(FireflyLevel, WhilePausedFirefliesStandButAKillStillCounts) {
    setConfig(config("0.5", "2"));
    ASSERT_EQ(load(6, 6), 0);
    mLevel.run(0.2f);
    std::vector<M3::TokenHandle> before;
    for (M3::Firefly* firefly : mode().mFireflies) {
        before.push_back(firefly->mTarget);
    }
    mode().mPaused = 1;
    mLevel.run(3.0f);
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(mode().mFireflies[i]->mTarget, before[i]);
        EXPECT_EQ(mode().mFireflies[i]->mMoving, 0);
    }
    M3::Firefly* victim = aliveOne();
    ASSERT_NE(victim, nullptr);
    const int killed = mode().mDestroyedCount;
    announceDestroy(victim->targetToken());
    EXPECT_EQ(mode().mDestroyedCount, killed + 1);
    mLevel.run(2.0f);
    EXPECT_EQ(victim->getCurrent(), M3::Firefly::Dying);
    mode().mPaused = 0;
    mLevel.run(0.9f);
    EXPECT_EQ(victim->getCurrent(), M3::Firefly::Dying);
    mLevel.run(0.2f);
    EXPECT_EQ(victim->getCurrent(), M3::Firefly::Alive);
}

TEST_F(FireflyLevel, AFireflyWhoseTokenLeavesSilentlyMovesOnWithoutDying) {
    setConfig(config("100", "1"));
    ASSERT_EQ(load(5, 5), 0);
    mLevel.run(0.5f);
    M3::Firefly* firefly = aliveOne();
    ASSERT_NE(firefly, nullptr);
    const M3::TokenHandle first = firefly->mTarget;
    field().removeToken(firefly->targetToken(), M3::DestroySilent);
    mLevel.run(1.0f / 60.0f);
    EXPECT_EQ(firefly->getCurrent(), M3::Firefly::Alive);
    EXPECT_NE(firefly->mTarget, first);
    EXPECT_NE(firefly->targetToken(), nullptr);
    EXPECT_EQ(mode().mDestroyedCount, 0);
}

TEST_F(FireflyLevel, ConfigurationErrorsKeepOrDefaultTheValues) {
    // No resource: the built-in values, and a line in the log.
    ASSERT_EQ(load(6, 6), 0);
    EXPECT_EQ(seated().size(), 4u);
    EXPECT_EQ(mode().mFireflies.size(), 8u);
    EXPECT_FLOAT_EQ(mode().mFlyingDelay, 15.0f);
    EXPECT_TRUE(mLevel.mLogCapture.contains(
        "WARNING: level mode configuration 'firefly_level_mode_config_xml' not found"));

    setConfig(config("7.5", "2"));
    ASSERT_EQ(load(6, 6), 0);
    EXPECT_EQ(seated().size(), 2u);
    EXPECT_FLOAT_EQ(seated().front()->mDelay, 7.5f);

    // A file that does not parse keeps the last level's values.
    setConfig("<root><FlyingDelay value=\"1\"/><MaxFirefliesCount value=");
    ASSERT_EQ(load(6, 6), 0);
    EXPECT_EQ(seated().size(), 2u);
    EXPECT_FLOAT_EQ(mode().mFlyingDelay, 7.5f);
    EXPECT_TRUE(ColourTest::logHasPrefix(mLevel.mLogCapture,
                                         "ERROR: level mode configuration 'firefly_level_mode_config_xml' does not parse"));

    // A file without the count spawns none.
    setConfig(ColourTest::valueConfig({{"FlyingDelay", "3"}}));
    ASSERT_EQ(load(6, 6), 0);
    EXPECT_TRUE(mode().mFireflies.empty());
    mLevel.run(0.5f);

    // An absurd count is clamped.
    setConfig(config("3", "100000"));
    ASSERT_EQ(load(4, 4), 0);
    EXPECT_EQ(mode().mFireflies.size(), 200u);
    EXPECT_EQ(seated().size(), 16u);
    EXPECT_TRUE(mLevel.mLogCapture.contains(
        "WARNING: firefly_level_mode_config_xml: MaxFirefliesCount 100000 is more than 100; 100 are used"));
}

TEST_F(FireflyLevel, TheGoalIsLinkedOnlyToTheLevelThatStartsTheMode) {
    setConfig(config("100", "2"));
    // A kill goal in a level of another mode has no count to read.
    ASSERT_EQ(mLevel.load("classic_xml",
                          ColourTest::levelXml("ClassicLevelMode", 5, 5, {}, killGoal(0))),
              0);
    auto* unlinked = dynamic_cast<M3::LevelGoalDestroyFireFly*>(goal());
    ASSERT_NE(unlinked, nullptr);
    EXPECT_EQ(unlinked->mDestroyedCount, nullptr);
    EXPECT_EQ(unlinked->getStatus(), M3::GoalRunning);
    ASSERT_EQ(load(5, 5, {}, 0), 0);
    auto* linked = dynamic_cast<M3::LevelGoalDestroyFireFly*>(goal());
    ASSERT_NE(linked, nullptr);
    EXPECT_EQ(linked->mDestroyedCount, &mode().mDestroyedCount);
    EXPECT_EQ(linked->getStatus(), M3::GoalReached);
}

} // namespace
