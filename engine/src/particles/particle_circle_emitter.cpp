#include "particles/particle_circle_emitter.h"

#include "kx_crt_rand.h"
#include "math_helpers.h"
#include "nvp.h"
#include "xml_iarchive.h"

namespace KX {

void ParticleCircleEmitter::load(XmlIArchive& archive) {
    archive.load(nvp<float>("mRadius", &mRadius));
    loadCommon(archive);
}

void ParticleCircleEmitter::placeParticle(int slot) {
    float a = float(crtRand()) / float(kCrtRandMax) * 6.2831854820251465f;
    float rho = float(crtRand()) / float(kCrtRandMax) * mRadius;
    mParticles[slot].position = Vector2<float>(cosf(a) * rho, sinf(a) * rho);
}

} // namespace KX
