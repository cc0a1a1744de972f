// The power-ups' side of level play: what the level controller and its
// booster bar ask of the bonuses, totems and boosters.
#pragma once

#include "game/level/level_add_ons.h"

namespace M3 {

// One for the whole program; it keeps no state of its own.
ILevelPowerups& levelPowerups();

} // namespace M3
