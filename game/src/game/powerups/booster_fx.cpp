/*
 * Drives a booster effect's particle effect and lifetime. init takes the named particle effect and
 * removes it from the particle system's active list. update advances the particles and the
 * effect's clock. Once the configured life has passed while the effect is running, the subclass's
 * onLifeOver takes over.
 */
#include "game/powerups/booster_fx.h"

#include "particles/particle_fx.h"
#include "particles/particle_system.h"

#include <pugixml.hpp>

#include <cstdlib>

namespace M3 {

IBoosterFX::~IBoosterFX() {
    if (KX::ParticleSystem* particles = KX::ParticleSystem::instance()) {
        particles->releaseParticleFX(mEffect);
    }
}

void IBoosterFX::init() {
    KX::ParticleSystem* particles = KX::ParticleSystem::instance();
    if (!particles) {
        return;
    }
    // Any effect from an earlier init is handed back first, so repeated inits never hold two
    // particle effects.
    particles->releaseParticleFX(mEffect);
    mEffect = nullptr;
    if (mEffectName.empty()) {
        return;
    }
    mEffect = particles->getParticleFX(mEffectName, false);
    if (!mEffect) {
        return;
    }
    // The effect runs on the booster's clock, not on the particle system's.
    particles->unregisterActive(mEffect);
}

void IBoosterFX::loadConfig(const pugi::xml_node& effect) {
    mEffectName = effect.child("EffectName").attribute("value").as_string("");
    const pugi::xml_attribute life = effect.child("LifeTime").attribute("value");
    // A missing LifeTime gives 0, which ends the effect on its first running update.
    mLife = life ? static_cast<float>(std::strtod(life.value(), nullptr)) : 0.0f;
}

void IBoosterFX::start() { mState = Running; }

void IBoosterFX::update(float dt) {
    // The particles animate even while idle; only the clock and the life check wait for start().
    if (mEffect) {
        mEffect->update(dt);
    }
    if (mState == Idle) {
        return;
    }
    mElapsed += dt;
    // Only a running effect can end: a finished one has already acted.
    if (mState == Running && mLife <= mElapsed) {
        onLifeOver();
    }
}

void IBoosterFX::reset() { mState = Idle; }

void IBoosterFX::restartEffect() {
    if (mEffect) {
        mEffect->restart();
    }
}

} // namespace M3
