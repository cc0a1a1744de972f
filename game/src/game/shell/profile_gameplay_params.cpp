/*
 * Each record's save() and load() share one templated field list, so the stored names and order
 * cannot drift apart between writing and reading. The upgrade levels and unlock flags are written
 * as nested members inside the progress record. Each list returns the result of its last field,
 * except the progress record's list, which returns the result of mGameStarted.
 * removeSelectedBooster works directly on the slot array that the list reads and writes.
 */
#include "game/shell/profile_gameplay_params.h"

#include "game/shell/save_game_input_serializer.h"
#include "game/shell/save_game_output_serializer.h"

namespace M3 {

template <class Io> int ProfileGameplayParams::EntitiesUpgrades::fields(Io& io) {
    io.field("mTotemGreen", mTotemGreen);
    io.field("mTotemBlue", mTotemBlue);
    io.field("mTotemWhite", mTotemWhite);
    io.field("mTotemYellow", mTotemYellow);
    io.field("mTotemRed", mTotemRed);
    io.field("mTotemOrange", mTotemOrange);
    io.field("mTotemPurple", mTotemPurple);
    io.field("mEntitySuperMode", mEntitySuperMode);
    io.field("mEntityMaxCrystalsOnField", mEntityMaxCrystalsOnField);
    io.field("mEntityScoresPerCrystal", mEntityScoresPerCrystal);
    io.field("mBonusDynamite", mBonusDynamite);
    io.field("mBonusColorBomb", mBonusColorBomb);
    io.field("mBonusCoins", mBonusCoins);
    io.field("mBonusTime", mBonusTime);
    io.field("mBonusAvailableMoves", mBonusAvailableMoves);
    return io.field("mBonusLightning", mBonusLightning);
}

int ProfileGameplayParams::EntitiesUpgrades::save(SaveGameOutputSerializer& out) { return fields(out); }

int ProfileGameplayParams::EntitiesUpgrades::load(SaveGameInputSerializer& in) { return fields(in); }

template <class Io> int ProfileGameplayParams::Unlocks::fields(Io& io) {
    io.field("mRushModeBooster", mRushModeBooster);
    io.field("mCrystalsCountBooster", mCrystalsCountBooster);
    io.field("mCrystalPointsBooster", mCrystalPointsBooster);
    io.field("mTimeBooster", mTimeBooster);
    io.field("mBombBooster", mBombBooster);
    io.field("mRushModeActivatorBooster", mRushModeActivatorBooster);
    io.field("mCrystalCollectorBooster", mCrystalCollectorBooster);
    io.field("mAdditionalGoalsEnable", mAdditionalGoalsEnable);
    return io.field("mKeysWndEnable", mKeysWndEnable);
}

int ProfileGameplayParams::Unlocks::save(SaveGameOutputSerializer& out) { return fields(out); }

int ProfileGameplayParams::Unlocks::load(SaveGameInputSerializer& in) { return fields(in); }

template <class Io> int ProfileGameplayParams::fields(Io& io) {
    io.field("mLastUnlockedLevel", mLastUnlockedLevel);
    io.field("mSlotMachineGamesCount", mSlotMachineGamesCount);
    io.field("mCrystalsCount", mCrystalsCount);
    io.field("mEntitiesUpgrades", mEntitiesUpgrades);
    io.field("mSlotMachineChipsCount", mSlotMachineChipsCount);
    io.field("mMasksCount", mMasksCount);
    // A file that claims more than three slots fills only the three that
    // exist; one that names fewer leaves the rest empty.
    io.field("mBoosterSlots", mBoosterSlots, -1);
    io.field("mKeyCount", mKeyCount);
    io.field("mCompletedKeyLevelsList", mCompletedKeyLevelsList);
    io.field("mGameCompleted", mGameCompleted);
    io.field("mUnlocks", mUnlocks);
    // The result is taken here, before the optional win entry, so a save without mWonLevelToUnlock
    // (the usual one) does not make load report a failure.
    const int result = io.field("mGameStarted", mGameStarted);
    // Kept in the save so that a win outlives a game closed on its end
    // window; written only while there is one, so a save without it (the
    // usual one) reads as no win left to handle.
    if (!io.isOutput() || !mWonLevelToUnlock.empty()) {
        io.field("mWonLevelToUnlock", mWonLevelToUnlock);
    }
    return result;
}

int ProfileGameplayParams::save(SaveGameOutputSerializer& out) { return fields(out); }

int ProfileGameplayParams::load(SaveGameInputSerializer& in) { return fields(in); }

bool removeSelectedBooster(ProfileGameplayParams& params, int kind) {
    // Slots are searched in order and the search stops at the first match: slots {2, 2, -1} with
    // kind 2 become {-1, 2, -1} and the call returns true.
    for (int32_t& slot : params.mBoosterSlots) {
        if (slot == kind) {
            // -1 is the empty-slot value the defaults use, so the slot reads as free afterwards.
            slot = -1;
            return true;
        }
    }
    return false;
}

} // namespace M3
