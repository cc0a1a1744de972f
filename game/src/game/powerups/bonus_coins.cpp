/*
 * Coins bonus visuals: the action effect follows the bonus centre on screen, bursts on Throw and
 * is silenced on stop.
 */
#include "game/powerups/bonus_coins.h"

namespace M3 {

BonusCoins::BonusCoins(const BonusCoins& other) : IBonus(other) { mAction.copyFrom(other.mAction); }

void BonusCoins::init() {
    IBonus::init();
    mAction.take("coins_bonus_action_fx");
}

void BonusCoins::update(float dt) {
    IBonus::update(dt);
    // Placed again every frame so the effect tracks the camera.
    mAction.setPosition(toScreen(mCentre));
    mAction.update(dt);
}

void BonusCoins::render() { mAction.draw(); }

void BonusCoins::onThrow() {
    mAction.setEmission(true);
    mAction.restart();
    playSound("bonus_coins_sound");
}

void BonusCoins::stop() {
    reset();
    mAction.setEmission(false);
    mAction.restart();
}

} // namespace M3
