// Shows a level goal in a goal slot of a window's scene: its background, its
// icon and "current/required". Goals that count nothing the player sees
// (score, moves, time) get no slot, unless the filler is asked to show the
// score target, the moves left and a path's end as well (the panel beside
// the board, where a level without them would leave the player nothing to
// aim at).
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
        // A limit counts down (moves left): one number, and no tick when it
        // equals the limit at the start.
        bool limit = false;
    };

    // False for a goal of a kind no slot shows.
    static bool describe(const ILevelGoal* goal, GoalView& view, bool scoreAndMoves = false);
    // What a slot's count reads: "current/required", or the moves left.
    static std::string countText(const GoalView& view, int shown);
    // The slot's node that shows the count: under a worded caption the wide
    // "value" line, beside an icon the narrow "text".
    static AE::ISceneNode* countNode(AE::ISceneNode* slot);

    void resetSlots(AE::ISceneNode* goals) const;
    bool fillSlot(AE::ISceneNode* slot, const ILevelGoal* goal) const;

    bool mShowsScoreAndMoves = false;
};

} // namespace M3
