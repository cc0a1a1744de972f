/*
 * Stores a copy of the installed add-ons; all members are null until setLevelAddOns runs.
 */
#include "game/level/level_add_ons.h"

namespace M3 {

namespace {
LevelAddOns gAddOns;
}

void setLevelAddOns(const LevelAddOns& addOns) { gAddOns = addOns; }

const LevelAddOns& levelAddOns() { return gAddOns; }

} // namespace M3
