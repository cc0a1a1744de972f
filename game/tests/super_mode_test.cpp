// Super mode: the bar charged by destroyed tokens, its start and end, the
// double super mode, the shake of matches while it runs, and the bar's strip.
#include "level_test_support.h"

#include "game/core/game_field.h"
#include "game/core/game_task_queue.h"
#include "game/core/level_stats.h"
#include "game/core/match_group.h"
#include "game/level/super_mode_bar.h"
#include "game/level/super_mode_controller.h"
#include "game/powerups/booster_fx.h"
#include "object_factory.h"
#include "particles/particle_system.h"
#include "render_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <numeric>

namespace {

using M3::SuperModeController;

// These are the weights a destroyed token spreads over the eight segments of its column. They add
// up to 8.0, so one token charges its column by 8.0 × 0.1875 = 1.5 in all.
constexpr float kKernel[8] = {0.7f, 0.8f, 0.5f, 1.8f, 1.0f, 1.5f, 0.9f, 0.8f};

class SuperModeTest : public testing::Test {
protected:
    // Loads a 5 × 5 classic level whose goal of 100000000 points is out of reach, so the level
    // never ends during a test, and clears the log so each test counts only its own messages.
    SuperModeTest() {
        EXPECT_EQ(level.load("super_xml", LevelTest::levelXml("ClassicLevelMode", 5, 5,
                                                              LevelTest::goalXml("LevelGoalScoreNPoints",
                                                                                 "mTargetPoints", 100000000))),
                  0);
        level.mLog.clear();
    }

    SuperModeController& superMode() { return *level.mGame->mSuperModeController; }
    // Builds a token with only its column set, which is all the charge checks here depend on.
    M3::GameFieldToken tokenInColumn(int x) {
        M3::GameFieldToken token;
        token.mCell.x = x;
        return token;
    }
    // Sums the charge of all segments; since each segment holds at most 1.0, a full bar totals 64.
    float total() const {
        const SuperModeController& s = *level.mGame->mSuperModeController;
        return std::accumulate(std::begin(s.mCharge), std::end(s.mCharge), 0.0f);
    }
    void setUpgrade(int value) { level.upgrades().mEntitySuperMode = value; }

    LevelTest::Level level;
};

TEST_F(SuperModeTest, ADestroyedTokenChargesTheEightSegmentsOfItsColumn) {
    for (int column : {0, 3, 7}) {
        SCOPED_TRACE(column);
        // LevelStarted empties the bar before each column, so every column's charge is checked on
        // its own.
        level.send(M3::LevelStarted);
        const M3::GameFieldToken token = tokenInColumn(column);
        superMode().addCharge(&token);
        for (int i = 0; i < SuperModeController::kSegments; ++i) {
            // Column c covers segments 8c to 8c + 7. For column 3, segment 27 gets kKernel[3] ×
            // 0.1875 = 0.3375, while segment 20 gets nothing.
            const int k = i - column * 8;
            EXPECT_FLOAT_EQ(superMode().mCharge[i], k >= 0 && k < 8 ? kKernel[k] * 0.375f * 0.5f : 0.0f) << i;
        }
    }
    level.send(M3::LevelStarted);
    for (int column : {8, 9, 40}) {
        const M3::GameFieldToken token = tokenInColumn(column);
        superMode().addCharge(&token);
    }
    EXPECT_EQ(total(), 0.0f) << "columns past the eighth add nothing";

    // Through the bus, as the board reports a token whose destruction starts.
    M3::GameFieldToken* real = level.field().getCell(2, 1)->mToken;
    ASSERT_NE(real, nullptr);
    M3::GameMessage message;
    message.mType = M3::TokenDestroyStarted;
    message.mParam0 = M3::GameMessage::fromPointer(real);
    superMode().onGameMessage(message);
    EXPECT_FLOAT_EQ(superMode().mCharge[16 + 3], 1.8f * 0.1875f);
}

TEST_F(SuperModeTest, ChargeDecaysDriftsTowardTheStartAndSpillsWithoutEverPassingOne) {
    superMode().mCharge[10] = 0.5f;
    // Ten milliseconds take 0.001 off the 0.5. A tenth of the remaining 0.499 then moves down to
    // segment 9, and nothing moves up to segment 11.
    superMode().update(0.01f);
    // Decay first, then a tenth of what is left drifts one segment down.
    EXPECT_NEAR(superMode().mCharge[10], 0.499f * 0.9f, 1e-6f);
    EXPECT_NEAR(superMode().mCharge[9], 0.499f * 0.1f, 1e-6f);
    EXPECT_EQ(superMode().mCharge[11], 0.0f);

    // Poured faster than it spills: the surplus fills the following segments.
    level.send(M3::LevelStarted);
    // Eight segments of 3.0 hold 24 in all. Spilling keeps that total and fills segments 0 to 23
    // to the 1.0 limit, which falls short of a full bar, so super mode does not start.
    for (int i = 0; i < 8; ++i) {
        superMode().mCharge[i] = 3.0f;
    }
    superMode().update(0.0f);
    for (int i = 0; i < SuperModeController::kSegments; ++i) {
        EXPECT_FLOAT_EQ(superMode().mCharge[i], i < 24 ? 1.0f : 0.0f) << i;
    }
    EXPECT_EQ(superMode().mState, SuperModeController::Charging);

    // Surplus beyond either end is lost.
    level.send(M3::LevelStarted);
    // 70 units are poured in at the two ends, and whatever cannot fit within 64 segments at 1.0
    // each is discarded.
    superMode().mCharge[63] = 40.0f;
    superMode().mCharge[0] = 30.0f;
    superMode().update(0.0f);
    for (float charge : superMode().mCharge) {
        EXPECT_LE(charge, 1.0f);
    }
    EXPECT_LE(total(), 64.0f);
}

TEST_F(SuperModeTest, AFullBarStartsSuperModeForTheUpgradesDuration) {
    setUpgrade(3);
    // Twelve rounds of 1.5 per column pour 144 into a bar that holds 64.
    for (int round = 0; round < 12; ++round) {
        for (int column = 0; column < 8; ++column) {
            const M3::GameFieldToken token = tokenInColumn(column);
            superMode().addCharge(&token);
        }
    }
    // addCharge alone does not start super mode; the next update is what notices the full bar.
    EXPECT_EQ(level.mLog.count(M3::SuperModeStarted), 0);
    superMode().update(0.0f);
    EXPECT_EQ(superMode().mState, SuperModeController::Running);
    EXPECT_EQ(level.mLog.count(M3::SuperModeStarted), 1);
    // Upgrade 3 gives 10 + 2 × 3 = 16 seconds.
    EXPECT_FLOAT_EQ(superMode().mRemaining, 16.0f);
    EXPECT_EQ(level.stats().getScoreMultiplier(), 2) << "scores count double";
}

TEST_F(SuperModeTest, TheDurationFollowsTheUpgradeAndTheRushModeBooster) {
    // The duration adds two seconds per upgrade level to a base of 10 and is capped at 18 from
    // level 4 on.
    const float expected[] = {10.0f, 12.0f, 14.0f, 16.0f, 18.0f, 18.0f};
    for (int upgrade = 0; upgrade <= 5; ++upgrade) {
        setUpgrade(upgrade);
        EXPECT_FLOAT_EQ(superMode().getDuration(), expected[upgrade]) << upgrade;
    }
    setUpgrade(-3);
    EXPECT_FLOAT_EQ(superMode().getDuration(), 18.0f);

    // Both boosters: the rush mode one at the level start, the activator from the bar.
    setUpgrade(2);
    // With slot 0 set to 0 before the level loads and booster kind 5 activated, super mode runs
    // for 19 s over a full bar, 5 s more than the 14 s of upgrade 2.
    level.profile()->mGamePlayParams.mBoosterSlots[0] = 0;
    ASSERT_EQ(level.mGame->loadLevel("super_xml"), 0);
    level.mBoosters.activateBooster(level.mBoosters.getBoosterByKind(5));
    EXPECT_EQ(superMode().mState, SuperModeController::Running);
    EXPECT_FLOAT_EQ(superMode().mRemaining, 19.0f);
    for (float charge : superMode().mCharge) {
        EXPECT_EQ(charge, 1.0f);
    }
}

TEST_F(SuperModeTest, TheBarEmptiesFromItsEndAndSuperModeEndsWithTheTime) {
    setUpgrade(0);
    superMode().start();
    // Upgrade 0 lasts 10 s. After 5 s, the next update shapes the bar to the time left: 5 / 10 of
    // 64 segments gives 32 full ones.
    superMode().update(5.0f);
    EXPECT_FLOAT_EQ(superMode().mRemaining, 5.0f);
    superMode().update(0.0f);
    for (int i = 0; i < SuperModeController::kSegments; ++i) {
        EXPECT_FLOAT_EQ(superMode().mCharge[i], i < 32 ? 1.0f : 0.0f) << i;
    }
    // This brings the time left to exactly 0 while super mode keeps running; any further time ends
    // it and empties the bar.
    superMode().update(5.0f);
    EXPECT_EQ(superMode().mState, SuperModeController::Running) << "ends only below zero";
    superMode().update(0.01f);
    EXPECT_EQ(superMode().mState, SuperModeController::Charging);
    EXPECT_EQ(total(), 0.0f);
    EXPECT_EQ(superMode().mRemaining, 0.0f);

    // Started while it runs, it is not started again.
    superMode().start();
    superMode().start();
    EXPECT_EQ(level.mLog.count(M3::SuperModeStarted), 2);
}

TEST_F(SuperModeTest, The65thDestroyedTokenPaysTheDoubleBonusOnce) {
    setUpgrade(1);
    superMode().start();
    // Upgrade 1 gives 12 s, so 11 s remain. The 64 tokens destroyed while running are not yet
    // enough for the double mode.
    superMode().update(1.0f);
    const M3::GameFieldToken token = tokenInColumn(0);
    for (int i = 0; i < 64; ++i) {
        superMode().addCharge(&token);
    }
    const int before = level.stats().mTotalScore;
    superMode().update(0.1f);
    EXPECT_EQ(superMode().mState, SuperModeController::Running);
    superMode().addCharge(&token);
    // The 65th token switches to the double mode on the next update and pays 150000 points. The
    // time left, 12 − 1 − 0.1 − 0.1 = 10.8 s, is unchanged by the switch.
    superMode().update(0.1f);
    EXPECT_EQ(superMode().mState, SuperModeController::DoubleRunning);
    EXPECT_EQ(level.stats().mTotalScore, before + 150000);
    EXPECT_EQ(level.mLog.count(M3::DoubleSuperModeStarted), 1);
    EXPECT_NEAR(superMode().mRemaining, 10.8f, 1e-4f) << "the time left is not changed";

    for (int i = 0; i < 10; ++i) {
        superMode().addCharge(&token);
    }
    superMode().update(0.1f);
    // Ten more tokens leave the count at 65, and neither the bonus nor the message is repeated.
    EXPECT_EQ(superMode().mDoubleCount, 65);
    EXPECT_EQ(level.stats().mTotalScore, before + 150000);
    EXPECT_EQ(level.mLog.count(M3::DoubleSuperModeStarted), 1);
    superMode().update(10.8f);
    EXPECT_EQ(superMode().mState, SuperModeController::Charging) << "the double mode ends with the same timer";
    EXPECT_EQ(superMode().mDoubleCount, 0);
}

TEST_F(SuperModeTest, ARestartEndsSuperModeSilently) {
    superMode().start();
    superMode().mDoubleCount = 30;
    superMode().mDisplay[5] = 0.7f;
    level.mLog.clear();
    // LevelStarted resets the run state, the double count, the charge and the display, and logs
    // neither start message.
    level.send(M3::LevelStarted);
    EXPECT_EQ(superMode().mState, SuperModeController::Charging);
    EXPECT_EQ(superMode().mDoubleCount, 0);
    EXPECT_EQ(total(), 0.0f);
    EXPECT_EQ(superMode().mDisplay[5], 0.0f);
    EXPECT_EQ(level.mLog.typesAmong({M3::SuperModeStarted, M3::DoubleSuperModeStarted}), std::vector<int>{});
}

TEST_F(SuperModeTest, MatchesShakeTheTokensOnlyWhileSuperModeRuns) {
    // On a 5 × 5 field, each match made while super mode runs adds one shake task per token on the
    // board, 25 here. This holds for a match of three and for a match of four or more alike.
    level.field().updateVisibleClusters();
    M3::MatchGroup group;
    for (int x = 1; x <= 3; ++x) {
        group.add(level.field().getCell(x, 2)->mToken);
    }
    group.mCell = M3::TokenCell{1, 2};
    M3::GameMessage message;
    message.mType = M3::MatchOfThree;
    message.mParam0 = M3::GameMessage::fromPointer(&group);
    const int before = level.mGame->mTaskQueue->getActiveCount();
    superMode().onGameMessage(message);
    EXPECT_EQ(level.mGame->mTaskQueue->getActiveCount(), before) << "charging: no shake";

    superMode().start();
    superMode().onGameMessage(message);
    EXPECT_EQ(level.mGame->mTaskQueue->getActiveCount(), before + 25) << "every token on screen";
    message.mType = M3::MatchOfFourOrMore;
    superMode().onGameMessage(message);
    EXPECT_EQ(level.mGame->mTaskQueue->getActiveCount(), before + 50);
}

TEST_F(SuperModeTest, TheDisplayEasesInFixedStepsAndTheStripFollowsIt) {
    superMode().mCharge[0] = 1.0f;
    superMode().mCharge[1] = 1.0f;
    superMode().mDoubleCount = 13;
    // The display advances in fixed steps of 1/60 s, each covering 15% of the distance to the
    // charge. Half a step moves nothing, but that leftover time is kept, so the next call's extra
    // 1e-5 s completes one step.
    superMode().updateDisplay(1.0f / 120.0f);
    EXPECT_EQ(superMode().mDisplay[0], 0.0f) << "half a step";
    superMode().updateDisplay(1.0f / 120.0f + 1e-5f);
    EXPECT_FLOAT_EQ(superMode().mDisplay[0], 0.15f);
    // The double progress eases the same way toward 13 / 65 = 0.2.
    EXPECT_FLOAT_EQ(superMode().mDoubleProgress, 0.15f * 0.2f);
    // These are two more steps; after three in all, 0.85³ of the distance is still left.
    superMode().updateDisplay(2.0f / 60.0f);
    EXPECT_NEAR(superMode().mDisplay[0], 1.0f - 0.85f * 0.85f * 0.85f, 1e-5f);

    superMode().mDisplay[0] = 1.0f;
    superMode().mDisplay[1] = 0.5f;
    superMode().mDisplay[63] = 0.25f;
    M3::SuperModeBar& bar = *level.mGame->mSuperModeBar;
    bar.updateStrip();
    // Each of the 63 gaps between the 64 segments gets a quad of four vertices, so 63 × 4 = 252.
    ASSERT_EQ(bar.mStrip->getVertexCount(), 252u);
    const auto position = [&](uint32_t vertex) {
        float xyz[3];
        std::memcpy(xyz, bar.mStrip->vertex(vertex) + KX::getVertexOffset(KX::kVertexPosition), sizeof(xyz));
        return std::vector<float>{xyz[0], xyz[1], xyz[2]};
    };
    // Each quad runs from its segment's top, at 1501 minus 64 × display, across to its neighbour's
    // top, then down to the base at 1501. Segments are 19.375 apart starting from x = 1120, so
    // segment 1 at display 0.5 sits at 1469.
    EXPECT_EQ(position(0), (std::vector<float>{1120.0f, 1437.0f, 1.0f}));
    EXPECT_EQ(position(1), (std::vector<float>{1139.375f, 1469.0f, 1.0f}));
    EXPECT_EQ(position(2), (std::vector<float>{1139.375f, 1501.0f, 1.0f}));
    EXPECT_EQ(position(3), (std::vector<float>{1120.0f, 1501.0f, 1.0f}));
    // The last quad's right edge is segment 63.
    EXPECT_FLOAT_EQ(position(62 * 4 + 1)[1], 1501.0f - 16.0f);
    EXPECT_FLOAT_EQ(position(62 * 4 + 1)[0], 1120.0f + 63.0f * 19.375f);
    for (uint32_t v : {0u, 5u, 251u}) {
        // The first vertex, one inside the strip and the last all share one colour, whatever their
        // height.
        EXPECT_EQ(bar.mStrip->getDiffuse(v), 0xFFAC730Au);
    }
}

// Scenes that cannot be loaded leave super mode working without them; a
// missing effect file is fatal and names the file.
TEST(SuperModeWithoutContent, MissingEffectsAreFatalAndMissingScenesLeftOut) {
    // Each child run leaves out one of the two super mode effect files. The environment is set
    // inside the child before the level is built, and the run must exit with code 255 and a
    // message naming that file.
    for (const char* effect : {"super_mode_effect_fx", "super_double_mode_effect_fx"}) {
        SCOPED_TRACE(effect);
        EXPECT_EXIT(
            {
                setenv("GLINTMOOR_FATAL", "cancel", 1);
                setenv("GLINTMOOR_LOG", "stderr", 1);
                KX::ObjectFactory factory;
                KX::ParticleSystem particles;
                LevelTest::Level level(BoardTest::FieldConfig(), [effect](BoardTest::Content& content) {
                    content.add("level_goals_flying_thing_fx", LevelTest::emptyEffectXml());
                    for (const char* name : {"super_mode_effect_fx", "super_double_mode_effect_fx"}) {
                        if (std::string(name) != effect) {
                            content.add(name, LevelTest::emptyEffectXml());
                        }
                    }
                });
            },
            ::testing::ExitedWithCode(255), std::string("Failed to open file to load xml_iarchive: ") + effect);
    }

    KX::ObjectFactory factory;
    KX::ParticleSystem particles;
    // With every effect present but no scene, the controller still has its effect and no popup,
    // and it starts, advances and draws without them.
    LevelTest::Level level(BoardTest::FieldConfig(), LevelTest::addLevelEffects);
    SuperModeController& superMode = *level.mGame->mSuperModeController;
    ASSERT_NE(superMode.mEffect, nullptr);
    EXPECT_EQ(superMode.mPopup, nullptr);
    superMode.start();
    superMode.updateEffects(0.1f);
    superMode.update(0.1f);
    superMode.renderEffects();
    EXPECT_EQ(superMode.mState, SuperModeController::Running);

    // A booster whose effect file is missing simply gets no effect, unlike a missing super mode
    // effect.
    const std::string config = "<root><TimeBooster><Effect><EffectName value='no_such_fx'/></Effect></TimeBooster></root>";
    level.mBoosters.loadConfig(config.data(), config.size());
    level.mBoosters.initEffects();
    EXPECT_EQ(level.mBoosters.findEffect("TimeBooster")->mEffect, nullptr);
}

// The controller advances its two effects itself. Copies that come back from
// the particle system's pool (the next level's) are taken out of its own pass,
// or they would run twice a frame.
TEST(SuperModeEffects, PooledEffectsAreAdvancedByTheControllerAlone) {
    KX::ObjectFactory factory;
    KX::ParticleSystem particles;
    LevelTest::Level level(BoardTest::FieldConfig(), LevelTest::addLevelEffects);
    // Each controller is destroyed at the end of its pass, so the second one's effects can come
    // back from the pool. In both passes, neither effect may appear in the particle system's
    // active list.
    for (int pass = 0; pass < 2; ++pass) {
        SuperModeController next(level.mGame.get());
        const std::vector<KX::ParticleFX*>& active = particles.activeEffects();
        for (KX::ParticleFX* effect : {next.mEffect, next.mDoubleEffect}) {
            ASSERT_NE(nullptr, effect);
            EXPECT_EQ(active.end(), std::find(active.begin(), active.end(), effect)) << "pass " << pass;
        }
    }
}

} // namespace
