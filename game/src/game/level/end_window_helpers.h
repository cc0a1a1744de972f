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
class Match3GameExtension;

// Fills the "goals" slots of a window scene with the level's final counts.
void fillEndGoals(AE::ISceneNode* scene, const GoalSlotFiller& filler, const Match3GameExtension* game);
// Writes the level's crystals and score into "cristals_value" and "score_value".
void fillEndCounts(AE::ISceneNode* scene, const Match3GameExtension* game);
// Every "HideCallbackComponent" of the tree, in tree order.
void findHideCallbacks(KX::UIWidget* window, std::vector<HideCallbackComponent*>& found);
// Requests the switch to the map unless a switch is pending.
void requestMapState();

} // namespace M3
