// Starts super mode at once; not while one is running.
#pragma once

#include "game/powerups/booster.h"

namespace M3 {

class RushModeActivatorBooster : public IBooster {
public:
    RushModeActivatorBooster() : IBooster(0) {}

    bool canActivate() const override;
    const char* getName() const override { return "RushModeActivatorBooster"; }
    void apply() override;
};

} // namespace M3
