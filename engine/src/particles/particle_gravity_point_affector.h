// Pulls each particle towards the point where it was born (the emitter's
// origin, in host coordinates when the emitter works in them).
#pragma once

#include "particles/particle_affector.h"
#include "particles/timed_value_interval.h"
#include "vector2.h"

#include <vector>

namespace KX {

class ParticleGravityPointAffector : public ParticleAffector {
public:
    ParticleGravityPointAffector() = default;
    ParticleGravityPointAffector(const ParticleGravityPointAffector& other);
    ~ParticleGravityPointAffector() override = default;

    void update(float dt) override;
    void initParticle(int slot) override;
    void attach(ParticleEmitter* emitter) override;
    void resize(int poolSize) override;
    void serialize(IArchive& archive) override;
    void load(XmlIArchive& archive) override;
    void save(XmlOArchive& archive) override;
    const char* getClassName() const override { return "ParticleGravityPointAffector"; }

    TimedValueInterval<float> mForce;
    // Read and kept; the motion is not limited by it.
    float mMaxVelocity = 0.0f;

private:
    // The members a file holds, in their order, handed to any archive.
    template <class Archive>
    void members(Archive& archive);
    struct State {
        float speed = 0.0f;
        Vector2<float> point;
    };
    std::vector<State> mStates;
};

} // namespace KX
