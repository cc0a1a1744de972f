// Allows more crystals on the field for one level.
#pragma once

#include "game/powerups/booster.h"

namespace M3 {

class CrystalsCountBooster : public IBooster {
public:
    CrystalsCountBooster() : IBooster(1) {}

    const char* getName() const override { return "CrystalsCountBooster"; }
    void loadConfig(const pugi::xml_node& element) override;
    void apply() override;

    int32_t mAdditionalCrystals = 5;
};

} // namespace M3
