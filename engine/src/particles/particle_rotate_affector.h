// Makes particles orbit: about the emitter's origin in local coordinates,
// about the point they were born at (host coordinates) in global ones.
#pragma once

#include "particles/particle_affector.h"
#include "particles/timed_value_interval.h"
#include "vector2.h"

#include <vector>

namespace KX {

class ParticleRotateAffector : public ParticleAffector {
public:
    ParticleRotateAffector() = default;
    ParticleRotateAffector(const ParticleRotateAffector& other);
    ~ParticleRotateAffector() override = default;

    void update(float dt) override;
    void initParticle(int slot) override;
    void attach(ParticleEmitter* emitter) override;
    void resize(int poolSize) override;
    void serialize(IArchive& archive) override;
    void load(XmlIArchive& archive) override;
    void save(XmlOArchive& archive) override;
    const char* getClassName() const override { return "ParticleRotateAffector"; }

    TimedValueInterval<float> mInitialAngleVelocity; // radians per second
    float mInitialRotateCoeffMin = 0.0f;
    float mInitialRotateCoeffMax = 0.0f;

private:
    // The members a file holds, in their order, handed to any archive.
    template <class Archive>
    void members(Archive& archive);
    struct State {
        float angularSpeed = 0.0f;
        Vector2<float> centre;
        float factor = 1.0f;
    };
    std::vector<State> mStates;
};

} // namespace KX
