/*
 * Accelerates each live particle towards a point stored for its slot at birth. Speed grows by g·dt
 * as in plain gravity, but the direction is recomputed every frame from the particle to that
 * point. Each update draws two `crtRand` values per live particle, so the shared random sequence
 * advances with the number of live particles. `attach` sizes the state table and must come first.
 */
#include "particles/particle_gravity_point_affector.h"

#include "iarchive.h"
#include "kx_crt_rand.h"
#include "nvp.h"
#include "particles/particle_emitter.h"
#include "xml_iarchive.h"
#include "xml_oarchive.h"

namespace KX {

namespace {

// A zero vector comes back unchanged, so a particle sitting on the point gets a zero `n`.
Vector2<float> unit(const Vector2<float>& v) {
    float length = v.length();
    return length > 0.0f ? v / length : v;
}

} // namespace

ParticleGravityPointAffector::ParticleGravityPointAffector(const ParticleGravityPointAffector& other)
    : ParticleAffector(other), mForce(other.mForce), mMaxVelocity(other.mMaxVelocity) {}

void ParticleGravityPointAffector::attach(ParticleEmitter* emitter) {
    ParticleAffector::attach(emitter);
    mStates.assign(size_t(emitter->mMaxParticlesCount > 0 ? emitter->mMaxParticlesCount : 0), State());
}

// Existing states are kept; new slots get a zero speed and a zero point.
void ParticleGravityPointAffector::resize(int poolSize) { mStates.resize(size_t(poolSize > 0 ? poolSize : 0)); }

void ParticleGravityPointAffector::initParticle(int slot) {
    State& state = mStates[size_t(slot)];
    state.speed = 0.0f;
    // In global coordinates the point is the emitter's position plus its owner's, taken at birth;
    // otherwise it is the local origin.
    state.point = mEmitter->mGlobalCoords ? mEmitter->mPosition + mEmitter->ownerPosition() : Vector2<float>();
}

void ParticleGravityPointAffector::update(float dt) {
    const int count = mEmitter->mCapacity < int(mStates.size()) ? mEmitter->mCapacity : int(mStates.size());
    const float g = mForce.getAverage(mEmitter->emitterIndex());
    Particle* particles = mEmitter->mParticles;
    for (int i = 0; i < count; ++i) {
        Particle& p = particles[i];
        if (p.dead) {
            continue;
        }
        State& state = mStates[size_t(i)];
        Vector2<float> n = unit(state.point - p.position);
        // a and b each lie in [-1, 1].
        float a = 2.0f * float(crtRand()) / float(kCrtRandMax) - 1.0f;
        float b = 2.0f * float(crtRand()) / float(kCrtRandMax) - 1.0f;
        Vector2<float> q = unit(Vector2<float>(a, b));
        // The random direction only counts when the particle sits on the point.
        float w = n.length();
        // w is 1 for any nonzero `n` and 0 on the point, so u is either straight at the point or
        // the random direction. If a and b are both 0, u is zero and the particle does not move.
        Vector2<float> u = unit(n * w + q * (1.0f - w));
        // Same distance formula as plain gravity; it is always along u, so the particle can pass
        // the point and is then pulled back.
        float d = state.speed * dt + 0.5f * g * dt * dt;
        p.position += u * d;
        state.speed += g * dt;
    }
}

template <class Archive>
void ParticleGravityPointAffector::members(Archive& archive) {
    member(archive, nvp<TimedValueInterval<float>>("mForce", &mForce));
    member(archive, nvp<float>("mMaxVelocity", &mMaxVelocity));
}

void ParticleGravityPointAffector::serialize(IArchive& archive) { members(archive); }

void ParticleGravityPointAffector::load(XmlIArchive& archive) { members(archive); }

void ParticleGravityPointAffector::save(XmlOArchive& archive) { members(archive); }

} // namespace KX
