#include "game/powerups/booster_system.h"

#include "game/level/level_stats_ext.h"
#include "game/level/match3_game_extension.h"

namespace M3 {

void BoosterSystem::applySelectedBoosters() {
    if (!mGame) {
        return;
    }
    // The crystal points bonus lives for one level.
    if (auto* stats = dynamic_cast<LevelStatsExt*>(mGame->mLevelStats)) {
        stats->mCrystalPointsBonus = 0;
    }
}

} // namespace M3
