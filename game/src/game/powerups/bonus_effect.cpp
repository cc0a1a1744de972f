/*
 * Wraps one particle effect that the bonus drives itself. take and copyFrom first give back any
 * held effect. adopt then pulls the new one out of the system's active list and mutes it, so it
 * emits only after setEmission(true). Every other call does nothing on an empty slot.
 */
#include "game/powerups/bonus_effect.h"

#include "particles/particle_fx.h"
#include "particles/particle_system.h"

namespace M3 {

void BonusEffect::adopt(KX::ParticleFX* effect) {
    mEffect = effect;
    if (!mEffect) {
        return;
    }
    // The bonus advances its effects itself; the system's pass would move
    // them a second time each frame.
    if (KX::ParticleSystem* particles = KX::ParticleSystem::instance()) {
        particles->unregisterActive(mEffect);
    }
    mEffect->setEmitCoef(0.0f);
}

void BonusEffect::take(const char* name) {
    release();
    KX::ParticleSystem* particles = KX::ParticleSystem::instance();
    // With no particle system or no name, the slot stays empty after the release.
    if (!particles || !name) {
        return;
    }
    adopt(particles->getParticleFX(name, false));
}

void BonusEffect::copyFrom(const BonusEffect& source) {
    release();
    KX::ParticleSystem* particles = KX::ParticleSystem::instance();
    if (!particles || !source.mEffect) {
        return;
    }
    adopt(particles->cloneParticleFX(source.mEffect));
}

void BonusEffect::release() {
    if (!mEffect) {
        return;
    }
    if (KX::ParticleSystem* particles = KX::ParticleSystem::instance()) {
        particles->releaseParticleFX(mEffect);
    } else {
        // With no system to take it back, the effect is deleted here.
        delete mEffect;
    }
    mEffect = nullptr;
}

void BonusEffect::setEmission(bool on) {
    if (mEffect) {
        mEffect->setEmitCoef(on ? 1.0f : 0.0f);
    }
}

void BonusEffect::restart() {
    if (mEffect) {
        mEffect->restart();
    }
}

void BonusEffect::setPosition(const KX::Vector2<float>& position) {
    if (mEffect) {
        mEffect->mPosition = position;
    }
}

void BonusEffect::update(float dt) {
    if (mEffect) {
        // An inactive effect is still updated, but with zero time, so it stays frozen.
        mEffect->update(mEffect->mActive ? dt : 0.0f);
    }
}

void BonusEffect::draw() {
    if (mEffect) {
        mEffect->draw();
    }
}

} // namespace M3
