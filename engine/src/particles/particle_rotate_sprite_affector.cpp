/*
 * Spins particle sprites without moving them. `initParticle` adds a random start angle to the
 * particle's angle and draws a per-slot factor. `update` then adds a shared spin times that factor
 * every frame. `attach` sizes the factor table, whose entries default to 1, and must come first.
 */
#include "particles/particle_rotate_sprite_affector.h"

#include "iarchive.h"
#include "kx_crt_rand.h"
#include "nvp.h"
#include "particles/particle_emitter.h"
#include "xml_iarchive.h"
#include "xml_oarchive.h"

namespace KX {

ParticleRotateSpriteAffector::ParticleRotateSpriteAffector(const ParticleRotateSpriteAffector& other)
    : ParticleAffector(other),
      mInitialAngleVelocity(other.mInitialAngleVelocity),
      mInitialMinAngle(other.mInitialMinAngle),
      mInitialMaxAngle(other.mInitialMaxAngle),
      mInitialRotateCoeffMin(other.mInitialRotateCoeffMin),
      mInitialRotateCoeffMax(other.mInitialRotateCoeffMax) {}

void ParticleRotateSpriteAffector::attach(ParticleEmitter* emitter) {
    ParticleAffector::attach(emitter);
    // Factors start at 1, so a slot that was never initialised spins at the plain rate.
    mFactors.assign(size_t(emitter->mMaxParticlesCount > 0 ? emitter->mMaxParticlesCount : 0), 1.0f);
}

void ParticleRotateSpriteAffector::resize(int poolSize) { mFactors.resize(size_t(poolSize > 0 ? poolSize : 0), 1.0f); }

void ParticleRotateSpriteAffector::initParticle(int slot) {
    // Two draws per new particle, in this order: angle first, then factor.
    float r1 = float(crtRand()) / float(kCrtRandMax);
    // The offset is added to the angle the particle already has, not put in its place.
    mEmitter->mParticles[slot].angle += mInitialMinAngle + r1 * (mInitialMaxAngle - mInitialMinAngle);
    float r2 = float(crtRand()) / float(kCrtRandMax);
    // With both coefficients at their default of 0, the factor is 0 and the sprite never spins.
    mFactors[size_t(slot)] = mInitialRotateCoeffMin + r2 * (mInitialRotateCoeffMax - mInitialRotateCoeffMin);
}

void ParticleRotateSpriteAffector::update(float dt) {
    const int count = mEmitter->mCapacity < int(mFactors.size()) ? mEmitter->mCapacity : int(mFactors.size());
    // Read once per update and shared by all particles. For example, 90 deg/s with dt 0.1 and
    // factor 0.5 turns a sprite 4.5 degrees this frame.
    const float spin = mInitialAngleVelocity.getAverage(mEmitter->emitterIndex()) * dt;
    Particle* particles = mEmitter->mParticles;
    for (int i = 0; i < count; ++i) {
        Particle& p = particles[i];
        if (!p.dead) {
            p.angle += spin * mFactors[size_t(i)];
        }
    }
}

template <class Archive>
void ParticleRotateSpriteAffector::members(Archive& archive) {
    member(archive, nvp<TimedValueInterval<float>>("mInitialAngleVelocity", &mInitialAngleVelocity));
    member(archive, nvp<float>("mInitialMinAngle", &mInitialMinAngle));
    member(archive, nvp<float>("mInitialMaxAngle", &mInitialMaxAngle));
    member(archive, nvp<float>("mInitialRotateCoeffMin", &mInitialRotateCoeffMin));
    member(archive, nvp<float>("mInitialRotateCoeffMax", &mInitialRotateCoeffMax));
}

void ParticleRotateSpriteAffector::serialize(IArchive& archive) { members(archive); }

void ParticleRotateSpriteAffector::load(XmlIArchive& archive) { members(archive); }

void ParticleRotateSpriteAffector::save(XmlOArchive& archive) { members(archive); }

} // namespace KX
