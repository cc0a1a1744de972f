// A booster effect shown on board cells: one copy of the particle effect is
// drawn at each cell of its list, through the board camera, while it is
// bound to a level controller.
#pragma once

#include "game/core/game_field_token.h"
#include "game/powerups/booster_fx.h"

#include <vector>

namespace M3 {

class Match3GameExtension;

class BoardBoosterFX : public IBoosterFX {
public:
    void render() override;
    void reset() override;

    Match3GameExtension* mGame = nullptr;
    std::vector<TokenCell> mCells;
};

} // namespace M3
