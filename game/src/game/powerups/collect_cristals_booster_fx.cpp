/*
 * Runs the crystal collector's effect. On start it restarts the particles, records every crystal
 * cell of the bound board and plays the collector sound. When its life runs out, it finishes and
 * only then lets the booster gather the crystals.
 */
#include "game/powerups/collect_cristals_booster_fx.h"

#include "game/level/match3_game_extension.h"
#include "game/powerups/booster.h"
#include "game/powerups/crystal_collector_booster.h"
#include "sound_system/sound_manager.h"

namespace M3 {

void CollectCristalsBoosterFX::start() {
    restartEffect();
    collectCrystalCells();
    IBoosterFX::start();
    if (KX::SoundManager* sounds = KX::SoundManager::instance()) {
        sounds->playSound("booster_crystals_collector_sound");
    }
}

void CollectCristalsBoosterFX::collectCrystalCells() {
    if (mGame) {
        collectCrystalTokens(mGame->mField, mCells);
    }
}

void CollectCristalsBoosterFX::onLifeOver() {
    // The clock and controller are cleared and the state set to Finished, so BoosterSystem::update
    // drops this effect after this frame.
    mElapsed = 0.0f;
    mGame = nullptr;
    mState = Finished;
    if (mBooster) {
        // apply uses the booster's own controller, so clearing mGame above does not stop the
        // gathering.
        mBooster->apply();
    }
}

} // namespace M3
