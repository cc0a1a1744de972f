/*
 * Places each new particle at a random angle and a random distance up to mRadius from the
 * emitter's origin. mRadius is read or written ahead of the common emitter members.
 */
#include "particles/particle_circle_emitter.h"

#include "iarchive.h"
#include "kx_crt_rand.h"
#include "math_helpers.h"
#include "nvp.h"
#include "xml_iarchive.h"
#include "xml_oarchive.h"

namespace KX {

template <class Archive>
void ParticleCircleEmitter::members(Archive& archive) {
    member(archive, nvp<float>("mRadius", &mRadius));
}

void ParticleCircleEmitter::serialize(IArchive& archive) {
    members(archive);
    serializeCommon(archive);
}

void ParticleCircleEmitter::load(XmlIArchive& archive) {
    members(archive);
    loadCommon(archive);
}

void ParticleCircleEmitter::save(XmlOArchive& archive) {
    members(archive);
    saveCommon(archive);
}

void ParticleCircleEmitter::placeParticle(int slot) {
    float a = float(crtRand()) / float(kCrtRandMax) * 6.2831854820251465f;
    // rho is uniform in 0 to mRadius, so half of the particles fall within half the radius.
    float rho = float(crtRand()) / float(kCrtRandMax) * mRadius;
    mParticles[slot].position = Vector2<float>(cosf(a) * rho, sinf(a) * rho);
}

} // namespace KX
