/*
 * Loads the extra crystal count and hands it to the level's crystals controller when applied;
 * without a controller nothing changes.
 */
#include "game/powerups/crystals_count_booster.h"

#include "game/level/match3_game_extension.h"
#include "game/level/token_crystals_controller.h"

namespace M3 {

void CrystalsCountBooster::loadConfig(const pugi::xml_node& element) {
    IBooster::loadConfig(element);
    // The configuration's key keeps its historical spelling.
    mAdditionalCrystals = readInt(element, "AdditionalCristalsCount");
}

void CrystalsCountBooster::apply() {
    // applySelectedBoosters zeroes mExtraCrystals before firing, so this value lasts only for the
    // current level.
    if (mGame && mGame->mCrystalsController) {
        mGame->mCrystalsController->mExtraCrystals = mAdditionalCrystals;
    }
}

} // namespace M3
