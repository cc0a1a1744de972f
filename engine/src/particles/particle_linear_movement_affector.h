// Gives every new particle a straight-line velocity (a direction drawn
// between two vectors, times a speed read on the emitter's clock) and moves
// it along that line for the rest of its life.
#pragma once

#include "particles/particle_affector.h"
#include "particles/timed_value_interval.h"
#include "particles/value_range.h"
#include "vector2.h"

#include <vector>

namespace KX {

class ParticleLinearMovementAffector : public ParticleAffector {
public:
    ParticleLinearMovementAffector() = default;
    ParticleLinearMovementAffector(const ParticleLinearMovementAffector& other);
    ~ParticleLinearMovementAffector() override = default;

    void update(float dt) override;
    void initParticle(int slot) override;
    void attach(ParticleEmitter* emitter) override;
    void resize(int poolSize) override;
    void serialize(IArchive& archive) override;
    void load(XmlIArchive& archive) override;
    void save(XmlOArchive& archive) override;
    const char* getClassName() const override { return "ParticleLinearMovementAffector"; }

    // The direction lies on the segment between the two vectors; its length
    // scales the speed.
    ValueRange<Vector2<float>> mInitialDirection;
    TimedValueInterval<float> mInitialVelocity;

    struct Motion {
        float directionX = 0.0f;
        float directionY = 0.0f;
        float velocity = 0.0f;
    };
    const std::vector<Motion>& motions() const { return mMotions; }

private:
    // The members a file holds, in their order, handed to any archive.
    template <class Archive>
    void members(Archive& archive);
    std::vector<Motion> mMotions;
};

} // namespace KX
