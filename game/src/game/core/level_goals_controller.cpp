/*
 * Builds the level's goals from their definitions, owns them and merges their states into one
 * level state. addGoal picks the goal class by the definition's name and initialises it.
 * onGameMessage hands each bus message to every goal, and getStatus combines their statuses.
 * checkStatus runs after each board update and dispatches GoalsReached or GoalsFailed when the
 * combined state newly becomes one of them. clear deletes the goals and resets the remembered
 * state for the next level.
 */
#include "game/core/level_goals_controller.h"

#include "game/core/level_goal.h"
#include "game/core/level_info.h"
#include "game/core/match3_game_base.h"
#include "game/shell/game_message.h"
#include "game/shell/game_message_dispatcher.h"

namespace M3 {

LevelGoalsController::~LevelGoalsController() { clear(); }

ILevelGoal* LevelGoalsController::addGoal(const LevelGoalDef& def) {
    // Goals read the owner's statistics; without an owner they get null, and the firefly goal gets
    // none in any case.
    LevelStats* stats = mOwner ? mOwner->mLevelStats : nullptr;
    const std::string& name = def.mName;
    ILevelGoal* goal = nullptr;
    if (name == "LevelGoalDestroyGameElementsByName") {
        goal = new LevelGoalDestroyGameElementsByName(stats);
    } else if (name == "LevelGoalDestroyGameElementsByType") {
        goal = new LevelGoalDestroyGameElementsByType(stats);
    } else if (name == "LevelGoalDestroyTokens") {
        goal = new LevelGoalDestroyTokens(stats);
    } else if (name == "LevelGoalMakeNMoves") {
        goal = new LevelGoalMakeNMoves(stats);
    } else if (name == "LevelGoalScoreNPoints") {
        goal = new LevelGoalScoreNPoints(stats);
    } else if (name == "LevelGoalFinishInNMoves") {
        goal = new LevelGoalFinishInNMoves(stats);
    } else if (name == "LevelGoalFinishInNSeconds") {
        goal = new LevelGoalFinishInNSeconds(stats);
    } else if (name == "LevelGoalDestroyFireflys") {
        goal = new LevelGoalDestroyFireFly();
    } else if (name == "LevelGoalPlayNSeconds") {
        goal = new LevelGoalPlayNSeconds(stats);
    } else if (name == "LevelGoalDestroyTokenComponents") {
        goal = new LevelGoalDestroyTokenComponents(stats);
    } else if (name == "LevelGoalGatherCrystals") {
        goal = new LevelGoalGatherCrystals(stats);
    }
    // An unknown name creates nothing and leaves the goal list unchanged.
    if (!goal) {
        return nullptr;
    }
    // The goal takes its target and parameters before it is listed, so it hears messages only once
    // initialised.
    goal->init(def);
    mGoals.push_back(goal);
    return goal;
}

void LevelGoalsController::clear() {
    for (ILevelGoal* goal : mGoals) {
        delete goal;
    }
    mGoals.clear();
    // Resetting the remembered state and the no-move flag lets the next level announce its own
    // outcome.
    mLastStatus = 0;
    mNoMoveLeft = false;
}

void LevelGoalsController::onGameMessage(GameMessage& message) {
    // A goal's progress message reaches this controller too; index the list
    // in case a listener changes it meanwhile.
    for (size_t i = 0; i < mGoals.size(); ++i) {
        mGoals[i]->onGameMessage(message);
    }
}

int LevelGoalsController::getStatus() const {
    if (mNoMoveLeft) {
        return GoalFailed;
    }
    if (mGoals.empty()) {
        return GoalRunning;
    }
    // Example: goal statuses {1, 0} give running, {1, 1} give reached and {0, 2} give failed at
    // once; an empty list stays running, so a level with no goals never ends through its goals.
    bool running = false;
    for (const ILevelGoal* goal : mGoals) {
        int status = goal->getStatus();
        if (status == GoalFailed) {
            return GoalFailed;
        }
        running = running || status == GoalRunning;
    }
    return running ? GoalRunning : GoalReached;
}

void LevelGoalsController::checkStatus() {
    int status = getStatus();
    // Only a change into reached or failed is announced. With last 0 and now 1 the message goes
    // out and last becomes 1, and the next frame's 1 returns early here. A drop back to 0 lets a
    // later 1 be announced again.
    if (status == mLastStatus || status == GoalRunning) {
        mLastStatus = status;
        return;
    }
    if (GameMessageDispatcher* bus = GameMessageDispatcher::instance()) {
        GameMessage message;
        message.mType = status == GoalReached ? GoalsReached : GoalsFailed;
        bus->dispatch(message);
    }
    mLastStatus = status;
}

} // namespace M3
