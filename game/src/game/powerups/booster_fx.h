// The particle effect a booster shows while it acts. The effect decides when
// its booster's own action runs, and the booster system drops it from its
// running list once it reports itself finished.
#pragma once

#include <cstdint>
#include <string>

namespace KX {
class ParticleFX;
}
namespace pugi {
class xml_node;
}

namespace M3 {

class IBooster;

class IBoosterFX {
public:
    enum State : int32_t {
        Idle = 0,
        Running = 1,
        Finished = 2,
    };

    IBoosterFX() = default;
    // Hands the particle effect back to the particle system.
    virtual ~IBoosterFX();
    IBoosterFX(const IBoosterFX&) = delete;
    IBoosterFX& operator=(const IBoosterFX&) = delete;

    // Takes the named particle effect (again, after an earlier init).
    virtual void init();
    // Reads "EffectName" and "LifeTime" of the booster's "Effect" element.
    virtual void loadConfig(const pugi::xml_node& effect);
    virtual void start();
    virtual void update(float dt);
    virtual void render() = 0;
    virtual void reset();
    virtual void setBooster(IBooster* booster) { mBooster = booster; }

    int32_t mState = Idle;
    IBooster* mBooster = nullptr;
    KX::ParticleFX* mEffect = nullptr;
    std::string mEffectName;
    // Seconds from the start until the effect finishes.
    float mLife = 1.0f;
    float mElapsed = 0.0f;

protected:
    // Called once by update when the life has run out while running.
    virtual void onLifeOver() = 0;
    void restartEffect();
};

} // namespace M3
