/*
 * Gives each new particle a fixed direction and speed in `initParticle`, then moves it by
 * velocity·direction·dt every update. Nothing changes the motion after birth. `attach` sizes the
 * motion table to the emitter's pool, so it must come before `initParticle` and `update`.
 */
#include "particles/particle_linear_movement_affector.h"

#include "iarchive.h"
#include "kx_crt_rand.h"
#include "nvp.h"
#include "particles/particle_emitter.h"
#include "xml_iarchive.h"
#include "xml_oarchive.h"

namespace KX {

ParticleLinearMovementAffector::ParticleLinearMovementAffector(const ParticleLinearMovementAffector& other)
    : ParticleAffector(other), mInitialDirection(other.mInitialDirection), mInitialVelocity(other.mInitialVelocity) {}

void ParticleLinearMovementAffector::attach(ParticleEmitter* emitter) {
    ParticleAffector::attach(emitter);
    mMotions.assign(size_t(emitter->mMaxParticlesCount > 0 ? emitter->mMaxParticlesCount : 0), Motion());
}

// Existing motions are kept; new slots start with no motion.
void ParticleLinearMovementAffector::resize(int poolSize) { mMotions.resize(size_t(poolSize > 0 ? poolSize : 0)); }

void ParticleLinearMovementAffector::initParticle(int slot) {
    // One draw serves both components, so the direction lies on the segment from lo to hi. For
    // example, lo (0,1), hi (1,0) and e 0.25 give (0.25, 0.75), whose length of about 0.79 scales
    // the speed.
    float e = float(crtRand()) / float(kCrtRandMax);
    const Vector2<float>& lo = mInitialDirection.mMinVal;
    const Vector2<float>& hi = mInitialDirection.mMaxVal;
    Motion& motion = mMotions[size_t(slot)];
    motion.directionX = lo.x + e * (hi.x - lo.x);
    motion.directionY = lo.y + e * (hi.y - lo.y);
    // The speed is read once at birth; later changes on the emitter's clock do not reach particles
    // already moving.
    motion.velocity = mInitialVelocity.getAverage(mEmitter->emitterIndex());
}

void ParticleLinearMovementAffector::update(float dt) {
    // The count is capped at the table size so `motions[i]` stays in range.
    const int count = mEmitter->mCapacity < int(mMotions.size()) ? mEmitter->mCapacity : int(mMotions.size());
    Particle* particles = mEmitter->mParticles;
    const Motion* motions = mMotions.data();
    for (int i = 0; i < count; ++i) {
        Particle& p = particles[i];
        if (p.dead) {
            continue;
        }
        const Motion& m = motions[i];
        float vx = m.velocity * m.directionX;
        float vy = m.velocity * m.directionY;
        p.position.x += vx * dt;
        p.position.y += vy * dt;
    }
}

template <class Archive>
void ParticleLinearMovementAffector::members(Archive& archive) {
    member(archive, nvp<ValueRange<Vector2<float>>>("mInitialDirection", &mInitialDirection));
    member(archive, nvp<TimedValueInterval<float>>("mInitialVelocity", &mInitialVelocity));
}

void ParticleLinearMovementAffector::serialize(IArchive& archive) { members(archive); }

void ParticleLinearMovementAffector::load(XmlIArchive& archive) { members(archive); }

void ParticleLinearMovementAffector::save(XmlOArchive& archive) { members(archive); }

} // namespace KX
