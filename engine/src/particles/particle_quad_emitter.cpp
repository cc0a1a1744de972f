/*
 * Places each new particle inside the four corners by intersecting two lines. One joins the bottom
 * and top edges at fraction r1, the other joins the left and right edges at fraction r2. Files
 * hold the four corners first, then the shared emitter fields.
 */
#include "particles/particle_quad_emitter.h"

#include "iarchive.h"
#include "kx_crt_rand.h"
#include "nvp.h"
#include "xml_iarchive.h"
#include "xml_oarchive.h"

namespace KX {

namespace {

float cross(const Vector2<float>& a, const Vector2<float>& b) { return a.x * b.y - a.y * b.x; }

} // namespace

template <class Archive>
void ParticleQuadEmitter::members(Archive& archive) {
    member(archive, nvp<Vector2<float>>("mPointLeftTop", &mPointLeftTop));
    member(archive, nvp<Vector2<float>>("mPointLeftBottom", &mPointLeftBottom));
    member(archive, nvp<Vector2<float>>("mPointRightTop", &mPointRightTop));
    member(archive, nvp<Vector2<float>>("mPointRightBottom", &mPointRightBottom));
}

// Corners come before the shared fields, in the same order for every archive.
void ParticleQuadEmitter::serialize(IArchive& archive) {
    members(archive);
    serializeCommon(archive);
}

void ParticleQuadEmitter::load(XmlIArchive& archive) {
    members(archive);
    loadCommon(archive);
}

void ParticleQuadEmitter::save(XmlOArchive& archive) {
    members(archive);
    saveCommon(archive);
}

void ParticleQuadEmitter::placeParticle(int slot) {
    float r1 = float(crtRand()) / float(kCrtRandMax);
    float r2 = float(crtRand()) / float(kCrtRandMax);
    // p1 to p2 crosses the quad from bottom to top at r1 along both edges; q1 to q2 crosses it
    // from left to right at r2.
    Vector2<float> p1 = mPointLeftBottom + (mPointRightBottom - mPointLeftBottom) * r1;
    Vector2<float> p2 = mPointLeftTop + (mPointRightTop - mPointLeftTop) * r1;
    Vector2<float> q1 = mPointLeftBottom + (mPointLeftTop - mPointLeftBottom) * r2;
    Vector2<float> q2 = mPointRightBottom + (mPointRightTop - mPointRightBottom) * r2;
    // A degenerate quad (all corners on one line) divides by zero here and
    // gives a non-finite position; the particle is then simply not seen.
    float s = cross(q1 - p1, q2 - q1) / cross(p2 - p1, q2 - q1);
    // s is where the p-line meets the q-line, found from 2D cross products. For the unit square
    // with r1 0.3 and r2 0.6, the numerator is -0.6 and the denominator -1, so s is 0.6 and the
    // position is (0.3, 0.6).
    mParticles[slot].position = p1 + (p2 - p1) * s;
}

} // namespace KX
