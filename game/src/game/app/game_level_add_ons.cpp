/*
 * Fills level add-ons with the game's shared power-up set and a factory making a new StartLevelUI
 * each call.
 */
#include "game/app/game_level_add_ons.h"

#include "game/powerups/level_powerups.h"
#include "game/screens/start_level_ui.h"

namespace M3 {

LevelAddOns gameLevelAddOns() {
    LevelAddOns addOns;
    addOns.powerups = &levelPowerups();
    addOns.makeStartWindow = []() -> ILevelStartWindow* { return new StartLevelUI; };
    return addOns;
}

} // namespace M3
