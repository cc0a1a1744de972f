/*
 * Moves each live particle every frame by a speed and a heading that are both read from curves at
 * the particle's own life percentage. `mHeadings` holds one heading per pool slot. `attach` sizes
 * it to the emitter's pool and `resize` follows later pool changes, so `attach` must run before
 * `update`. When a particle's life is used up, its heading is folded into its angle.
 */
#include "particles/particle_graphic_move_affector.h"

#include "iarchive.h"
#include "kx_crt_rand.h"
#include "math_helpers.h"
#include "nvp.h"
#include "particles/particle_emitter.h"
#include "xml_iarchive.h"
#include "xml_oarchive.h"

namespace KX {

ParticleGraphicMoveAffector::ParticleGraphicMoveAffector(const ParticleGraphicMoveAffector& other)
    : ParticleAffector(other), mAngleGraphic(other.mAngleGraphic), mVelocityGraphic(other.mVelocityGraphic) {}

void ParticleGraphicMoveAffector::attach(ParticleEmitter* emitter) {
    ParticleAffector::attach(emitter);
    // Negative pool sizes clamp to zero, which leaves an empty table, and `update` then touches no
    // particle.
    mHeadings.assign(size_t(emitter->mMaxParticlesCount > 0 ? emitter->mMaxParticlesCount : 0), 0.0f);
}

void ParticleGraphicMoveAffector::resize(int poolSize) { mHeadings.resize(size_t(poolSize > 0 ? poolSize : 0), 0.0f); }

void ParticleGraphicMoveAffector::initParticle(int) {
    // The draw keeps the shared random sequence in step with effects that
    // were tuned with it; the heading is rewritten before it is read.
    crtRand();
}

void ParticleGraphicMoveAffector::update(float dt) {
    // The loop runs to the smaller of the emitter's capacity and the table size, so neither array
    // is read past its end.
    const int count = mEmitter->mCapacity < int(mHeadings.size()) ? mEmitter->mCapacity : int(mHeadings.size());
    Particle* particles = mEmitter->mParticles;
    for (int i = 0; i < count; ++i) {
        Particle& p = particles[i];
        if (p.dead) {
            continue;
        }
        float total = p.remainingLife + p.age;
        // Life percentage, truncated. For example, age 1.5 and remainingLife 0.5 give a total of 2
        // and t = 75; a zero total gives 0.
        int t = total != 0.0f ? int(100.0f * p.age / total) : 0;
        float speed = mVelocityGraphic.getAverage(t) * dt;
        mHeadings[size_t(i)] = mAngleGraphic.getAverage(t);
        float a = mHeadings[size_t(i)] + p.angle;
        // Because t is an int, this holds from 100 on, which is when the whole life has been used.
        if (float(t) > 99.9f) {
            p.angle = a;
            mHeadings[size_t(i)] = a;
        }
        // (speed, 0) is rotated by a about the origin, so the step has length speed and points
        // along a.
        Vector2<float> step = rotatePoint(Vector2<float>(speed, 0.0f), Vector2<float>(), a);
        p.position += step;
    }
}

template <class Archive>
void ParticleGraphicMoveAffector::members(Archive& archive) {
    member(archive, nvp<TimedValueInterval<float>>("mAngleGraphic", &mAngleGraphic));
    member(archive, nvp<TimedValueInterval<float>>("mVelocityGraphic", &mVelocityGraphic));
}

void ParticleGraphicMoveAffector::serialize(IArchive& archive) { members(archive); }

void ParticleGraphicMoveAffector::load(XmlIArchive& archive) { members(archive); }

void ParticleGraphicMoveAffector::save(XmlOArchive& archive) { members(archive); }

} // namespace KX
