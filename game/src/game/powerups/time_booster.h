// Gives back play time: the level's clock goes back a few seconds.
#pragma once

#include "game/powerups/booster.h"

namespace M3 {

class TimeBooster : public IBooster {
public:
    TimeBooster() : IBooster(0) {}

    const char* getName() const override { return "TimeBooster"; }
    void loadConfig(const pugi::xml_node& element) override;
    void apply() override;

    int32_t mTimeIncrement = 5;
};

} // namespace M3
