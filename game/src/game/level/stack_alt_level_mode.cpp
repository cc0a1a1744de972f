/*
 * Starts the refilling stack: a camera behaviour that follows bounds is created, the configured
 * viewport applied, the behaviour installed, then the standard level start runs with false.
 */
#include "game/level/stack_alt_level_mode.h"

#include "game/core/game_field.h"
#include "game/level/camera_behavior_follow_bounds.h"
#include "game/level/level_mode_start.h"
#include "game/level/match3_game_extension.h"

namespace M3 {

void StackAltLevelMode::start() {
    if (!mGame || !mGame->mField) {
        return;
    }
    Camera* camera = mGame->mField->getCamera();
    auto* behavior = new CameraBehaviorFollowBounds(mGame, camera);
    applyConfiguredViewport(mGame);
    camera->setBehavior(behavior);
    standardModeStart(mGame, false);
}

} // namespace M3
