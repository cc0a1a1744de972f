/*
 * Checks LevelGoalsController and LevelStats through a GameMessageDispatcher. The fixture
 * subscribes the controller and a MessageLog; send() builds and dispatches one message, and the
 * log records what the goals and statistics announce. Goals are built from LevelGoalDef records
 * made by goalDef. They read the move count, play time and score from the fixture's LevelStats
 * through the owner's mLevelStats pointer, so tests set those fields before asking for a status.
 * Token components for the counting goals come from component(), which keeps their definitions
 * alive for the fixture's lifetime.
 */
#include "board_messages.h"
#include "board_test_support.h"
#include "game/core/game_element.h"
#include "game/core/game_element_def.h"
#include "game/core/game_field_token_component.h"
#include "game/core/game_field_token_component_def.h"
#include "game/core/level_goal.h"
#include "game/core/level_goals_controller.h"
#include "game/core/level_info.h"
#include "game/core/level_stats.h"

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>
#include <vector>

namespace {

using BoardTest::MessageLog;
using M3::GameMessage;
using M3::GameMessageType;
using M3::LevelGoalDef;

// Text parameters are appended before number parameters, so with only texts the first text is
// mParams[0], which the score check later rewrites to a float.
LevelGoalDef goalDef(const std::string& name, const std::vector<std::pair<std::string, std::string>>& texts,
                     const std::vector<std::pair<std::string, int>>& numbers) {
    LevelGoalDef def;
    def.mName = name;
    for (const auto& [key, value] : texts) {
        LevelGoalDef::ParamDef param;
        param.mName = key;
        param.mValue.setString(value.c_str());
        def.mParams.push_back(param);
    }
    for (const auto& [key, value] : numbers) {
        LevelGoalDef::ParamDef param;
        param.mName = key;
        param.mValue.setInt(value);
        def.mParams.push_back(param);
    }
    return def;
}

// The owner is a bare one: the controller only reads its statistics.
class LevelGoals : public testing::Test {
protected:
    // The owner's statistics pointer is aimed at the fixture's stats before any goal exists, so
    // every goal reads the values the tests write.
    LevelGoals() : controller(&owner) {
        owner.mLevelStats = &stats;
        bus.subscribe(&controller);
        bus.subscribe(&log);
    }
    // Members are destroyed in reverse order and stats goes before owner, so clearing the pointer
    // here keeps the owner from holding the address of a destroyed object.
    ~LevelGoals() override { owner.mLevelStats = nullptr; }

    // param0 and object default to 0; the statistics checks pass the element pointer in param0
    // rather than in object.
    void send(int type, intptr_t param0 = 0, intptr_t object = 0) {
        GameMessage message;
        message.mType = type;
        message.mParam0 = param0;
        message.mObject = object;
        bus.dispatch(message);
    }
    // A component of a definition of that name, as message 7 and 8 carry.
    M3::GameFieldTokenComponent* component(const std::string& name) {
        // defs is a std::list, so the address stored in mDef stays valid as more definitions are
        // added; the unique_ptr vector owns the components.
        defs.emplace_back();
        defs.back().mName = name;
        components.emplace_back(new M3::GameFieldTokenComponent());
        components.back()->mDef = &defs.back();
        return components.back().get();
    }

    M3::GameMessageDispatcher bus;
    M3::Match3GameBase owner;
    M3::LevelStats stats;
    M3::LevelGoalsController controller;
    MessageLog log;
    std::list<M3::GameFieldTokenComponentDef> defs;
    std::vector<std::unique_ptr<M3::GameFieldTokenComponent>> components;
};

// Each of the eleven type names gives a goal reporting that same name. An unknown name and a
// lower-case name give null and add nothing, so the count stays 11. After clear, the controller
// holds no goals and reports GoalRunning.
TEST_F(LevelGoals, EveryTypeNameMakesItsGoal) {
    const char* names[] = {"LevelGoalDestroyGameElementsByName", "LevelGoalDestroyGameElementsByType",
                           "LevelGoalDestroyTokens",             "LevelGoalMakeNMoves",
                           "LevelGoalScoreNPoints",              "LevelGoalFinishInNMoves",
                           "LevelGoalFinishInNSeconds",          "LevelGoalDestroyFireflys",
                           "LevelGoalPlayNSeconds",              "LevelGoalDestroyTokenComponents",
                           "LevelGoalGatherCrystals"};
    for (const char* name : names) {
        M3::ILevelGoal* goal = controller.addGoal(goalDef(name, {}, {}));
        ASSERT_NE(goal, nullptr) << name;
        EXPECT_STREQ(goal->getTypeName(), name);
    }
    EXPECT_EQ(controller.addGoal(goalDef("LevelGoalWinTheLottery", {}, {})), nullptr);
    EXPECT_EQ(controller.addGoal(goalDef("levelgoalmakenmoves", {}, {})), nullptr);
    EXPECT_EQ(controller.getGoals().size(), 11u);
    controller.clear();
    EXPECT_TRUE(controller.getGoals().empty());
    EXPECT_EQ(controller.getStatus(), M3::GoalRunning) << "no goals: running";
}

TEST_F(LevelGoals, CountingGoalsReportProgressUpToTheirTarget) {
    // The token goal counts only TokenDestroyed for a component whose definition is named
    // token_red. Five red destructions give 5; blue ones and TokenComponentDestroyed add nothing.
    // Progress is sent for counts 1 to 3 only, and each message carries the goal and the counted
    // message's object.
    auto* tokens = static_cast<M3::LevelGoalDestroyTokens*>(
        controller.addGoal(goalDef("LevelGoalDestroyTokens", {{"mTokenName", "token_red"}}, {{"mTargetNum", 3}})));
    M3::GameFieldTokenComponent* red = component("token_red");
    M3::GameFieldTokenComponent* blue = component("token_blue");
    for (int i = 0; i < 5; ++i) {
        send(GameMessageType::TokenDestroyed, 1, GameMessage::fromPointer(red));
        send(GameMessageType::TokenDestroyed, 1, GameMessage::fromPointer(blue));
        send(GameMessageType::TokenComponentDestroyed, 1, GameMessage::fromPointer(red));
    }
    EXPECT_EQ(tokens->mCounter, 5) << "counting goes on past the target";
    EXPECT_EQ(log.count(GameMessageType::GoalProgressTokens), 3);
    EXPECT_EQ(tokens->getStatus(), M3::GoalReached);
    for (const GameMessage& message : log.mMessages) {
        if (message.mType == GameMessageType::GoalProgressTokens) {
            EXPECT_EQ(message.mGoal, tokens);
            EXPECT_EQ(message.mObject, GameMessage::fromPointer(red)) << "a copy of the message it counted";
        }
    }

    controller.clear();
    log.clear();
    // Slots 01 and 04 both name chain, so each destroyed chain adds 2 and two messages give 4.
    // Progress is sent for the counts 1, 2 and 3, not for 4.
    auto* parts = static_cast<M3::LevelGoalDestroyTokenComponents*>(controller.addGoal(
        goalDef("LevelGoalDestroyTokenComponents",
                {{"mTokenComponentName01", "chain"}, {"mTokenComponentName04", "chain"}}, {{"mTargetNum", 3}})));
    send(GameMessageType::TokenComponentDestroyed, 1, GameMessage::fromPointer(component("chain")));
    send(GameMessageType::TokenComponentDestroyed, 1, GameMessage::fromPointer(component("chain")));
    EXPECT_EQ(parts->mCounter, 4) << "a name given twice counts twice";
    EXPECT_EQ(log.count(GameMessageType::GoalProgressTokenComponents), 3);

    controller.clear();
    log.clear();
    // Only the purple crystal name counts here; a component named token_component_crystal adds
    // nothing, so three purple ones give 3.
    auto* crystals = static_cast<M3::LevelGoalGatherCrystals*>(
        controller.addGoal(goalDef("LevelGoalGatherCrystals", {}, {{"mTargetNum", 1}})));
    for (int i = 0; i < 3; ++i) {
        send(GameMessageType::TokenComponentDestroyed, 1,
             GameMessage::fromPointer(component("token_component_crystal_purple")));
    }
    send(GameMessageType::TokenComponentDestroyed, 1, GameMessage::fromPointer(component("token_component_crystal")));
    EXPECT_EQ(crystals->mCounter, 3);
    EXPECT_EQ(log.count(GameMessageType::GoalProgressCrystals), 3) << "crystals report every count";
}

// Only GameElementDestroyed with param0 1 counts; param0 0 and GameElementScored add nothing. The
// name goal matches mName and the type goal matches mType. The type goal already stands at its
// target of 1, so the controller turns to reached only when a second single tile meets the name
// goal's target of 2.
TEST_F(LevelGoals, ElementGoalsCountElementsLeavingTheField) {
    auto* byName = static_cast<M3::CountingLevelGoal*>(controller.addGoal(
        goalDef("LevelGoalDestroyGameElementsByName", {{"mGameElementName", "tile_single"}}, {{"mTargetNum", 2}})));
    auto* byType = static_cast<M3::CountingLevelGoal*>(controller.addGoal(goalDef(
        "LevelGoalDestroyGameElementsByType", {{"mGameElementType", "DoubleTileGameElement"}}, {{"mTargetNum", 1}})));
    M3::GameElementDef single;
    single.mName = "tile_single";
    single.mType = "SingleTileGameElement";
    M3::GameElementDef twice;
    twice.mName = "tile_double";
    twice.mType = "DoubleTileGameElement";
    send(GameMessageType::GameElementDestroyed, 1, GameMessage::fromPointer(&single));
    send(GameMessageType::GameElementDestroyed, 0, GameMessage::fromPointer(&single));
    send(GameMessageType::GameElementScored, 1, GameMessage::fromPointer(&single));
    send(GameMessageType::GameElementDestroyed, 1, GameMessage::fromPointer(&twice));
    EXPECT_EQ(byName->mCounter, 1) << "only message 10 with an element";
    EXPECT_EQ(byType->mCounter, 1);
    EXPECT_EQ(log.count(GameMessageType::GoalProgressElementsByName), 1);
    EXPECT_EQ(log.count(GameMessageType::GoalProgressElementsByType), 1);
    EXPECT_EQ(controller.getStatus(), M3::GoalRunning);
    send(GameMessageType::GameElementDestroyed, 1, GameMessage::fromPointer(&single));
    EXPECT_EQ(controller.getStatus(), M3::GoalReached);
}

// Each case sets the statistics before adding a one-parameter goal. Moves and points are reached
// exactly at the target. FinishInNMoves fails only above its limit, and FinishInNSeconds already
// fails at 30.0. PlayNSeconds is reached only past 30.0. A firefly goal with no count attached
// stays running. A token goal whose only parameter has an unused key is reached with a target of
// 0.
TEST_F(LevelGoals, StatisticGoalsAndTheirStatus) {
    struct Case {
        const char* name;
        const char* key;
        int target;
        int moves;
        float seconds;
        int score;
        int status;
    };
    const Case cases[] = {
        {"LevelGoalMakeNMoves", "mTargetMovesNum", 5, 4, 0, 0, M3::GoalRunning},
        {"LevelGoalMakeNMoves", "mTargetMovesNum", 5, 5, 0, 0, M3::GoalReached},
        {"LevelGoalScoreNPoints", "mTargetPoints", 100, 0, 0, 99, M3::GoalRunning},
        {"LevelGoalScoreNPoints", "mTargetPoints", 100, 0, 0, 100, M3::GoalReached},
        {"LevelGoalFinishInNMoves", "mMovesNum", 10, 10, 0, 0, M3::GoalReached},
        {"LevelGoalFinishInNMoves", "mMovesNum", 10, 11, 0, 0, M3::GoalFailed},
        {"LevelGoalFinishInNSeconds", "mSecondsNum", 30, 0, 29.9f, 0, M3::GoalReached},
        {"LevelGoalFinishInNSeconds", "mSecondsNum", 30, 0, 30.0f, 0, M3::GoalFailed},
        {"LevelGoalPlayNSeconds", "mTargetSecondsNum", 30, 0, 30.0f, 0, M3::GoalRunning},
        {"LevelGoalPlayNSeconds", "mTargetSecondsNum", 30, 0, 30.01f, 0, M3::GoalReached},
        {"LevelGoalDestroyFireflys", "mTargetNum", 0, 0, 0, 0, M3::GoalRunning},
        {"LevelGoalDestroyTokens", "mOther", 0, 0, 0, 0, M3::GoalReached},
    };
    for (const Case& c : cases) {
        controller.clear();
        stats.mMoves = c.moves;
        stats.mPlayTime = c.seconds;
        stats.mTotalScore = c.score;
        M3::ILevelGoal* goal = controller.addGoal(goalDef(c.name, {}, {{c.key, c.target}}));
        EXPECT_EQ(goal->getStatus(), c.status) << c.name << " " << c.target;
    }

    // A firefly goal counts what its mode attaches.
    controller.clear();
    auto* fireflies = static_cast<M3::LevelGoalDestroyFireFly*>(
        controller.addGoal(goalDef("LevelGoalDestroyFireflys", {}, {{"mTargetNum", 2}})));
    // The goal reads the count through the pointer on every status call, so changing destroyed
    // from 1 to 2 meets the target of 2 without any message.
    int destroyed = 1;
    fireflies->mDestroyedCount = &destroyed;
    EXPECT_EQ(fireflies->getStatus(), M3::GoalRunning);
    destroyed = 2;
    EXPECT_EQ(fireflies->getStatus(), M3::GoalReached);

    // Targets written in another type are read by their type.
    controller.clear();
    // A text target of "250" is read as 250, and the float 99.5 is truncated to 99; the second
    // addGoal adds another goal built from the modified definition.
    LevelGoalDef def = goalDef("LevelGoalScoreNPoints", {{"mTargetPoints", "250"}}, {});
    auto* score = static_cast<M3::LevelGoalScoreNPoints*>(controller.addGoal(def));
    EXPECT_EQ(score->mTarget, 250);
    def.mParams[0].mValue.setFloat(99.5f);
    EXPECT_EQ(static_cast<M3::LevelGoalScoreNPoints*>(controller.addGoal(def))->mTarget, 99);
}

// Announcements follow changes of the combined status. A second check while reached sends nothing,
// falling back to running re-arms the announcement, and reaching again sends GoalsReached a second
// time. FinishInNMoves with a limit of 3 counts as reached while moves stay within it, so the
// score alone decides.
TEST_F(LevelGoals, ReachedAndFailedAreAnnouncedOncePerChange) {
    controller.addGoal(goalDef("LevelGoalScoreNPoints", {}, {{"mTargetPoints", 100}}));
    controller.addGoal(goalDef("LevelGoalFinishInNMoves", {}, {{"mMovesNum", 3}}));
    controller.checkStatus();
    EXPECT_TRUE(log.mMessages.empty());
    stats.mTotalScore = 100;
    controller.checkStatus();
    controller.checkStatus();
    EXPECT_EQ(log.types(), std::vector<int>{GameMessageType::GoalsReached});
    stats.mTotalScore = 50; // (a goal may fall back to running)
    controller.checkStatus();
    stats.mTotalScore = 150;
    controller.checkStatus();
    EXPECT_EQ(log.count(GameMessageType::GoalsReached), 2) << "re-armed by running";

    controller.clear();
    log.clear();
    stats.mTotalScore = 0;
    stats.mMoves = 0;
    controller.addGoal(goalDef("LevelGoalScoreNPoints", {}, {{"mTargetPoints", 100}}));
    controller.addGoal(goalDef("LevelGoalFinishInNMoves", {}, {{"mMovesNum", 3}}));
    // 200 points meet the score goal while 4 moves exceed the limit of 3; the failure wins.
    stats.mTotalScore = 200;
    stats.mMoves = 4;
    controller.checkStatus();
    EXPECT_EQ(log.types(), std::vector<int>{GameMessageType::GoalsFailed}) << "a fail and a reach together: 13 only";

    controller.clear();
    log.clear();
    stats.mMoves = 0;
    controller.addGoal(goalDef("LevelGoalFinishInNSeconds", {}, {{"mSecondsNum", 60}}));
    controller.checkStatus();
    EXPECT_EQ(log.types(), std::vector<int>{GameMessageType::GoalsReached}) << "only limits: won at once";
}

// Scoring starts with LevelStarted. A token component scores its definition's mScores on
// TokenDestroyed. An element scores its mScore on GameElementScored and on GameElementDestroyed
// but not on GameElementHit: 25 + 40 + 40 = 105. Each addition sends PointsAdded with the points
// in mParam0.
TEST_F(LevelGoals, StatisticsScoreDestroyedComponentsAndElements) {
    bus.subscribe(&stats);
    M3::GameFieldTokenComponent* red = component("token_red");
    defs.back().mScores = 25;
    send(GameMessageType::TokenDestroyed, 1, GameMessage::fromPointer(red));
    EXPECT_EQ(stats.mTotalScore, 0) << "no scoring before a level starts";
    send(GameMessageType::LevelStarted);
    send(GameMessageType::TokenDestroyed, 1, GameMessage::fromPointer(red));
    EXPECT_EQ(stats.mTotalScore, 25);
    M3::IGameElement element;
    element.mScore = 40;
    send(GameMessageType::GameElementScored, GameMessage::fromPointer(&element));
    send(GameMessageType::GameElementHit, GameMessage::fromPointer(&element));
    send(GameMessageType::GameElementDestroyed, GameMessage::fromPointer(&element));
    EXPECT_EQ(stats.mTotalScore, 105);
    std::vector<intptr_t> points;
    for (const GameMessage& message : log.mMessages) {
        if (message.mType == GameMessageType::PointsAdded) {
            points.push_back(message.mParam0);
        }
    }
    EXPECT_EQ(points, (std::vector<intptr_t>{25, 40, 40}));

    // reset zeroes the score but leaves counting on.
    stats.reset();
    EXPECT_EQ(stats.mTotalScore, 0);
    EXPECT_EQ(stats.mCounting, 1) << "scoring stays on for the next level";
    stats.addScore(0);
    EXPECT_EQ(log.mMessages.back().mType, GameMessageType::PointsAdded) << "zero points are announced too";
    // stats is declared after bus and so destroyed first; unsubscribing removes it from the bus
    // before then.
    bus.unsubscribe(&stats);
}

// Overrides only the multiplier, to show it scales both the stored score and the announced points.
class TripleStats : public M3::LevelStats {
public:
    int getScoreMultiplier() const override { return 3; }
};

// 25 points times 3 give 75, and PointsAdded carries 75 rather than the base 25.
TEST_F(LevelGoals, TheMultiplierScalesEveryAddition) {
    TripleStats triple;
    bus.subscribe(&triple);
    send(GameMessageType::LevelStarted);
    M3::GameFieldTokenComponent* red = component("token_red");
    defs.back().mScores = 25;
    log.clear();
    send(GameMessageType::TokenDestroyed, 1, GameMessage::fromPointer(red));
    EXPECT_EQ(triple.mTotalScore, 75);
    EXPECT_EQ(log.mMessages.back().mType, GameMessageType::PointsAdded);
    EXPECT_EQ(log.mMessages.back().mParam0, 75);
}

} // namespace
