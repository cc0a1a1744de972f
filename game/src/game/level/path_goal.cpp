/*
 * Reports the goal reached once its mode flags the walk finished, running otherwise or without a
 * mode.
 */
#include "game/level/path_goal.h"

#include "game/level/path_level_mode.h"

namespace M3 {

int PathGoal::getStatus() const {
    if (!mMode) {
        return GoalRunning;
    }
    return mMode->mFinished ? GoalReached : GoalRunning;
}

} // namespace M3
