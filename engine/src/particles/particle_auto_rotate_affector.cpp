/*
 * Turns each live particle to face its direction of motion. attach sizes a table of last positions
 * to the pool, and initParticle records a new particle's birth position. Each update compares the
 * current position with the recorded one, sets the angle and stores the current position for the
 * next update. resize keeps the table in step with the pool, and the copy constructor copies only
 * the angle offset, so a copy's table is made when its emitter attaches it.
 */
#include "particles/particle_auto_rotate_affector.h"

#include "iarchive.h"
#include "nvp.h"
#include "particles/particle_emitter.h"
#include "xml_iarchive.h"
#include "xml_oarchive.h"

#include <cmath>

namespace KX {

ParticleAutoRotateAffector::ParticleAutoRotateAffector(const ParticleAutoRotateAffector& other)
    : ParticleAffector(other), mDiffAngle(other.mDiffAngle) {}

void ParticleAutoRotateAffector::attach(ParticleEmitter* emitter) {
    ParticleAffector::attach(emitter);
    mLastPositions.assign(size_t(emitter->mMaxParticlesCount > 0 ? emitter->mMaxParticlesCount : 0),
                          Vector2<float>());
}

void ParticleAutoRotateAffector::resize(int poolSize) {
    mLastPositions.resize(size_t(poolSize > 0 ? poolSize : 0));
}

void ParticleAutoRotateAffector::initParticle(int slot) {
    mLastPositions[size_t(slot)] = mEmitter->mParticles[slot].position;
}

void ParticleAutoRotateAffector::update(float) {
    const int count =
        mEmitter->mCapacity < int(mLastPositions.size()) ? mEmitter->mCapacity : int(mLastPositions.size());
    Particle* particles = mEmitter->mParticles;
    // Walks no further than both the pool and the table reach.
    for (int i = 0; i < count; ++i) {
        Particle& p = particles[i];
        if (p.dead) {
            continue;
        }
        Vector2<float>& last = mLastPositions[size_t(i)];
        Vector2<float> d = p.position - last;
        float length = d.length();
        // A move under 0.0005 leaves the angle as it was, so a particle at rest keeps its heading.
        if (length > 0.0005f) {
            float c = d.x / length;
            // acos gives 0 to π for the x part of the unit direction, and the clamp guards
            // rounding past ±1. A downward y mirrors the result, so d = (0, -1) gives 90 degrees
            // mirrored to 270.
            float a = c <= -1.0f ? 3.14159274f : (c >= 1.0f ? 0.0f : std::acos(c));
            float degrees = a * 57.2957763671875f;
            p.angle = mDiffAngle + (d.y < 0.0f ? 360.0f - degrees : degrees);
        }
        last = p.position;
    }
}

template <class Archive>
void ParticleAutoRotateAffector::members(Archive& archive) {
    member(archive, nvp<float>("mDiffAngle", &mDiffAngle));
}

void ParticleAutoRotateAffector::serialize(IArchive& archive) { members(archive); }

void ParticleAutoRotateAffector::load(XmlIArchive& archive) { members(archive); }

void ParticleAutoRotateAffector::save(XmlOArchive& archive) { members(archive); }

} // namespace KX
