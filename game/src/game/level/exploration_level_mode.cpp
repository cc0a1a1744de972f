#include "game/level/exploration_level_mode.h"

#include "game/core/game_field.h"
#include "game/level/camera_behavior_follow_action.h"
#include "game/level/level_mode_start.h"
#include "game/level/match3_game_extension.h"
#include "game/shell/game_message_dispatcher.h"

namespace M3 {

// Starts the large-board level: it installs a behaviour that follows matches, subscribes it to
// game messages, applies the configured viewport and then runs the shared start.
void ExplorationLevelMode::start() {
    if (!mGame || !mGame->mField) {
        return;
    }
    Camera* camera = mGame->mField->getCamera();
    auto* behavior = new CameraBehaviorFollowAction(mGame, camera);
    // A behaviour that is already tied to a dispatcher is not subscribed again.
    if (GameMessageDispatcher* bus = GameMessageDispatcher::instance(); bus && !behavior->mDispatcher) {
        bus->subscribe(behavior);
    }
    applyConfiguredViewport(mGame);
    // The old behaviour goes; the camera keeps its place.
    camera->setBehavior(behavior);
    standardModeStart(mGame, false);
}

} // namespace M3
