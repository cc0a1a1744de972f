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

    void load(XmlIArchive& archive) override;
    const char* getClassName() const override { return "ParticleBoxEmitter"; }
    void placeParticle(int slot) override;

    Rect mRect;
    float mRectAngle = 0.0f; // degrees
};

} // namespace KX
