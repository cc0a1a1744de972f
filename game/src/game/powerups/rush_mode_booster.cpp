#include "game/powerups/rush_mode_booster.h"

#include "game/level/match3_game_extension.h"
#include "game/level/super_mode_controller.h"

namespace M3 {

void RushModeBooster::loadConfig(const pugi::xml_node& element) {
    IBooster::loadConfig(element);
    mTimeIncrement = readFloat(element, "TimeIncrement");
}

// Set, not added: two rush mode boosters in one level give the same bonus.
void RushModeBooster::apply() {
    if (mGame && mGame->mSuperModeController) {
        mGame->mSuperModeController->mExtraDuration = mTimeIncrement;
    }
}

} // namespace M3
