#include "game/level/path_goal.h"

#include "game/level/path_level_mode.h"

namespace M3 {

int PathGoal::getStatus() const {
    if (!mMode) {
        return GoalRunning;
    }
    if (mMode->mNoPath) {
        return GoalFailed;
    }
    return mMode->mFinished ? GoalReached : GoalRunning;
}

} // namespace M3
