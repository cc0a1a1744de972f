// The time booster's effect: one particle effect at a fixed screen point.
// The booster acts as the effect starts.
#pragma once

#include "game/powerups/booster_fx.h"
#include "vector2.h"

namespace M3 {

class TimeBoosterFX : public IBoosterFX {
public:
    void init() override;
    // Also reads "Position" ("x", "y").
    void loadConfig(const pugi::xml_node& effect) override;
    void start() override;
    // Keeps drawing after the end: a finished effect has nothing left to show.
    void render() override;
    void reset() override;

    KX::Vector2<float> mPosition;

protected:
    void onLifeOver() override;
};

} // namespace M3
