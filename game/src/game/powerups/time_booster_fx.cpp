/*
 * Drives the time booster's particle effect at its configured screen point.
 */
#include "game/powerups/time_booster_fx.h"

#include "game/powerups/booster.h"
#include "particles/particle_fx.h"

#include <pugixml.hpp>

#include <cstdlib>

namespace M3 {

namespace {

float readReal(const pugi::xml_attribute& attribute) {
    // An attribute that is missing, or that does not start with a number, reads as 0.
    return attribute ? static_cast<float>(std::strtod(attribute.value(), nullptr)) : 0.0f;
}

} // namespace

void TimeBoosterFX::init() {
    IBoosterFX::init();
    if (mEffect) {
        mEffect->mPosition = mPosition;
    }
}

void TimeBoosterFX::loadConfig(const pugi::xml_node& effect) {
    IBoosterFX::loadConfig(effect);
    const pugi::xml_node position = effect.child("Position");
    mPosition = KX::Vector2<float>(readReal(position.attribute("x")), readReal(position.attribute("y")));
}

void TimeBoosterFX::start() {
    // The effect restarts and the booster applies before the base start runs.
    restartEffect();
    if (mBooster) {
        mBooster->apply();
    }
    IBoosterFX::start();
}

void TimeBoosterFX::render() {
    if (mEffect) {
        mEffect->mPosition = mPosition;
        mEffect->draw();
    }
}

void TimeBoosterFX::reset() {
    IBoosterFX::reset();
    mElapsed = 0.0f;
}

// Ending marks the effect Finished and zeroes its timer; nothing else is reset.
void TimeBoosterFX::onLifeOver() {
    mState = Finished;
    mElapsed = 0.0f;
}

} // namespace M3
