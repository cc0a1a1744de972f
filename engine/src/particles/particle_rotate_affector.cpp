/*
 * Turns each live particle's position about a centre by angularSpeed·factor·dt every update.
 * Speed, factor and centre are fixed per slot at birth. The centre is the emitter's position plus
 * its owner's, and it is used only in global coordinates; otherwise particles turn about the local
 * origin. `attach` sizes the state table first.
 */
#include "particles/particle_rotate_affector.h"

#include "iarchive.h"
#include "kx_crt_rand.h"
#include "math_helpers.h"
#include "nvp.h"
#include "particles/particle_emitter.h"
#include "xml_iarchive.h"
#include "xml_oarchive.h"

namespace KX {

ParticleRotateAffector::ParticleRotateAffector(const ParticleRotateAffector& other)
    : ParticleAffector(other),
      mInitialAngleVelocity(other.mInitialAngleVelocity),
      mInitialRotateCoeffMin(other.mInitialRotateCoeffMin),
      mInitialRotateCoeffMax(other.mInitialRotateCoeffMax) {}

void ParticleRotateAffector::attach(ParticleEmitter* emitter) {
    ParticleAffector::attach(emitter);
    mStates.assign(size_t(emitter->mMaxParticlesCount > 0 ? emitter->mMaxParticlesCount : 0), State());
}

void ParticleRotateAffector::resize(int poolSize) { mStates.resize(size_t(poolSize > 0 ? poolSize : 0)); }

void ParticleRotateAffector::initParticle(int slot) {
    State& state = mStates[size_t(slot)];
    // Read once at birth on the emitter's clock, so later curve changes do not reach existing
    // particles.
    state.angularSpeed = mInitialAngleVelocity.getAverage(mEmitter->emitterIndex());
    // Always stored, even though `update` ignores it in local coordinates.
    state.centre = mEmitter->mPosition + mEmitter->ownerPosition();
    float r = float(crtRand()) / float(kCrtRandMax);
    // With the minimum and maximum both at their default of 0, the factor is 0 and the particle
    // does not orbit.
    state.factor = mInitialRotateCoeffMin + r * (mInitialRotateCoeffMax - mInitialRotateCoeffMin);
}

void ParticleRotateAffector::update(float dt) {
    const int count = mEmitter->mCapacity < int(mStates.size()) ? mEmitter->mCapacity : int(mStates.size());
    const bool global = mEmitter->mGlobalCoords;
    Particle* particles = mEmitter->mParticles;
    for (int i = 0; i < count; ++i) {
        Particle& p = particles[i];
        if (p.dead) {
            continue;
        }
        const State& state = mStates[size_t(i)];
        // For example, speed 2 rad/s, factor 0.5 and dt 0.1 give a turn of 0.1 radians this frame.
        float a = dt * state.angularSpeed * state.factor;
        float c = cosf(a);
        float s = sinf(a);
        Vector2<float> centre = global ? state.centre : Vector2<float>();
        Vector2<float> q = p.position - centre;
        // Standard 2D rotation, so the distance to the centre is kept. For example, q (1,0) turned
        // by π/2 becomes (0,1).
        p.position = centre + Vector2<float>(q.x * c - q.y * s, q.x * s + q.y * c);
    }
}

template <class Archive>
void ParticleRotateAffector::members(Archive& archive) {
    member(archive, nvp<TimedValueInterval<float>>("mInitialAngleVelocity", &mInitialAngleVelocity));
    member(archive, nvp<float>("mInitialRotateCoeffMin", &mInitialRotateCoeffMin));
    member(archive, nvp<float>("mInitialRotateCoeffMax", &mInitialRotateCoeffMax));
}

void ParticleRotateAffector::serialize(IArchive& archive) { members(archive); }

void ParticleRotateAffector::load(XmlIArchive& archive) { members(archive); }

void ParticleRotateAffector::save(XmlOArchive& archive) { members(archive); }

} // namespace KX
