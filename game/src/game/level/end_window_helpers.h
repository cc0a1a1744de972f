// Steps the level finished and level failed windows share.
#pragma once

#include <vector>

namespace AE {
class ISceneNode;
}

namespace KX {
class UIWidget;
}

namespace M3 {

class GoalSlotFiller;
class HideCallbackComponent;
class IngameInterface;
class Match3GameExtension;

// Fills the "goals" slots of a window scene with the level's final counts.
void fillEndGoals(AE::ISceneNode* scene, const GoalSlotFiller& filler, const Match3GameExtension* game);
// Writes the level's crystals and score into "cristals_value" and "score_value".
void fillEndCounts(AE::ISceneNode* scene, const Match3GameExtension* game);
// The panel's score stops rolling at the level's score, the number the
// window is about to show.
void showFinalScoreOnPanel(IngameInterface* owner);
// Every "HideCallbackComponent" of the tree, in tree order.
void findHideCallbacks(KX::UIWidget* window, std::vector<HideCallbackComponent*>& found);
// Requests the switch to the map unless a switch is pending.
void requestMapState();

// The delayed show of either window: once its delay has passed since the
// request, the window is filled with the level's results and shown.
template <class EndWindow>
void showEndWindowWhenDue(EndWindow& window, float dt) {
    if (!window.mShowRequested) {
        return;
    }
    window.mShowTimer += dt;
    if (window.mShowTimer < window.mShowDelay) {
        return;
    }
    showFinalScoreOnPanel(window.mOwner);
    fillEndGoals(window.mScene, *window.mFiller, window.mGame);
    fillEndCounts(window.mScene, window.mGame);
    if (window.mWidget) {
        window.mWidget->show();
    }
    window.mShowRequested = false;
    window.mShowTimer = 0.0f;
}

} // namespace M3
