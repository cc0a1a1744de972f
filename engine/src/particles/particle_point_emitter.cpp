/*
 * Places each new particle at (0,0), the emitter's origin; loading reads only the shared emitter
 * fields.
 */
#include "particles/particle_point_emitter.h"

namespace KX {

void ParticlePointEmitter::load(XmlIArchive& archive) { loadCommon(archive); }

void ParticlePointEmitter::placeParticle(int slot) { mParticles[slot].position = Vector2<float>(); }

} // namespace KX
