/*
 * Loads the crystal points bonus and, when the booster acts, writes it into the level's extended
 * stats; any other stats type is left unchanged.
 */
#include "game/powerups/crystal_points_booster.h"

#include "game/level/level_stats_ext.h"
#include "game/level/match3_game_extension.h"

namespace M3 {

void CrystalPointsBooster::loadConfig(const pugi::xml_node& element) {
    IBooster::loadConfig(element);
    // A missing key reads as 0, replacing the default of 200.
    mAdditionalPoints = readInt(element, "AdditionalPoints");
}

void CrystalPointsBooster::apply() {
    if (!mGame) {
        return;
    }
    if (auto* stats = dynamic_cast<LevelStatsExt*>(mGame->mLevelStats)) {
        stats->mCrystalPointsBonus = mAdditionalPoints;
    }
}

} // namespace M3
