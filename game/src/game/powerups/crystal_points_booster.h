// Makes each crystal of the level score more.
#pragma once

#include "game/powerups/booster.h"

namespace M3 {

class CrystalPointsBooster : public IBooster {
public:
    CrystalPointsBooster() : IBooster(1) {}

    const char* getName() const override { return "CrystalPointsBooster"; }
    void loadConfig(const pugi::xml_node& element) override;
    void apply() override;

    // Each crystal then scores (this + 1) times its base points.
    int32_t mAdditionalPoints = 200;
};

} // namespace M3
