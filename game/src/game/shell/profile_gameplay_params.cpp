#include "game/shell/profile_gameplay_params.h"

#include "game/shell/save_game_input_serializer.h"
#include "game/shell/save_game_output_serializer.h"

namespace M3 {

#define M3_UPGRADE_FIELDS(X)                                                                                           \
    X(mTotemGreen)                                                                                                     \
    X(mTotemBlue)                                                                                                      \
    X(mTotemWhite)                                                                                                     \
    X(mTotemYellow)                                                                                                    \
    X(mTotemRed)                                                                                                       \
    X(mTotemOrange)                                                                                                    \
    X(mTotemPurple)                                                                                                    \
    X(mEntitySuperMode)                                                                                                \
    X(mEntityMaxCrystalsOnField)                                                                                       \
    X(mEntityScoresPerCrystal)                                                                                         \
    X(mBonusDynamite)                                                                                                  \
    X(mBonusColorBomb)                                                                                                 \
    X(mBonusCoins)                                                                                                     \
    X(mBonusTime)                                                                                                      \
    X(mBonusAvailableMoves)                                                                                            \
    X(mBonusLightning)

#define M3_UNLOCK_FIELDS(X)                                                                                            \
    X(mRushModeBooster)                                                                                                \
    X(mCrystalsCountBooster)                                                                                           \
    X(mCrystalPointsBooster)                                                                                           \
    X(mTimeBooster)                                                                                                    \
    X(mBombBooster)                                                                                                    \
    X(mRushModeActivatorBooster)                                                                                       \
    X(mCrystalCollectorBooster)                                                                                        \
    X(mAdditionalGoalsEnable)                                                                                          \
    X(mKeysWndEnable)

int ProfileGameplayParams::EntitiesUpgrades::save(SaveGameOutputSerializer& out) {
    int result = 0;
#define M3_SAVE(member) result = out.saveInt(#member, member);
    M3_UPGRADE_FIELDS(M3_SAVE)
#undef M3_SAVE
    return result;
}

int ProfileGameplayParams::EntitiesUpgrades::load(SaveGameInputSerializer& in) {
    int result = 0;
#define M3_LOAD(member) result = in.loadInt(#member, member);
    M3_UPGRADE_FIELDS(M3_LOAD)
#undef M3_LOAD
    return result;
}

int ProfileGameplayParams::Unlocks::save(SaveGameOutputSerializer& out) {
    int result = 0;
#define M3_SAVE(member) result = out.saveBool(#member, member);
    M3_UNLOCK_FIELDS(M3_SAVE)
#undef M3_SAVE
    return result;
}

int ProfileGameplayParams::Unlocks::load(SaveGameInputSerializer& in) {
    int result = 0;
#define M3_LOAD(member) result = in.loadBool(#member, member);
    M3_UNLOCK_FIELDS(M3_LOAD)
#undef M3_LOAD
    return result;
}

int ProfileGameplayParams::save(SaveGameOutputSerializer& out) {
    out.saveInt("mLastUnlockedLevel", mLastUnlockedLevel);
    out.saveInt("mSlotMachineGamesCount", mSlotMachineGamesCount);
    out.saveInt("mCrystalsCount", mCrystalsCount);
    out.saveObject("mEntitiesUpgrades", mEntitiesUpgrades);
    out.saveInt("mSlotMachineChipsCount", mSlotMachineChipsCount);
    out.saveInt("mMasksCount", mMasksCount);
    out.saveList("mBoosterSlots", std::vector<int32_t>(mBoosterSlots, mBoosterSlots + kBoosterSlotCount));
    out.saveInt("mKeyCount", mKeyCount);
    out.saveList("mCompletedKeyLevelsList", mCompletedKeyLevelsList);
    out.saveBool("mGameCompleted", mGameCompleted);
    out.saveObject("mUnlocks", mUnlocks);
    return out.saveBool("mGameStarted", mGameStarted);
}

int ProfileGameplayParams::load(SaveGameInputSerializer& in) {
    in.loadInt("mLastUnlockedLevel", mLastUnlockedLevel);
    in.loadInt("mSlotMachineGamesCount", mSlotMachineGamesCount);
    in.loadInt("mCrystalsCount", mCrystalsCount);
    in.loadObject("mEntitiesUpgrades", mEntitiesUpgrades);
    in.loadInt("mSlotMachineChipsCount", mSlotMachineChipsCount);
    in.loadInt("mMasksCount", mMasksCount);
    // The slots are read through a list of the stored length; a file that
    // claims more than three fills only the three that exist.
    std::vector<int32_t> slots(mBoosterSlots, mBoosterSlots + kBoosterSlotCount);
    if (in.loadList("mBoosterSlots", slots) == 0) {
        for (int i = 0; i < kBoosterSlotCount; ++i) {
            mBoosterSlots[i] = size_t(i) < slots.size() ? slots[size_t(i)] : -1;
        }
    }
    in.loadInt("mKeyCount", mKeyCount);
    in.loadList("mCompletedKeyLevelsList", mCompletedKeyLevelsList);
    in.loadBool("mGameCompleted", mGameCompleted);
    in.loadObject("mUnlocks", mUnlocks);
    return in.loadBool("mGameStarted", mGameStarted);
}

bool removeSelectedBooster(ProfileGameplayParams& params, int kind) {
    for (int32_t& slot : params.mBoosterSlots) {
        if (slot == kind) {
            slot = -1;
            return true;
        }
    }
    return false;
}

} // namespace M3
