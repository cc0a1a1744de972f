// Particles are born uniformly in a rectangle turned about the emitter's
// origin (not about the rectangle's centre).
#pragma once

#include "particles/particle_emitter.h"
#include "rect.h"

namespace KX {

class ParticleBoxEmitter : public ParticleEmitter {
public:
    ParticleBoxEmitter() = default;
    ParticleBoxEmitter(const ParticleBoxEmitter& other) = default;
    ~ParticleBoxEmitter() override = default;

    void serialize(IArchive& archive) override;
    void load(XmlIArchive& archive) override;
    void save(XmlOArchive& archive) override;
    const char* getClassName() const override { return "ParticleBoxEmitter"; }
    void placeParticle(int slot) override;

    Rect mRect;
    float mRectAngle = 0.0f; // degrees

private:
    // The members a file holds, in their order, handed to any archive.
    template <class Archive>
    void members(Archive& archive);
};

} // namespace KX
