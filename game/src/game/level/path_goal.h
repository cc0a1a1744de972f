// The goal a path level gets from its mode: reached when the creature has
// walked its whole path, failed when the level gives it no path to walk.
#pragma once

#include "game/core/level_goal.h"

namespace M3 {

class PathLevelMode;

class PathGoal : public ILevelGoal {
public:
    explicit PathGoal(const PathLevelMode* mode) : ILevelGoal(nullptr), mMode(mode) {}
    int getStatus() const override;
    void init(const LevelGoalDef& def) override { (void)def; }
    const char* getTypeName() const override { return "PathGoal"; }

    const PathLevelMode* mMode;
};

} // namespace M3
