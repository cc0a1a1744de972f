// Steers every live particle each frame: speed and heading both follow
// curves over the particle's own life, so its path can bend, speed up or
// slow down.
#pragma once

#include "particles/particle_affector.h"
#include "particles/timed_value_interval.h"

#include <vector>

namespace KX {

class ParticleGraphicMoveAffector : public ParticleAffector {
public:
    ParticleGraphicMoveAffector() = default;
    ParticleGraphicMoveAffector(const ParticleGraphicMoveAffector& other);
    ~ParticleGraphicMoveAffector() override = default;

    void update(float dt) override;
    void initParticle(int slot) override;
    void attach(ParticleEmitter* emitter) override;
    void resize(int poolSize) override;
    void serialize(IArchive& archive) override;
    void load(XmlIArchive& archive) override;
    void save(XmlOArchive& archive) override;
    const char* getClassName() const override { return "ParticleGraphicMoveAffector"; }

    TimedValueInterval<float> mAngleGraphic;    // heading offset, degrees
    TimedValueInterval<float> mVelocityGraphic; // units per second

private:
    // The members a file holds, in their order, handed to any archive.
    template <class Archive>
    void members(Archive& archive);
    std::vector<float> mHeadings;
};

} // namespace KX
