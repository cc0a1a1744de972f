/*
 * Applies level-completion unlocks to the current profile's gameplay params, and marks each item
 * it grants by setting that item's entry in the caller's flags array. Upgrades come from a fixed
 * table keyed by level resource name, and each row holds a pointer to the member it raises.
 * Boosters and features come from the pairs that loadConfig reads, and their unlock names are
 * matched against a second table. Without a profile system or a current profile, nothing changes.
 * loadConfig must run before unlockElementsForLevel, which otherwise finds no pairs.
 */
#include "game/shell/unlock_elements_manager.h"

#include "game/shell/profile.h"
#include "game/shell/tolvaro_profile_system.h"

#include "file_system.h"

#include <pugixml.hpp>

#include <cstring>

namespace M3 {

namespace {

using Upgrades = ProfileGameplayParams::EntitiesUpgrades;
using Unlocks = ProfileGameplayParams::Unlocks;

// Each row is one level: the upgrade member it grants and the flags index set when the grant
// happens.
struct LevelUpgrade {
    const char* level;
    int32_t Upgrades::*upgrade;
    int flag;
};

// Each level name appears once, so the lookup stops at the first match. Flags arrays must hold at
// least kFlagCount (24) entries, because the highest index either table writes is 23.
const LevelUpgrade kLevelUpgrades[] = {
    {"level_1_5_lvl", &Upgrades::mTotemRed, 0},
    {"level_1_10_lvl", &Upgrades::mBonusDynamite, 7},
    {"level_1_15_lvl", &Upgrades::mTotemGreen, 1},
    {"level_1_20_lvl", &Upgrades::mBonusCoins, 8},
    {"level_1_25_lvl", &Upgrades::mTotemBlue, 2},
    {"level_1_30_lvl", &Upgrades::mBonusAvailableMoves, 9},
    {"level_1_35_lvl", &Upgrades::mTotemYellow, 4},
    {"level_1_40_lvl", &Upgrades::mBonusLightning, 10},
    {"level_1_45_lvl", &Upgrades::mTotemOrange, 3},
    {"level_1_50_lvl", &Upgrades::mBonusTime, 11},
    {"level_1_55_lvl", &Upgrades::mTotemPurple, 5},
    {"level_1_60_lvl", &Upgrades::mBonusColorBomb, 12},
    {"level_1_65_lvl", &Upgrades::mTotemWhite, 6},
};

// Finishing this level marks the game completed. It has no upgrade row, so that check runs only
// after the table finds no match.
const char* const kLastLevel = "level_1_70_lvl";

struct UnlockName {
    const char* name;
    bool Unlocks::*unlock;
    int flag;
};

// Maps a config unlock name to its member and flags index. A name that is not listed here unlocks
// nothing.
const UnlockName kUnlockNames[] = {
    {"RushModeBooster", &Unlocks::mRushModeBooster, 17},
    {"CrystalsCountBooster", &Unlocks::mCrystalsCountBooster, 18},
    {"CrystalPointsBooster", &Unlocks::mCrystalPointsBooster, 19},
    {"TimeBooster", &Unlocks::mTimeBooster, 20},
    {"BombBooster", &Unlocks::mBombBooster, 21},
    {"RushModeActivatorBooster", &Unlocks::mRushModeActivatorBooster, 22},
    {"CrystalCollectorBooster", &Unlocks::mCrystalCollectorBooster, 23},
    {"AdditionalGoals", &Unlocks::mAdditionalGoalsEnable, 15},
    {"KeysWnd", &Unlocks::mKeysWndEnable, 16},
};

// Null when there is no profile system or no current profile, and then callers return without
// touching the flags.
Profile* currentProfile() {
    TolvaroProfileSystem* profiles = TolvaroProfileSystem::instance();
    return profiles ? profiles->getCurrentProfile() : nullptr;
}

} // namespace

void UnlockElementsManager::loadConfig() {
    KX::FileSystem* fs = KX::FileSystem::instance();
    char* buffer = nullptr;
    if (!fs || fs->readFile("unlocks_config_xml", buffer) != 0) {
        return;
    }
    loadConfig(buffer, std::strlen(buffer));
    delete[] buffer;
}

void UnlockElementsManager::loadConfig(const char* bytes, size_t size) {
    pugi::xml_document document;
    // When parsing fails, the earlier entries in mUnlocks stay as they were.
    if (!document.load_buffer(bytes, size)) {
        return;
    }
    // Walks every element sibling after the first <unlock> under <root>, whatever its name, and
    // appends one pair per element.
    for (pugi::xml_node node = document.child("root").child("unlock"); node; node = node.next_sibling()) {
        if (node.type() == pugi::node_element) {
            mUnlocks.emplace_back(node.attribute("level").value(), node.attribute("unlock").value());
        }
    }
}

void UnlockElementsManager::unlockUpgradesForLevel(uint8_t* flags, const std::string& level) {
    Profile* profile = currentProfile();
    if (!profile) {
        return;
    }
    ProfileGameplayParams& params = profile->mGamePlayParams;
    for (const LevelUpgrade& row : kLevelUpgrades) {
        if (level == row.level) {
            int32_t& upgrade = params.mEntitiesUpgrades.*row.upgrade;
            // Only a first grant counts. For example, "level_1_5_lvl" with mTotemRed at 0 sets it
            // to 1 and sets flags[0]. Replaying that level finds 1, so it changes nothing. A
            // higher value is never lowered.
            if (upgrade < 1) {
                upgrade = 1;
                flags[row.flag] = 1;
            }
            return;
        }
    }
    if (level == kLastLevel && !params.mGameCompleted) {
        params.mGameCompleted = true;
        flags[GameCompletedFlag] = 1;
    }
}

void UnlockElementsManager::unlockElementsForLevel(const std::string& level, uint8_t* flags) {
    for (const auto& entry : mUnlocks) {
        // Every pair for the level is applied, so one level can unlock several things.
        if (entry.first == level) {
            setUnlock(flags, entry.second);
        }
    }
}

void UnlockElementsManager::setUnlock(uint8_t* flags, const std::string& name) {
    Profile* profile = currentProfile();
    if (!profile) {
        return;
    }
    for (const UnlockName& row : kUnlockNames) {
        if (name == row.name) {
            // Unlike upgrades, the flag is set again even when the item was already unlocked.
            profile->mGamePlayParams.mUnlocks.*row.unlock = true;
            flags[row.flag] = 1;
            return;
        }
    }
}

} // namespace M3
