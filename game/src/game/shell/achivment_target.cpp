/*
 * Turns achievement target definitions into target objects that react to game messages. create
 * picks the class from the definition's type text, sets its owner and goal, and widens the
 * achievement's part count. Most targets are counting targets: a message of their kind adds an
 * amount, a reset kind clears the counter, and reaching the goal sets mReached. Others set
 * mReached on a single message. Only the counter is saved and loaded.
 */
#include "game/shell/achivment_target.h"

#include "game/shell/common_achivment.h"
#include "game/shell/game_message.h"
#include "game/shell/save_game_input_serializer.h"
#include "game/shell/save_game_output_serializer.h"

#include <cstring>

namespace M3 {

namespace {

// Texts travel in a message's parameter as a pointer to characters.
const char* messageText(intptr_t param) { return GameMessage::toPointer<const char>(param); }

const char* const kColours[] = {"blue", "green", "orange", "red", "yellow", "purple", "white"};

bool endsWithColour(const std::string& name, const char* prefix) {
    for (const char* colour : kColours) {
        // A name matches only as prefix plus a whole colour: with prefix "token_", "token_red"
        // matches and "token_redx" does not.
        if (name == std::string(prefix) + colour) {
            return true;
        }
    }
    return false;
}

} // namespace

void ITarget::onGameMessage(GameMessage& message) { (void)message; }

// mReached is not stored, only mCounter.
int ITarget::save(SaveGameOutputSerializer& out) { return out.saveInt("mCounter", mCounter); }

int ITarget::load(SaveGameInputSerializer& in) { return in.loadInt("mCounter", mCounter); }

ITarget* ITarget::create(CommonAchivment& achivment, const TargetDef& def) {
    const std::string& type = def.mType;
    const std::string& param = def.mParamName;
    ITarget* target = nullptr;
    // An unknown type yields nullptr, yet the part count below is still widened.
    if (type == "CollectPoints") {
        target = new CollectPointsTarget;
    } else if (type == "CollectPointsInLevelTarget") {
        target = new CollectPointsInLevelTarget;
    } else if (type == "LevelComplete") {
        target = new LevelTarget(param);
    } else if (type == "DestroyTokens") {
        target = new DestroyTokensTarget(param);
    } else if (type == "DestroyGameElements") {
        target = new DestroyGameElementsTarget(param);
    } else if (type == "ActivateBooster") {
        target = new ActivateBoosterTarget(param);
    } else if (type == "CollectStars") {
        target = new CollectStarsTarget;
    } else if (type == "BeatBestScores") {
        target = new BeatBestScoreTarget;
    } else if (type == "ActivateSuperModeInGame") {
        target = new ActivateSuperModeIngameTarget;
    } else if (type == "ActivateSuperModeInlevelTarget") {
        target = new ActivateSuperModeInlevelTarget;
    } else if (type == "ProcessTotemTarget") {
        target = new ProcessTotemTarget(param);
    } else if (type == "DestroyLinesTarget") {
        target = new DestroyLinesTarget;
    } else if (type == "GetKeyBountyTarget") {
        target = new GetKeyBountyTarget;
    } else if (type == "DestroyQueueTarget") {
        target = new DestroyQueueTarget;
    } else if (type == "DestroyFireflyTarget") {
        target = new DestroyFireflyTarget;
    } else if (type == "UnlockAllUpgradesTarget") {
        target = new UnlockAllUpgradesTarget;
    }
    if (target) {
        target->mOwner = &achivment;
        // The goal is taken for the achievement's current part, so a target made while on another
        // part counts toward that part's value.
        target->mGoal = achivment.partTargetCount(achivment.mCurrentPartID, def);
    }
    const int32_t parts = int32_t(def.mPartsList.size());
    // The part count only grows: the largest parts list seen among the definitions wins.
    if (parts > achivment.mPartCount) {
        achivment.mPartCount = parts;
    }
    return target;
}

void CountingTarget::onGameMessage(GameMessage& message) {
    // A reset kind of 0 means none. A reset clears the counter only; mReached keeps its value.
    if (mResetKind != 0 && message.mType == mResetKind) {
        mCounter = 0;
        return;
    }
    if (message.mType != mKind) {
        return;
    }
    const std::optional<int32_t> add = amount(message);
    // No amount means the message is ignored; an amount of 0 is still added and the goal still
    // tested.
    if (!add) {
        return;
    }
    mCounter += *add;
    // With a goal of 0 or less the first message of the kind reaches it.
    if (mCounter >= mGoal) {
        mReached = true;
    }
}

std::optional<int32_t> CountingTarget::amount(const GameMessage& message) const {
    (void)message;
    return 1;
}

CollectPointsTarget::CollectPointsTarget() : CountingTarget(PointsAdded) {}

std::optional<int32_t> CollectPointsTarget::amount(const GameMessage& message) const {
    return int32_t(message.mParam0);
}

CollectPointsInLevelTarget::CollectPointsInLevelTarget() { mResetKind = LevelStarted; }

void LevelTarget::onGameMessage(GameMessage& message) {
    const char* level = messageText(message.mParam0);
    if (message.mType == LevelWon && level) {
        // Each won level overwrites mReached, so winning another level afterwards clears it again.
        mReached = mParamName == level;
    }
}

DestroyTokensTarget::DestroyTokensTarget(const std::string& param)
    : CountingTarget(TokenComponentDestroyed), mParamName(param) {}

bool DestroyTokensTarget::matches(const std::string& name) const {
    // An empty name counts every destroyed token.
    if (mParamName.empty()) {
        return true;
    }
    // Group names stand for every colour of that token: "BottleToken" counts "token_bottle_blue"
    // and the like.
    if (mParamName == "SimpleToken") {
        return endsWithColour(name, "token_");
    }
    if (mParamName == "BottleToken") {
        return endsWithColour(name, "token_bottle_");
    }
    if (mParamName == "Cristals") {
        return endsWithColour(name, "token_component_crystal_");
    }
    return name == mParamName;
}

std::optional<int32_t> DestroyTokensTarget::amount(const GameMessage& message) const {
    // A message without an object name is ignored rather than counted as a miss.
    if (!message.mObjectName) {
        return std::nullopt;
    }
    return matches(message.mObjectName) ? 1 : 0;
}

DestroyGameElementsTarget::DestroyGameElementsTarget(const std::string& param)
    : CountingTarget(GameElementDestroyed), mParamName(param) {}

std::optional<int32_t> DestroyGameElementsTarget::amount(const GameMessage& message) const {
    if (!message.mObjectName) {
        return std::nullopt;
    }
    // A missing type is compared as empty text; either the name or the type matching counts one.
    const char* type = message.mObjectType ? message.mObjectType : "";
    return mParamName == message.mObjectName || mParamName == type ? 1 : 0;
}

ActivateBoosterTarget::ActivateBoosterTarget(const std::string& param)
    : CountingTarget(BoosterUsed), mParamName(param) {}

std::optional<int32_t> ActivateBoosterTarget::amount(const GameMessage& message) const {
    const char* booster = messageText(message.mParam0);
    // Param0 is read as text; a null pointer counts 0.
    return booster && mParamName == booster ? 1 : 0;
}

void CollectStarsTarget::onGameMessage(GameMessage& message) {
    if (message.mType == LevelWon) {
        mCounter = 0;
        // Stars are not summed here: each win clears the counter, and only a goal of 0 or less is
        // reached.
        if (mGoal <= 0) {
            mReached = true;
        }
    }
}

BeatBestScoreTarget::BeatBestScoreTarget() : CountingTarget(BestScoreBeaten) {}

ActivateSuperModeIngameTarget::ActivateSuperModeIngameTarget() : CountingTarget(SuperModeStarted) {}

ActivateSuperModeInlevelTarget::ActivateSuperModeInlevelTarget() : CountingTarget(SuperModeStarted, LevelStarted) {}

ProcessTotemTarget::ProcessTotemTarget(const std::string& param)
    : CountingTarget(TotemProcessed), mTotem(totemNumber(param)) {}

// Numbers follow list position from 1: "WhiteTotem" is 3; an unknown name gives 0.
int32_t ProcessTotemTarget::totemNumber(const std::string& name) {
    const char* const names[] = {"GreenTotem", "BlueTotem",   "WhiteTotem", "YellowTotem",
                                 "RedTotem",   "OrangeTotem", "PurpleTotem"};
    for (int i = 0; i < 7; ++i) {
        if (name == names[i]) {
            return i + 1;
        }
    }
    return 0;
}

std::optional<int32_t> ProcessTotemTarget::amount(const GameMessage& message) const {
    // A totem number of 0 never counts, so an unknown name never reaches a positive goal.
    return mTotem != 0 && message.mParam0 == mTotem ? 1 : 0;
}

DestroyLinesTarget::DestroyLinesTarget() : CountingTarget(LineDestroyed) {}

GetKeyBountyTarget::GetKeyBountyTarget() : CountingTarget(KeyBountyTaken) {}

DestroyQueueTarget::DestroyQueueTarget() : CountingTarget(QueueItemDestroyed) {}

DestroyFireflyTarget::DestroyFireflyTarget() : CountingTarget(FireflyDestroyed) {}

void UnlockAllUpgradesTarget::onGameMessage(GameMessage& message) {
    // Any one message of this kind reaches the target; there is no counter.
    if (message.mType == AllUpgradesBought) {
        mReached = true;
    }
}

} // namespace M3
