/*
 * Sets up and advances the level's goals. Each goal's init reads its target and names from the
 * goal definition's parameters. Message-driven goals filter game messages for a destroyed element
 * or token component that matches those names, then count it through CountingLevelGoal, which
 * dispatches a copy of the message as a progress message that carries the goal. Stat-driven goals
 * work out their status on demand from the level stats' moves, score or play time, or from a
 * destroyed-count they point to.
 */
#include "game/core/level_goal.h"

#include "game/core/game_element_def.h"
#include "game/core/game_field_token_component.h"
#include "game/core/game_field_token_component_def.h"
#include "game/core/level_info.h"
#include "game/core/level_stats.h"
#include "game/shell/game_message.h"
#include "game/shell/game_message_dispatcher.h"

#include <cstdio>

namespace M3 {

namespace {

// Parameters are read by their own type, so a target written as a float or
// a text still counts.
void readInt(const LevelGoalDef& def, const char* name, int32_t& value) {
    // A parameter the definition lacks leaves the value as it was, so the member's own default
    // stands.
    if (const LevelGoalDef::ParamDef* param = LevelGoalDef::findParam(def, name)) {
        value = param->mValue.toInt();
    }
}

void readText(const LevelGoalDef& def, const char* name, std::string& value) {
    if (const LevelGoalDef::ParamDef* param = LevelGoalDef::findParam(def, name)) {
        value = param->mValue.toText();
    }
}

const char* componentName(const GameMessage& message) {
    const GameFieldTokenComponent* component = GameMessage::toPointer<GameFieldTokenComponent>(message.mObject);
    // Null when the message carries no component or the component has no definition; callers then
    // ignore the message.
    return component && component->mDef ? component->mDef->mName.c_str() : nullptr;
}

const GameElementDef* removedElementDef(const GameMessage& message) {
    // Only element destructions with a nonzero first parameter count as removals; other messages
    // yield null.
    if (message.mType != GameElementDestroyed || !message.mParam0) {
        return nullptr;
    }
    return GameMessage::toPointer<const GameElementDef>(message.mObject);
}

} // namespace

void CountingLevelGoal::init(const LevelGoalDef& def) { readInt(def, "mTargetNum", mTarget); }

void CountingLevelGoal::count(GameMessage& message, int progressKind, bool always) {
    ++mCounter;
    // The counter rises on every match, but progress is sent only while it is within the target
    // unless always is set: with target 5, the sixth match is counted yet sends nothing.
    if (!always && mCounter > mTarget) {
        return;
    }
    if (!message.mDispatcher) {
        return;
    }
    // A copy, so the original message keeps its type for the other listeners.
    GameMessage progress = message;
    progress.mType = progressKind;
    progress.mGoal = this;
    message.mDispatcher->dispatch(progress);
}

void LevelGoalDestroyGameElementsByName::init(const LevelGoalDef& def) {
    CountingLevelGoal::init(def);
    readText(def, "mGameElementName", mGameElementName);
}

void LevelGoalDestroyGameElementsByName::onGameMessage(GameMessage& message) {
    const GameElementDef* def = removedElementDef(message);
    if (def && def->mName == mGameElementName) {
        count(message, GoalProgressElementsByName, false);
    }
}

void LevelGoalDestroyGameElementsByType::init(const LevelGoalDef& def) {
    CountingLevelGoal::init(def);
    readText(def, "mGameElementType", mGameElementType);
}

void LevelGoalDestroyGameElementsByType::onGameMessage(GameMessage& message) {
    const GameElementDef* def = removedElementDef(message);
    if (def && def->mType == mGameElementType) {
        count(message, GoalProgressElementsByType, false);
    }
}

void LevelGoalDestroyTokens::init(const LevelGoalDef& def) {
    CountingLevelGoal::init(def);
    readText(def, "mTokenName", mTokenName);
}

void LevelGoalDestroyTokens::onGameMessage(GameMessage& message) {
    if (message.mType != TokenDestroyed) {
        return;
    }
    const char* name = componentName(message);
    if (name && mTokenName == name) {
        count(message, GoalProgressTokens, false);
    }
}

void LevelGoalDestroyTokenComponents::init(const LevelGoalDef& def) {
    CountingLevelGoal::init(def);
    for (int i = 0; i < kNames; ++i) {
        char key[32];
        // Keys are numbered from one with two digits: index 0 reads mTokenComponentName01, index 1
        // mTokenComponentName02.
        std::snprintf(key, sizeof(key), "mTokenComponentName%02d", i + 1);
        readText(def, key, mTokenComponentNames[i]);
    }
}

void LevelGoalDestroyTokenComponents::onGameMessage(GameMessage& message) {
    if (message.mType != TokenComponentDestroyed) {
        return;
    }
    const char* name = componentName(message);
    if (!name) {
        return;
    }
    // No break: a name listed twice counts the same destruction twice.
    for (const std::string& wanted : mTokenComponentNames) {
        if (wanted == name) {
            count(message, GoalProgressTokenComponents, false);
        }
    }
}

void LevelGoalGatherCrystals::onGameMessage(GameMessage& message) {
    static const char* const kCrystals[] = {"token_component_crystal_blue",   "token_component_crystal_green",
                                            "token_component_crystal_orange", "token_component_crystal_red",
                                            "token_component_crystal_yellow", "token_component_crystal_purple",
                                            "token_component_crystal_white"};
    // Crystals destroyed while the stats mark crystal gathering are skipped; otherwise every
    // crystal counts and sends progress even past the target.
    if (message.mType != TokenComponentDestroyed || (mStats && mStats->mGatheringCrystals)) {
        return;
    }
    const char* name = componentName(message);
    if (!name) {
        return;
    }
    for (const char* crystal : kCrystals) {
        if (std::string(crystal) == name) {
            count(message, GoalProgressCrystals, true);
            return;
        }
    }
}

// Reached once the moves reach the target; without stats it stays running.
int LevelGoalMakeNMoves::getStatus() const { return mStats && mStats->mMoves >= mTarget ? GoalReached : GoalRunning; }
void LevelGoalMakeNMoves::init(const LevelGoalDef& def) { readInt(def, "mTargetMovesNum", mTarget); }

int LevelGoalScoreNPoints::getStatus() const {
    return mStats && mStats->mTotalScore >= mTarget ? GoalReached : GoalRunning;
}
void LevelGoalScoreNPoints::init(const LevelGoalDef& def) { readInt(def, "mTargetPoints", mTarget); }

// Reached unless the moves exceed the target: with target 20, the 20th move still passes and the
// 21st fails; this goal is never running.
int LevelGoalFinishInNMoves::getStatus() const {
    return mStats && mStats->mMoves > mTarget ? GoalFailed : GoalReached;
}
void LevelGoalFinishInNMoves::init(const LevelGoalDef& def) { readInt(def, "mMovesNum", mTarget); }

int LevelGoalFinishInNSeconds::getStatus() const {
    // Fails as soon as play time reaches the target, whereas the move limit lets the count equal
    // the target.
    return mStats && mStats->mPlayTime >= static_cast<float>(mTarget) ? GoalFailed : GoalReached;
}
void LevelGoalFinishInNSeconds::init(const LevelGoalDef& def) { readInt(def, "mSecondsNum", mTarget); }

int LevelGoalPlayNSeconds::getStatus() const {
    // Strictly more than the target: with target 60, exactly 60.0 seconds is still running.
    return mStats && mStats->mPlayTime > static_cast<float>(mTarget) ? GoalReached : GoalRunning;
}
void LevelGoalPlayNSeconds::init(const LevelGoalDef& def) { readInt(def, "mTargetSecondsNum", mTarget); }

int LevelGoalDestroyFireFly::getStatus() const {
    // Running while no count pointer is attached.
    return mDestroyedCount && *mDestroyedCount >= mTarget ? GoalReached : GoalRunning;
}
void LevelGoalDestroyFireFly::init(const LevelGoalDef& def) { readInt(def, "mTargetNum", mTarget); }

} // namespace M3
