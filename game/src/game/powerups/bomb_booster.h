// Puts dynamite on a few random plain tokens. The targets are planned first
// so that the effect can show itself on them before they are hit.
#pragma once

#include "game/core/game_field_token.h"
#include "game/powerups/booster.h"

#include <vector>

namespace M3 {

class BombBooster : public IBooster {
public:
    BombBooster() : IBooster(0) {}

    const char* getName() const override { return "BombBooster"; }
    void loadConfig(const pugi::xml_node& element) override;
    // Places dynamite on the planned cells, planning them first when none are.
    void apply() override;
    // Up to "BombCount" distinct random candidate cells.
    void planTargets();

    int32_t mBombCount = 2;
    std::vector<GameFieldToken*> mCandidates;
    // Kept until the next planning.
    std::vector<TokenCell> mPlannedCells;
};

} // namespace M3
