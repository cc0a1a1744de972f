// The particle effects a placeholder state shows until its screen is built:
// one demo effect of each kind from content/, placed on the 1024 x 768
// virtual screen between the demo sprites. The particle system advances
// them; the trail moves itself along its animated path.
#pragma once

#include <cstddef>
#include <vector>

namespace KX {
class ParticleFX;
}

namespace M3 {

class ParticleDemo {
public:
    // Effects whose files cannot be opened are left out.
    ParticleDemo();
    // Hands the effects back to the particle system's pool.
    ~ParticleDemo();

    ParticleDemo(const ParticleDemo&) = delete;
    ParticleDemo& operator=(const ParticleDemo&) = delete;

    // Inside an open frame.
    void draw();

    size_t getEffectCount() const { return mEffects.size(); }
    // Emitters of the demo effects that draw with a sprite.
    size_t getSpriteCount() const;

private:
    std::vector<KX::ParticleFX*> mEffects;
};

} // namespace M3
