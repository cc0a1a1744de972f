// One particle effect a bonus owns: taken from the particle system by name,
// advanced and drawn by the bonus itself (not by the system's own pass) and
// given back when the bonus lets it go. A missing effect file leaves the
// slot empty: the bonus still plays, only without that effect.
#pragma once

#include "vector2.h"

namespace KX {
class ParticleFX;
}

namespace M3 {

class BonusEffect {
public:
    BonusEffect() = default;
    ~BonusEffect() { release(); }
    BonusEffect(const BonusEffect&) = delete;
    BonusEffect& operator=(const BonusEffect&) = delete;

    // Gives back the held effect, then takes the named one with emission off.
    void take(const char* name);
    // Gives back the held effect, then takes a copy of the source's, emission off.
    void copyFrom(const BonusEffect& source);
    void release();

    void setEmission(bool on);
    void restart();
    void setPosition(const KX::Vector2<float>& position);
    void update(float dt);
    void draw();

    bool exists() const { return mEffect != nullptr; }
    KX::ParticleFX* get() const { return mEffect; }

private:
    void adopt(KX::ParticleFX* effect);

    KX::ParticleFX* mEffect = nullptr;
};

} // namespace M3
