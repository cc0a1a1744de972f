// The game's power-ups and start-level window in the form level play takes
// them; the application installs them for its lifetime.
#pragma once

#include "game/level/level_add_ons.h"

namespace M3 {

LevelAddOns gameLevelAddOns();

} // namespace M3
