#include "particles/particle_box_emitter.h"

#include "kx_crt_rand.h"
#include "math_helpers.h"
#include "nvp.h"
#include "xml_iarchive.h"

namespace KX {

void ParticleBoxEmitter::load(XmlIArchive& archive) {
    archive.load(nvp<Rect>("mRect", &mRect));
    archive.load(nvp<float>("mRectAngle", &mRectAngle));
    loadCommon(archive);
}

void ParticleBoxEmitter::placeParticle(int slot) {
    float theta = mRectAngle * 0.01745329238474369f;
    float c = cosf(theta);
    float s = sinf(theta);
    float r1 = float(crtRand()) / float(kCrtRandMax);
    float r2 = float(crtRand()) / float(kCrtRandMax);
    float x = mRect.left + r1 * (mRect.right - mRect.left);
    float y = mRect.top + r2 * (mRect.bottom - mRect.top);
    mParticles[slot].position = Vector2<float>(x * c - y * s, x * s + y * c);
}

} // namespace KX
