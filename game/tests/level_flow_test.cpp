// The level flow of the level controller: its timed phases, the messages it
// sends, the play clock, the lock of the board and the result that reaches
// the profile.
#include "level_test_support.h"

#include "game/core/available_moves_visualizer.h"
#include "game/core/background_scene.h"
#include "game/core/decorations_scene.h"
#include "game/core/level_background.h"
#include "game/core/game_field_controller_swap.h"
#include "game/core/game_field_token_integrator.h"
#include "game/core/level_mode.h"
#include "game/level/level_stats_ext.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using Flow = M3::Match3GameExtension;
using LevelTest::goalXml;
using LevelTest::levelXml;

// A score goal of 100000000 points, used where play has to last until the test itself sends
// GoalsReached or GoalsFailed.
std::string unreachablePoints() { return goalXml("LevelGoalScoreNPoints", "mTargetPoints", 100000000); }
// Reached by the first goal check, during the intro.
std::string reachedAtOnce() { return goalXml("LevelGoalScoreNPoints", "mTargetPoints", 0); }

// The assertions trace these timings. The intro ends at 2.0 s: still Intro after 1.9 s, DropIn
// after 2.0 s. The drop-in ends 0.5 s later: DropIn at 2.4 s, Playing at 2.5 s. The token
// integrator is enabled only from DropIn, and the play clock stays paused until Playing.
// PlayStarted is sent on entering Playing, not on entering DropIn.
TEST(LevelFlow, IntroDropInAndPlayKeepTheirTimesAndPlayStartsOnce) {
    LevelTest::Level level;
    EXPECT_EQ(level.state(), Flow::Idle);
    ASSERT_EQ(level.load("flow_xml", levelXml("ClassicLevelMode", 6, 6, unreachablePoints())), 0);
    EXPECT_EQ(level.state(), Flow::Intro);
    EXPECT_EQ(level.integrator().mEnabled, 0);
    EXPECT_EQ(level.mGame->mPlayClockPaused, 1);

    const float dt = 0.1f;
    level.run(1.9f, dt);
    EXPECT_EQ(level.state(), Flow::Intro);
    level.run(0.1f, dt);
    EXPECT_EQ(level.state(), Flow::DropIn);
    EXPECT_EQ(level.integrator().mEnabled, 1);
    EXPECT_EQ(level.mLog.count(M3::PlayStarted), 0);
    // Play time is still zero 2.4 s in, because the clock stayed paused through the intro and the
    // drop-in.
    level.run(0.4f, dt);
    EXPECT_EQ(level.state(), Flow::DropIn);
    EXPECT_FLOAT_EQ(level.stats().mPlayTime, 0.0f);
    level.run(0.1f, dt);
    EXPECT_EQ(level.state(), Flow::Playing);
    EXPECT_EQ(level.mLog.count(M3::PlayStarted), 1);
    EXPECT_EQ(level.mGame->mPlayClockPaused, 0);

    // A first board the draw left without a move is shuffled, and the clock
    // stands while the board is locked for it (a second of each shuffle).
    level.run(3.0f, dt);
    // Staying in Playing does not send PlayStarted a second time.
    EXPECT_EQ(level.state(), Flow::Playing);
    EXPECT_EQ(level.mLog.count(M3::PlayStarted), 1);
    EXPECT_GT(level.stats().mPlayTime, 0.5f);
}

// GoalsReached during Playing moves the flow to Ending in the same dispatch and pauses the clock.
// Ending lasts 1.0 s, so the flow is still in Ending at 0.9 s. With no bonus the Finale has a zero
// duration, so the flow is at least Settling after that update, and Finished within 3 more
// seconds. The level's crystals reach the profile once: 10 + 4 = 14.
TEST(LevelFlow, AWonLevelEndsAfterOneSecondAndReportsItsNameAndCrystals) {
    LevelTest::Level level;
    level.profile()->mGamePlayParams.mCrystalsCount = 10;
    ASSERT_EQ(level.load("won_level_xml", levelXml("ClassicLevelMode", 6, 6, unreachablePoints())), 0);
    // 2.6 s covers the 2.0 s intro and the 0.5 s drop-in, so play has begun.
    level.run(2.6f, 0.1f);
    ASSERT_EQ(level.state(), Flow::Playing);
    // Crystals collected in this level; the profile receives them only when the level ends.
    level.statsExt().mCrystalCount = 4;

    level.send(M3::GoalsReached);
    EXPECT_EQ(level.state(), Flow::Ending);
    EXPECT_TRUE(level.won());
    EXPECT_EQ(level.mGame->mPlayClockPaused, 1);
    // Kept so the next check shows the play clock standing still during Ending.
    const float playTime = level.stats().mPlayTime;
    level.run(0.9f, 0.1f);
    EXPECT_EQ(level.state(), Flow::Ending);
    EXPECT_FLOAT_EQ(level.stats().mPlayTime, playTime);
    // No bonus on screen: the finale passes in the same update, then the
    // board settles.
    level.run(0.1f, 0.1f);
    // EXPECT_GE relies on the state values being ordered, so Settling or any later state passes.
    EXPECT_GE(level.state(), Flow::Settling);
    EXPECT_FLOAT_EQ(level.mGame->mStates[Flow::Finale].mDuration, 0.0f);
    level.run(3.0f, 0.1f);
    ASSERT_EQ(level.state(), Flow::Finished);

    ASSERT_EQ(level.mLog.count(M3::LevelWon), 1);
    EXPECT_EQ(level.mLog.count(M3::LevelLost), 0);
    EXPECT_EQ(level.profile()->mGamePlayParams.mCrystalsCount, 14);
    // typesAmong keeps only the listed types in their logged order, so this pins the sequence
    // PlayStarted, GoalsReached, LevelWon.
    EXPECT_EQ(level.mLog.typesAmong({M3::PlayStarted, M3::GoalsReached, M3::LevelWon}),
              (std::vector<int>{M3::PlayStarted, M3::GoalsReached, M3::LevelWon}));
}

// The move hints come only in the playing state, not whenever the board takes
// input.
TEST(LevelFlow, HintsCountAsPlayingOnlyInThePlayingState) {
    // isLevelFlowPlaying is false in Idle, Intro, DropIn and Ending, and true only once the run
    // times here have reached Playing.
    LevelTest::Level level;
    EXPECT_FALSE(level.mGame->isLevelFlowPlaying()) << "idle";
    ASSERT_EQ(level.load("hint_level_xml", levelXml("ClassicLevelMode", 6, 6, unreachablePoints())), 0);
    EXPECT_FALSE(level.mGame->isLevelFlowPlaying()) << "intro";
    level.run(2.1f, 0.1f);
    ASSERT_EQ(level.state(), Flow::DropIn);
    EXPECT_FALSE(level.mGame->isLevelFlowPlaying());
    level.run(0.5f, 0.1f);
    ASSERT_EQ(level.state(), Flow::Playing);
    EXPECT_TRUE(level.mGame->isLevelFlowPlaying());

    level.send(M3::GoalsReached);
    ASSERT_EQ(level.state(), Flow::Ending);
    EXPECT_FALSE(level.mGame->isLevelFlowPlaying());
    // Forces the board controller active and the swap controller idle for 10 s, so the hint update
    // has every reason to show hints except the flow state. mActive stays empty because the flow
    // is in Ending.
    level.controller().mActive = 1;
    auto* swap = static_cast<M3::GameFieldControllerSwap*>(level.mGame->mSwapController);
    swap->mIdleTime = 10.0f;
    level.moveHints().update(0.1f);
    EXPECT_TRUE(level.moveHints().mActive.empty());
}

// LevelWon carries in mParam0 a pointer to the level name, read back through toPointer and copied
// into seen inside the callback.
TEST(LevelFlow, MessageSeventeenCarriesTheLoadedLevelsName) {
    LevelTest::Level level;
    std::string seen;
    level.mLog.mOnMessage = [&](M3::GameMessage& message) {
        if (message.mType == M3::LevelWon) {
            seen = M3::GameMessage::toPointer<const char>(message.mParam0);
        }
    };
    // An empty type loads with no mode at all, and the zero-point goal ends the level at once. 4.0
    // s is enough for Ending, the finale and settling to reach Finished.
    ASSERT_EQ(level.load("named_level_xml", levelXml("", 5, 5, reachedAtOnce())), 0);
    level.run(4.0f, 0.1f);
    EXPECT_EQ(level.state(), Flow::Finished);
    EXPECT_EQ(seen, "named_level_xml");
}

// The target of 0 is met on the first update, 1/60 s into the intro. The flow jumps to Ending and
// never passes through DropIn or Playing, so PlayStarted is never sent, yet the win is still
// reported.
TEST(LevelFlow, GoalsDecidedDuringTheIntroSkipPlay) {
    LevelTest::Level level;
    ASSERT_EQ(level.load("instant_xml", levelXml("ClassicLevelMode", 6, 6, reachedAtOnce())), 0);
    level.mGame->update(1.0f / 60.0f);
    EXPECT_EQ(level.state(), Flow::Ending);
    level.run(3.0f, 0.1f);
    EXPECT_EQ(level.state(), Flow::Finished);
    EXPECT_EQ(level.mLog.count(M3::PlayStarted), 0);
    EXPECT_EQ(level.mLog.count(M3::LevelWon), 1);
}

// GoalsFailed moves the flow to Ending with won false. 1.0 s later it is in Finale, it is still
// there 1.9 s on, and it is Finished within another 2.0 s. A loss still adds the level's crystals:
// 1 + 6 = 7.
TEST(LevelFlow, ALostLevelAddsItsCrystalsAndKeepsTheFinalesLastWait) {
    LevelTest::Level level;
    level.profile()->mGamePlayParams.mCrystalsCount = 1;
    ASSERT_EQ(level.load("lost_xml", levelXml("ClassicLevelMode", 6, 6, unreachablePoints())), 0);
    level.run(2.6f, 0.1f);
    // As if a won level of this controller had waited for its bonuses.
    level.mGame->mStates[Flow::Finale].mDuration = Flow::kFinaleDuration;
    level.statsExt().mCrystalCount = 6;
    level.send(M3::GoalsFailed);
    EXPECT_FALSE(level.won());
    level.run(1.0f, 0.1f);
    ASSERT_EQ(level.state(), Flow::Finale);
    EXPECT_FLOAT_EQ(level.mGame->mStates[Flow::Finale].mDuration, Flow::kFinaleDuration)
        << "a lost level detonates nothing and leaves the wait as it was";
    level.run(1.9f, 0.1f);
    EXPECT_EQ(level.state(), Flow::Finale);
    level.run(2.0f, 0.1f);
    ASSERT_EQ(level.state(), Flow::Finished);
    EXPECT_EQ(level.mLog.count(M3::LevelLost), 1);
    EXPECT_EQ(level.mLog.count(M3::LevelWon), 0);
    EXPECT_EQ(level.profile()->mGamePlayParams.mCrystalsCount, 7);
}

// 12345 matches no profile, so profile() returns null. The win is still logged, and the profile
// list keeps its size.
TEST(LevelFlow, WithoutACurrentProfileTheResultIsStillReported) {
    LevelTest::Level level;
    level.mProfiles->mCurrentProfileID = 12345;
    ASSERT_EQ(level.profile(), nullptr);
    const size_t profiles = level.mProfiles->mProfilesList.size();
    ASSERT_EQ(level.load("orphan_xml", levelXml("", 5, 5, reachedAtOnce())), 0);
    level.statsExt().mCrystalCount = 2;
    level.run(4.0f, 0.1f);
    ASSERT_EQ(level.state(), Flow::Finished);
    EXPECT_EQ(level.mLog.count(M3::LevelWon), 1);
    EXPECT_EQ(level.profile(), nullptr) << "the crystals have nowhere to go; no profile is made up for them";
    EXPECT_EQ(level.mProfiles->mProfilesList.size(), profiles);
}

// After a restart from Finished, loadLevel alone puts the flow back to Intro with zero elapsed
// time and the integrator disabled.
TEST(LevelFlow, ARestartFromAnyStatePlaysTheIntroAgain) {
    LevelTest::Level level;
    ASSERT_EQ(level.load("again_xml", levelXml("", 5, 5, unreachablePoints())), 0);
    level.run(3.0f, 0.1f);
    level.send(M3::GoalsReached);
    level.run(4.0f, 0.1f);
    ASSERT_EQ(level.state(), Flow::Finished);
    ASSERT_EQ(level.mGame->loadLevel("again_xml"), 0);
    EXPECT_EQ(level.state(), Flow::Intro);
    EXPECT_FLOAT_EQ(level.mGame->mStates[Flow::Intro].mElapsed, 0.0f);
    EXPECT_EQ(level.integrator().mEnabled, 0);

    // A level that does not load leaves the flow where it was.
    level.run(0.5f, 0.1f);
    EXPECT_NE(level.mGame->loadLevel("no_such_level_xml"), 0);
    EXPECT_EQ(level.state(), Flow::Intro);
    // The name reported is the one asked for, even though its load failed.
    EXPECT_EQ(level.mGame->getLevelName(), "no_such_level_xml");
}

// The borders' pieces live in the background's decorations scene, which a
// failed load keeps: building them again would lay a second frame over the
// first with every failed attempt.
TEST(LevelFlow, AFailedLoadKeepsTheBordersOfTheLevelOnScreen) {
    // bg_xml holds an empty scene, so the decoration nodes counted are the ones the level adds.
    // The scene pointer and the node count are checked after each of two failed loads.
    LevelTest::Level level;
    level.mContent.add("bg_xml", "<root><sceneSerializer><scene/></sceneSerializer></root>");
    std::string xml = levelXml("ClassicLevelMode", 4, 3, unreachablePoints());
    const std::string noBackground = "<mBackgroundSceneFilename v=\"\"/>";
    // levelXml writes an empty mBackgroundSceneFilename; that exact element is replaced so the
    // level names bg_xml.
    xml.replace(xml.find(noBackground), noBackground.size(), "<mBackgroundSceneFilename v=\"bg_xml\"/>");
    ASSERT_EQ(level.load("framed_xml", xml), 0);
    ASSERT_NE(level.mGame->mBackground->mScene, nullptr);
    const M3::DecorationsScene* decorations = level.mGame->mBackground->mScene->mDecorationScene;
    ASSERT_NE(decorations, nullptr);
    const size_t pieces = decorations->mNodes.size();
    ASSERT_GT(pieces, 0u) << "the frame around the board";
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_NE(level.mGame->loadLevel("no_such_level_xml"), 0);
        EXPECT_EQ(level.mGame->mBackground->mScene->mDecorationScene, decorations);
        EXPECT_EQ(decorations->mNodes.size(), pieces);
    }
}

// Names match exactly: a different case, a trailing space or an empty string gives no mode, and
// the level still loads with a null mLevelMode.
TEST(LevelFlow, TheTypeStringChoosesTheModeExactly) {
    LevelTest::Level level;
    struct Case {
        std::string type;
        const char* mode;
    };
    const Case cases[] = {
        {"ClassicLevelMode", "ClassicLevelMode"},
        {"classiclevelmode", nullptr},
        {"ExplorationLevelMode", "ExplorationLevelMode"},
        {"StackLevelMode", "StackLevelMode"},
        {"StackAltLevelMode", "StackAltLevelMode"},
        {"TolvaroClassicLevelMode", "TolvaroClassicLevelMode"},
        {"ClassicLevelMode ", nullptr},
        {"", nullptr},
        // Longer than the 128-byte buffer: refused, not cut down to a name.
        {std::string("ClassicLevelMode") + std::string(200, 'x'), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type.substr(0, 40));
        // load returns 0 in every case; only the chosen mode differs.
        ASSERT_EQ(level.load("mode_xml", levelXml(c.type, 6, 6, unreachablePoints())), 0);
        if (c.mode) {
            ASSERT_NE(level.mGame->mLevelMode, nullptr);
            EXPECT_STREQ(level.mode().getName(), c.mode);
        } else {
            EXPECT_EQ(level.mGame->mLevelMode, nullptr);
        }
    }
    // Calls findLevelMode directly with names just under, at and far past the 128-byte buffer; all
    // three return null.
    EXPECT_EQ(level.mGame->findLevelMode(std::string(127, 'x').c_str()), nullptr);
    EXPECT_EQ(level.mGame->findLevelMode(std::string(128, 'x').c_str()), nullptr);
    EXPECT_EQ(level.mGame->findLevelMode(std::string(4000, 'C').c_str()), nullptr);
}

} // namespace
