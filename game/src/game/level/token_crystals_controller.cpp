#include "game/level/token_crystals_controller.h"

#include "game/core/game_field_token_component.h"
#include "game/core/game_field_token_component_def.h"
#include "game/shell/game_message.h"

namespace M3 {

void TokenCrystalsController::onGameMessage(GameMessage& message) {
    if (message.mType == LevelWon || message.mType == LevelLost) {
        mExtraCrystals = 0;
    }
}

bool TokenCrystalsController::isCrystalComponent(const GameFieldTokenComponent* component) {
    static const char* const kNames[] = {
        "token_component_crystal_blue",   "token_component_crystal_green",  "token_component_crystal_orange",
        "token_component_crystal_red",    "token_component_crystal_yellow", "token_component_crystal_purple",
        "token_component_crystal_white",
    };
    if (!component || !component->mDef) {
        return false;
    }
    for (const char* name : kNames) {
        if (component->mDef->mName == name) {
            return true;
        }
    }
    return false;
}

} // namespace M3
