/*
 * Starts the plain level through the shared standard start, passing true where the exploration
 * mode passes false.
 */
#include "game/level/classic_level_mode.h"

#include "game/level/level_mode_start.h"
#include "game/level/match3_game_extension.h"

namespace M3 {

void ClassicLevelMode::start() { standardModeStart(mGame, true); }

} // namespace M3
