// Particles are born in a four-cornered shape: the point where the line
// between the top and bottom edges (at r1) crosses the line between the
// left and right edges (at r2).
#pragma once

#include "particles/particle_emitter.h"

namespace KX {

class ParticleQuadEmitter : public ParticleEmitter {
public:
    ParticleQuadEmitter() = default;
    ParticleQuadEmitter(const ParticleQuadEmitter& other) = default;
    ~ParticleQuadEmitter() override = default;

    void serialize(IArchive& archive) override;
    void load(XmlIArchive& archive) override;
    void save(XmlOArchive& archive) override;
    const char* getClassName() const override { return "ParticleQuadEmitter"; }
    void placeParticle(int slot) override;

    Vector2<float> mPointLeftTop;
    Vector2<float> mPointLeftBottom;
    Vector2<float> mPointRightTop;
    Vector2<float> mPointRightBottom;

private:
    // The members a file holds, in their order, handed to any archive.
    template <class Archive>
    void members(Archive& archive);
};

} // namespace KX
