// Shows a level goal in a goal slot of a window's scene: its background, its
// icon and "current/required". Goals that count nothing the player sees
// (score, moves, time) get no slot.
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

    void resetSlots(AE::ISceneNode* goals) const;
    bool fillSlot(AE::ISceneNode* slot, const ILevelGoal* goal) const;
};

} // namespace M3
