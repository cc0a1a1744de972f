// The crystal collector's effect: shown on every cell holding a crystal;
// the crystals are gathered when its life ends.
#pragma once

#include "game/powerups/board_booster_fx.h"

namespace M3 {

class CollectCristalsBoosterFX : public BoardBoosterFX {
public:
    void start() override;
    // Appends the cell of every crystal-carrying token of the bound board.
    void collectCrystalCells();

protected:
    void onLifeOver() override;
};

} // namespace M3
