/*
 * Fills and drives the end-of-level windows: their goal slots, their crystal and score counts,
 * their hide callbacks and the switch to the map.
 */
#include "game/level/end_window_helpers.h"

#include "game/core/level_goals_controller.h"
#include "game/core/level_stats.h"
#include "game/level/goal_slot_filler.h"
#include "game/level/in_game_ui.h"
#include "game/level/ingame_interface.h"
#include "game/level/level_stats_ext.h"
#include "game/level/match3_game_extension.h"
#include "game/widgets/hide_callback_component.h"
#include "game/widgets/scene_text.h"
#include "game/shell/app_state_manager.h"
#include "scene/scene_node.h"
#include "ui/ui_widget.h"
#include "ui/ui_widget_component.h"

#include <cstring>

namespace M3 {

void fillEndGoals(AE::ISceneNode* scene, const GoalSlotFiller& filler, const Match3GameExtension* game) {
    AE::ISceneNode* goals = childOf(scene, "goals");
    if (!goals || !game || !game->mGoals) {
        return;
    }
    // Slots are reset first. Each goal the filler accepts takes the next slot, and a rejected one
    // takes none: with 3 slots and the second of 5 goals rejected, goals 1, 3 and 4 are shown.
    filler.resetSlots(goals);
    const size_t slots = goals->getChildren().size();
    size_t index = 0;
    for (const ILevelGoal* goal : game->mGoals->getGoals()) {
        if (index >= slots) {
            break;
        }
        if (filler.fillSlot(goals->getChildren()[index], goal)) {
            ++index;
        }
    }
}

void fillEndCounts(AE::ISceneNode* scene, const Match3GameExtension* game) {
    if (!scene || !game) {
        return;
    }
    // Level stats of another type show 0 crystals, while the score still comes from the base
    // stats.
    const auto* stats = dynamic_cast<const LevelStatsExt*>(game->mLevelStats);
    setSceneText(scene->findChild("cristals_value"), formatSceneInt("%i", stats ? stats->mCrystalCount : 0));
    setSceneText(scene->findChild("score_value"),
                 formatSceneInt("%i", game->mLevelStats ? game->mLevelStats->mTotalScore : 0));
}

void showFinalScoreOnPanel(IngameInterface* owner) {
    if (owner && owner->mPanel) {
        owner->mPanel->showFinalScore();
    }
}

void findHideCallbacks(KX::UIWidget* window, std::vector<HideCallbackComponent*>& found) {
    if (!window) {
        return;
    }
    // Components are matched by name, depth first, with each widget's own components listed before
    // those of its children.
    for (KX::UIWidgetComponent* component : window->mComponents) {
        if (std::strcmp(component->getName(), "HideCallbackComponent") == 0) {
            found.push_back(static_cast<HideCallbackComponent*>(component));
        }
    }
    for (KX::UIWidget* child : window->mChildren) {
        findHideCallbacks(child, found);
    }
}

void requestMapState() {
    AppStateManager* states = AppStateManager::instance();
    // A pending switch is left alone, so repeated calls ask only once.
    if (states && !states->getPendingState()) {
        states->requestState("MapState");
    }
}

} // namespace M3
