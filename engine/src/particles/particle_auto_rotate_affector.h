// Turns each particle's sprite to face the way it moved since the last update.
#pragma once

#include "particles/particle_affector.h"
#include "vector2.h"

#include <vector>

namespace KX {

class ParticleAutoRotateAffector : public ParticleAffector {
public:
    ParticleAutoRotateAffector() = default;
    ParticleAutoRotateAffector(const ParticleAutoRotateAffector& other);
    ~ParticleAutoRotateAffector() override = default;

    void update(float dt) override;
    void initParticle(int slot) override;
    void attach(ParticleEmitter* emitter) override;
    void resize(int poolSize) override;
    void serialize(IArchive& archive) override;
    void load(XmlIArchive& archive) override;
    void save(XmlOArchive& archive) override;
    const char* getClassName() const override { return "ParticleAutoRotateAffector"; }

    float mDiffAngle = 0.0f; // degrees added to the direction of motion

private:
    // The members a file holds, in their order, handed to any archive.
    template <class Archive>
    void members(Archive& archive);
    std::vector<Vector2<float>> mLastPositions;
};

} // namespace KX
