// Spins each particle's sprite: a random start angle and a random factor on
// a spin speed read on the emitter's clock.
#pragma once

#include "particles/particle_affector.h"
#include "particles/timed_value_interval.h"

#include <vector>

namespace KX {

class ParticleRotateSpriteAffector : public ParticleAffector {
public:
    ParticleRotateSpriteAffector() = default;
    ParticleRotateSpriteAffector(const ParticleRotateSpriteAffector& other);
    ~ParticleRotateSpriteAffector() override = default;

    void update(float dt) override;
    void initParticle(int slot) override;
    void attach(ParticleEmitter* emitter) override;
    void resize(int poolSize) override;
    void serialize(IArchive& archive) override;
    void load(XmlIArchive& archive) override;
    void save(XmlOArchive& archive) override;
    const char* getClassName() const override { return "ParticleRotateSpriteAffector"; }

    TimedValueInterval<float> mInitialAngleVelocity; // degrees per second
    float mInitialMinAngle = 0.0f;
    float mInitialMaxAngle = 0.0f;
    float mInitialRotateCoeffMin = 0.0f;
    float mInitialRotateCoeffMax = 0.0f;

private:
    // The members a file holds, in their order, handed to any archive.
    template <class Archive>
    void members(Archive& archive);
    std::vector<float> mFactors;
};

} // namespace KX
