/*
 * Shared start for level modes: gravity back to 0, refill and integrator timers on, and optionally
 * the camera back to its configured viewport and default centre.
 */
#include "game/level/level_mode_start.h"

#include "game/core/camera.h"
#include "game/core/game_field.h"
#include "game/core/game_field_token_integrator.h"
#include "game/core/game_field_token_spawner.h"
#include "game/core/match3_game_base.h"

namespace M3 {

// No null checks: game and its field must exist.
void applyConfiguredViewport(Match3GameBase* game) {
    GameField* field = game->mField;
    field->setCameraViewport(field->mCameraViewport[0], field->mCameraViewport[1], field->mCameraViewport[2],
                             field->mCameraViewport[3]);
}

void standardModeStart(Match3GameBase* game, bool resetCamera) {
    // A null game or field leaves everything untouched.
    if (!game || !game->mField) {
        return;
    }
    GameField* field = game->mField;
    Camera* camera = field->getCamera();
    if (resetCamera && camera) {
        camera->setBehavior(nullptr);
    }
    field->mGravityDirection = 0;
    if (game->mSpawner) {
        game->mSpawner->mRefillEnabled = 1;
    }
    if (game->mIntegrator) {
        game->mIntegrator->mTimersEnabled = 1;
    }
    if (resetCamera && camera) {
        // The default centre is read before the viewport is applied and written back after it.
        // Whatever the viewport call does to the centre, the camera ends on its default.
        const KX::Vector2<float> centre = camera->mDefaultCentre;
        applyConfiguredViewport(game);
        camera->mCentre = centre;
    }
}

} // namespace M3
