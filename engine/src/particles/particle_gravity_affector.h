// Pulls particles along a direction with a force read on the emitter's clock.
#pragma once

#include "particles/particle_affector.h"
#include "particles/timed_value_interval.h"
#include "vector2.h"

#include <vector>

namespace KX {

class ParticleGravityAffector : public ParticleAffector {
public:
    ParticleGravityAffector();
    ParticleGravityAffector(const ParticleGravityAffector& other);
    ~ParticleGravityAffector() override = default;

    void update(float dt) override;
    void initParticle(int slot) override;
    void attach(ParticleEmitter* emitter) override;
    void resize(int poolSize) override;
    void serialize(IArchive& archive) override;
    void load(XmlIArchive& archive) override;
    void save(XmlOArchive& archive) override;
    const char* getClassName() const override { return "ParticleGravityAffector"; }

    TimedValueInterval<float> mForce;
    // Not normalised: its length scales the pull.
    Vector2<float> mDirection{0.0f, 1.0f};

private:
    // The members a file holds, in their order, handed to any archive.
    template <class Archive>
    void members(Archive& archive);
    std::vector<float> mSpeeds;
};

} // namespace KX
