// Shows a level goal in a goal slot of a window's scene: its background, its
// icon and "current/required". Only goals that count things on the board
// get a counted slot; a score to reach may be named in a free one.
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
    void resetSlots(AE::ISceneNode* goals) const;
    bool fillSlot(AE::ISceneNode* slot, const ILevelGoal* goal) const;
    // A slot that names a goal no count is kept for: the icon child of that
    // name (a worded caption) and, on the "value" line under it, the target.
    static void showTarget(AE::ISceneNode* slot, const std::string& captionName, const std::string& target);

private:
    static void showIcon(AE::ISceneNode* slot, const std::string& iconName);
};

} // namespace M3
