/*
 * Places each new particle at a uniformly random point of mRect, then turns that point by
 * mRectAngle degrees about the emitter's origin. Every archive handles the shape's two members
 * ahead of the common emitter members.
 */
#include "particles/particle_box_emitter.h"

#include "iarchive.h"
#include "kx_crt_rand.h"
#include "math_helpers.h"
#include "nvp.h"
#include "xml_iarchive.h"
#include "xml_oarchive.h"

namespace KX {

template <class Archive>
void ParticleBoxEmitter::members(Archive& archive) {
    member(archive, nvp<Rect>("mRect", &mRect));
    member(archive, nvp<float>("mRectAngle", &mRectAngle));
}

void ParticleBoxEmitter::serialize(IArchive& archive) {
    members(archive);
    serializeCommon(archive);
}

void ParticleBoxEmitter::load(XmlIArchive& archive) {
    members(archive);
    loadCommon(archive);
}

void ParticleBoxEmitter::save(XmlOArchive& archive) {
    members(archive);
    saveCommon(archive);
}

void ParticleBoxEmitter::placeParticle(int slot) {
    float theta = mRectAngle * 0.01745329238474369f;
    float c = cosf(theta);
    float s = sinf(theta);
    float r1 = float(crtRand()) / float(kCrtRandMax);
    float r2 = float(crtRand()) / float(kCrtRandMax);
    // r1 and r2 each run from 0 to 1, so x and y cover the rectangle from left to right and from
    // top to bottom.
    float x = mRect.left + r1 * (mRect.right - mRect.left);
    float y = mRect.top + r2 * (mRect.bottom - mRect.top);
    mParticles[slot].position = Vector2<float>(x * c - y * s, x * s + y * c);
}

} // namespace KX
