/*
 * Starting the effect applies the booster's dynamite; ending unbinds the game and marks the effect
 * finished.
 */
#include "game/powerups/bomb_booster_fx.h"

#include "game/powerups/booster.h"

namespace M3 {

void BombBoosterFX::start() {
    restartEffect();
    if (mBooster) {
        mBooster->apply();
    }
    IBoosterFX::start();
}

void BombBoosterFX::onLifeOver() {
    mGame = nullptr;
    mElapsed = 0.0f;
    mState = Finished;
}

} // namespace M3
