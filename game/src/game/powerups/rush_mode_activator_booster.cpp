/*
 * Lets this booster start super mode only when the level has a super mode controller whose state
 * is 0.
 */
#include "game/powerups/rush_mode_activator_booster.h"

#include "game/level/match3_game_extension.h"
#include "game/level/super_mode_controller.h"

namespace M3 {

bool RushModeActivatorBooster::canActivate() const {
    return mGame && mGame->mSuperModeController && mGame->mSuperModeController->mState == 0;
}

void RushModeActivatorBooster::apply() {
    if (mGame && mGame->mSuperModeController) {
        mGame->mSuperModeController->start();
    }
}

} // namespace M3
