// Shows a level goal in a goal slot of a window's scene: its background, its
// icon and "current/required". Only goals that count things on the board
// get a slot; the score, the moves and the time are shown on their own.
#pragma once

#include <string>

namespace AE {
class ISceneNode;
}

namespace M3 {

class ILevelGoal;

class GoalSlotFiller {
public:
    struct GoalView {
        int kind = 0;
        std::string icon;
        int required = 0;
        int current = 0;
    };

    // False for a goal of a kind no slot shows.
    static bool describe(const ILevelGoal* goal, GoalView& view);
    // What a slot's count reads: "current/required".
    static std::string countText(const GoalView& view, int shown);
    // The slot's node that shows the count: under a worded caption the wide
    // "value" line, beside an icon the narrow "text".
    static AE::ISceneNode* countNode(AE::ISceneNode* slot);

    void resetSlots(AE::ISceneNode* goals) const;
    bool fillSlot(AE::ISceneNode* slot, const ILevelGoal* goal) const;
    // A slot that names a goal no count is kept for: its icon or worded
    // caption and a fixed text (a target to reach).
    static void showInSlot(AE::ISceneNode* slot, const std::string& icon, const std::string& shown);
};

} // namespace M3
