// The bomb booster's effect: shown on every cell that receives a dynamite.
// The dynamite is placed as the effect starts.
#pragma once

#include "game/powerups/board_booster_fx.h"

namespace M3 {

class BombBoosterFX : public BoardBoosterFX {
public:
    void start() override;

protected:
    void onLifeOver() override;
};

} // namespace M3
