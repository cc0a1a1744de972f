// Makes every super mode of the level last longer.
#pragma once

#include "game/powerups/booster.h"

namespace M3 {

class RushModeBooster : public IBooster {
public:
    RushModeBooster() : IBooster(1) {}

    const char* getName() const override { return "RushModeBooster"; }
    void loadConfig(const pugi::xml_node& element) override;
    void apply() override;

    // Seconds added to each super mode.
    float mTimeIncrement = 5.0f;
};

} // namespace M3
