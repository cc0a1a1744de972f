// A profile's progress: map position, currencies, booster choice, upgrade
// levels, keys, unlock flags and game flags.
#pragma once

#include "game/shell/save_game_serializer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace M3 {

struct ProfileGameplayParams : ISaveGameRecord {
    static constexpr int kBoosterSlotCount = 3;

    // Upgrade levels; 0 = not yet available.
    struct EntitiesUpgrades : ISaveGameRecord {
        int32_t mTotemGreen = 0;
        int32_t mTotemBlue = 0;
        int32_t mTotemWhite = 0;
        int32_t mTotemYellow = 0;
        int32_t mTotemRed = 0;
        int32_t mTotemOrange = 0;
        int32_t mTotemPurple = 0;
        int32_t mEntitySuperMode = 1;
        int32_t mEntityMaxCrystalsOnField = 1;
        int32_t mEntityScoresPerCrystal = 1;
        int32_t mBonusDynamite = 0;
        int32_t mBonusColorBomb = 0;
        int32_t mBonusCoins = 0;
        int32_t mBonusTime = 0;
        int32_t mBonusAvailableMoves = 0;
        int32_t mBonusLightning = 0;

        virtual ~EntitiesUpgrades() = default;
        int save(SaveGameOutputSerializer& out) override;
        int load(SaveGameInputSerializer& in) override;
        // The stored members in stored order, for save() and load() alike.
        template <class Io> int fields(Io& io);
    };

    struct Unlocks : ISaveGameRecord {
        bool mRushModeBooster = false;
        bool mCrystalsCountBooster = false;
        bool mCrystalPointsBooster = false;
        bool mTimeBooster = false;
        bool mBombBooster = false;
        bool mRushModeActivatorBooster = false;
        bool mCrystalCollectorBooster = false;
        bool mAdditionalGoalsEnable = false;
        bool mKeysWndEnable = false;

        virtual ~Unlocks() = default;
        int save(SaveGameOutputSerializer& out) override;
        int load(SaveGameInputSerializer& in) override;
        // The stored members in stored order, for save() and load() alike.
        template <class Io> int fields(Io& io);
    };

    int32_t mLastUnlockedLevel = 0;
    int32_t mSlotMachineGamesCount = 0;
    int32_t mCrystalsCount = 0;
    int32_t mSlotMachineChipsCount = 0;
    int32_t mMasksCount = 0;
    // Booster kinds 0 to 6 for the next level; -1 = empty slot.
    int32_t mBoosterSlots[kBoosterSlotCount] = {-1, -1, -1};
    EntitiesUpgrades mEntitiesUpgrades;
    int32_t mKeyCount = 0;
    // Level resource names whose key has been earned.
    std::vector<std::string> mCompletedKeyLevelsList;
    bool mGameCompleted = false;
    Unlocks mUnlocks;
    bool mGameStarted = false;
    // A won level whose win the map has not handled yet (the game ended
    // first): the map unlocks what it opens on its next visit. Empty when none.
    std::string mWonLevelToUnlock;

    virtual ~ProfileGameplayParams() = default;
    int save(SaveGameOutputSerializer& out) override;
    int load(SaveGameInputSerializer& in) override;
    // The stored members in stored order, for save() and load() alike.
    template <class Io> int fields(Io& io);
};

// Empties the first of the profile's slots holding the kind; false when none does.
bool removeSelectedBooster(ProfileGameplayParams& params, int kind);

} // namespace M3
