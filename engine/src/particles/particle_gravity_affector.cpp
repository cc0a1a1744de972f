/*
 * Accelerates each live particle along `mDirection` with a pull read once per update on the
 * emitter's clock. A per-slot speed starts at zero in `initParticle` and grows by g·dt each frame.
 * `attach` sizes the speed table to the emitter's pool, so it must come first.
 */
#include "particles/particle_gravity_affector.h"

#include "iarchive.h"
#include "nvp.h"
#include "particles/particle_emitter.h"
#include "xml_iarchive.h"
#include "xml_oarchive.h"

namespace KX {

ParticleGravityAffector::ParticleGravityAffector() {
    // A new affector starts with a force range of 0 to 5; a loaded file replaces `mForce` through
    // `members`.
    mForce.setRange(0.0f, 5.0f);
    mForce.resetLines();
}

ParticleGravityAffector::ParticleGravityAffector(const ParticleGravityAffector& other)
    : ParticleAffector(other), mForce(other.mForce), mDirection(other.mDirection) {}

void ParticleGravityAffector::attach(ParticleEmitter* emitter) {
    ParticleAffector::attach(emitter);
    mSpeeds.assign(size_t(emitter->mMaxParticlesCount > 0 ? emitter->mMaxParticlesCount : 0), 0.0f);
}

void ParticleGravityAffector::resize(int poolSize) { mSpeeds.resize(size_t(poolSize > 0 ? poolSize : 0), 0.0f); }

// Clears the slot's speed so a reused slot does not inherit the last particle's motion.
void ParticleGravityAffector::initParticle(int slot) { mSpeeds[size_t(slot)] = 0.0f; }

void ParticleGravityAffector::update(float dt) {
    const int count = mEmitter->mCapacity < int(mSpeeds.size()) ? mEmitter->mCapacity : int(mSpeeds.size());
    const float g = mForce.getAverage(mEmitter->emitterIndex());
    Particle* particles = mEmitter->mParticles;
    for (int i = 0; i < count; ++i) {
        Particle& p = particles[i];
        if (p.dead) {
            continue;
        }
        // d = v·dt + ½·g·dt². With v 0, g 4 and dt 0.5, d is 0.5 and v becomes 2; the next frame
        // gives d = 1 + 0.5 = 1.5, scaled by `mDirection`.
        float d = mSpeeds[size_t(i)] * dt + 0.5f * g * dt * dt;
        p.position += mDirection * d;
        mSpeeds[size_t(i)] += g * dt;
    }
}

template <class Archive>
void ParticleGravityAffector::members(Archive& archive) {
    member(archive, nvp<TimedValueInterval<float>>("mForce", &mForce));
    member(archive, nvp<Vector2<float>>("mDirection", &mDirection));
}

void ParticleGravityAffector::serialize(IArchive& archive) { members(archive); }

void ParticleGravityAffector::load(XmlIArchive& archive) { members(archive); }

void ParticleGravityAffector::save(XmlOArchive& archive) { members(archive); }

} // namespace KX
