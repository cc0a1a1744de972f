/*
 * Sets up the non-refilling stack: the camera follows bounds inside a centred viewport, gravity
 * direction is set to 0, the spawner's refill is turned off and the integrator's timers on.
 */
#include "game/level/stack_level_mode.h"

#include "game/core/game_field.h"
#include "game/core/game_field_token_integrator.h"
#include "game/core/game_field_token_spawner.h"
#include "game/level/camera_behavior_follow_bounds.h"
#include "game/level/centred_viewport.h"
#include "game/level/level_mode_start.h"
#include "game/level/match3_game_extension.h"

namespace M3 {

// 10 and 8 are the cell counts handed to the shared centring routine.
void StackLevelMode::centredViewport(float screenW, float screenH, float cellW, float cellH, float out[4]) {
    centredCellViewport(screenW, screenH, cellW, cellH, 10.0f, 8.0f, out);
}

void StackLevelMode::start() {
    if (!mGame || !mGame->mField) {
        return;
    }
    GameField* field = mGame->mField;
    Camera* camera = field->getCamera();
    auto* behavior = new CameraBehaviorFollowBounds(mGame, camera);
    float viewport[4];
    // The centred viewport is set first, then the configured viewport is applied, then the
    // behaviour is installed on the camera.
    centredViewport(camera->screenWidth(), camera->screenHeight(), field->mCellSize.x, field->mCellSize.y, viewport);
    field->setCameraViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    applyConfiguredViewport(mGame);
    camera->setBehavior(behavior);
    // Gravity direction 0, set together with the disabled refill below.
    field->mGravityDirection = 0;
    // A stack is only cleared: nothing new enters.
    if (mGame->mSpawner) {
        mGame->mSpawner->mRefillEnabled = 0;
    }
    if (mGame->mIntegrator) {
        mGame->mIntegrator->mTimersEnabled = 1;
    }
}

} // namespace M3
