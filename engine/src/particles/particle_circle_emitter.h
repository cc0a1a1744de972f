// Particles are born in a disc about the emitter's origin; the radius is
// drawn uniformly, so they crowd towards the centre.
#pragma once

#include "particles/particle_emitter.h"

namespace KX {

class ParticleCircleEmitter : public ParticleEmitter {
public:
    ParticleCircleEmitter() = default;
    ParticleCircleEmitter(const ParticleCircleEmitter& other) = default;
    ~ParticleCircleEmitter() override = default;

    void serialize(IArchive& archive) override;
    void load(XmlIArchive& archive) override;
    void save(XmlOArchive& archive) override;
    const char* getClassName() const override { return "ParticleCircleEmitter"; }
    void placeParticle(int slot) override;

    float mRadius = 0.0f;

private:
    // The members a file holds, in their order, handed to any archive.
    template <class Archive>
    void members(Archive& archive);
};

} // namespace KX
