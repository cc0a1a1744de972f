// Every particle is born on the emitter's origin.
#pragma once

#include "particles/particle_emitter.h"

namespace KX {

class ParticlePointEmitter : public ParticleEmitter {
public:
    ParticlePointEmitter() = default;
    ParticlePointEmitter(const ParticlePointEmitter& other) = default;
    ~ParticlePointEmitter() override = default;

    void load(XmlIArchive& archive) override;
    const char* getClassName() const override { return "ParticlePointEmitter"; }
    void placeParticle(int slot) override;
};

} // namespace KX
