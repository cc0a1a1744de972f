/*
 * Holds one achievement: its definition (title, descriptions and a TargetDef of reward parts) from
 * the configuration, and its progress (current part, parts paid, unlocked, target counter) from a
 * profile. load picks between the two through AchivmentsSystem's progress mode. onGameMessage
 * passes messages to the target and moves mCurrentPartID past every part whose target count has
 * been reached. takeRewards pays the crystals and chips of the parts between mTakenPartID and
 * mCurrentPartID into the current profile.
 */
#include "game/shell/common_achivment.h"

#include "game/shell/achivment_target.h"
#include "game/shell/achivments_system.h"
#include "game/shell/profile.h"
#include "game/shell/save_game_input_serializer.h"
#include "game/shell/save_game_output_serializer.h"
#include "game/shell/tolvaro_profile_system.h"

#include <algorithm>

namespace M3 {

// One field list serves writing and reading, so keys and order always match; the result is that of
// the last field.
template <class Io> int TargetPart::fields(Io& io) {
    io.field("mTargetCount", mTargetCount);
    io.field("mCrystals", mCrystals);
    return io.field("mSlotMachineChips", mSlotMachineChips);
}

int TargetPart::save(SaveGameOutputSerializer& out) { return fields(out); }

int TargetPart::load(SaveGameInputSerializer& in) { return fields(in); }

template <class Io> int TargetDef::fields(Io& io) {
    io.field("mType", mType);
    io.field("mParamName", mParamName);
    return io.field("mPartsList", mPartsList);
}

int TargetDef::save(SaveGameOutputSerializer& out) { return fields(out); }

int TargetDef::load(SaveGameInputSerializer& in) { return fields(in); }

CommonAchivment::CommonAchivment() = default;

CommonAchivment::~CommonAchivment() = default;

int32_t CommonAchivment::partTargetCount(int32_t part, const TargetDef& def) const {
    // A part outside the list has goal 0.
    if (part < 0 || part >= int32_t(def.mPartsList.size())) {
        return 0;
    }
    return def.mPartsList[size_t(part)].mTargetCount;
}

int CommonAchivment::onGameMessage(GameMessage& message) {
    // Without a target (create returns null for an unknown type), the achievement never advances.
    if (mUnlocked || !mTarget) {
        return 0;
    }
    mTarget->onGameMessage(message);
    if (!mTarget->mReached) {
        return 0;
    }
    // The flag is consumed here, so the next message starts from a clear state.
    mTarget->mReached = false;
    // One running counter against rising thresholds: a single message can
    // complete several parts.
    for (;;) {
        // With part counts 10, 25 and 50, a counter that jumps from 8 to 30 passes part 0: part
        // 1's goal 25 is met too, and it stops at part 2 with goal 50. The result is 1 for the
        // whole jump.
        ++mCurrentPartID;
        if (mCurrentPartID >= mPartCount) {
            mUnlocked = true;
            return 1;
        }
        mTarget->mGoal = partTargetCount(mCurrentPartID, mTargetDef);
        if (mTarget->mCounter < mTarget->mGoal) {
            return 1;
        }
    }
}

int CommonAchivment::save(SaveGameOutputSerializer& out) {
    out.saveInt("mCurrentPartID", mCurrentPartID);
    out.saveInt("mTakenPartID", mTakenPartID);
    // The result is that of the last write.
    int result = out.saveBool("mUnlocked", mUnlocked);
    if (mTarget) {
        result = out.saveObject("mTarget", *mTarget);
    }
    return result;
}

int CommonAchivment::load(SaveGameInputSerializer& in) {
    AchivmentsSystem* system = AchivmentsSystem::instance();
    // Without a system instance, a definition is read.
    if (system && system->mProgressMode) {
        return loadProgress(in);
    }
    return loadDefinition(in);
}

int CommonAchivment::loadProgress(SaveGameInputSerializer& in) {
    in.loadBool("mUnlocked", mUnlocked);
    in.loadInt("mCurrentPartID", mCurrentPartID);
    in.loadInt("mTakenPartID", mTakenPartID);
    // The file is the player's: indexes outside the parts would read and pay
    // parts that do not exist.
    mCurrentPartID = std::clamp(mCurrentPartID, int32_t(0), mPartCount);
    mTakenPartID = std::clamp(mTakenPartID, int32_t(0), mCurrentPartID);
    if (!mTarget) {
        // A bare ITarget keeps the counter but ignores every message, so the achievement no longer
        // advances.
        mTarget = std::make_unique<ITarget>();
        mTarget->mOwner = this;
    }
    const int result = in.loadObject("mTarget", *mTarget);
    // A stale flag would otherwise advance a part on the next message.
    mTarget->mReached = false;
    if (mCurrentPartID < mPartCount) {
        // The goal always comes from the definition, not from the file.
        mTarget->mGoal = partTargetCount(mCurrentPartID, mTargetDef);
    } else {
        mUnlocked = true;
    }
    return result;
}

int CommonAchivment::loadDefinition(SaveGameInputSerializer& in) {
    mUnlocked = false;
    in.loadString("mTitle", mTitle);
    in.loadString("mDescription0", mDescription0);
    in.loadString("mDescription1", mDescription1);
    in.loadString("mDescription2", mDescription2);
    const int result = in.loadObject("mTargetDef", mTargetDef);
    // The previous target and its counter are dropped; create may return null.
    mTarget.reset(ITarget::create(*this, mTargetDef));
    return result;
}

// Capped at the list size, so a part count above the defined parts never indexes past the list.
int32_t CommonAchivment::pendingEnd() const { return std::min(mCurrentPartID, int32_t(mTargetDef.mPartsList.size())); }

void CommonAchivment::takeRewards() {
    TolvaroProfileSystem* profiles = TolvaroProfileSystem::instance();
    Profile* profile = profiles ? profiles->getCurrentProfile() : nullptr;
    if (!profile || mTakenPartID >= mCurrentPartID) {
        return;
    }
    const int32_t end = std::min(pendingEnd(), mPartCount);
    for (int32_t i = std::max(mTakenPartID, int32_t(0)); i < end; ++i) {
        const TargetPart& part = mTargetDef.mPartsList[size_t(i)];
        profile->mGamePlayParams.mCrystalsCount += part.mCrystals;
        profile->mGamePlayParams.mSlotMachineChipsCount += part.mSlotMachineChips;
        // Advanced part by part: with taken 1 and current 3, parts 1 and 2 are paid and taken
        // becomes 3.
        mTakenPartID = i + 1;
    }
}

// Covers the same range takeRewards would pay, without paying it.
int32_t CommonAchivment::getPendingCrystals() const {
    int32_t sum = 0;
    for (int32_t i = std::max(mTakenPartID, int32_t(0)); i < std::min(pendingEnd(), mPartCount); ++i) {
        sum += mTargetDef.mPartsList[size_t(i)].mCrystals;
    }
    return sum;
}

int32_t CommonAchivment::getPendingChips() const {
    int32_t sum = 0;
    for (int32_t i = std::max(mTakenPartID, int32_t(0)); i < std::min(pendingEnd(), mPartCount); ++i) {
        sum += mTargetDef.mPartsList[size_t(i)].mSlotMachineChips;
    }
    return sum;
}

} // namespace M3
