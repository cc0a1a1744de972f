// Which level the start-level window presents. Its opener fills the name; the
// window reads the rest from the level file when it is shown.
#pragma once

#include "game/core/level_info.h"

#include <string>
#include <vector>

namespace M3 {

struct LevelStartInfo {
    std::string mLevelName;
    std::vector<LevelGoalDef> mGoalDefs;
    int mAdditionalGoalPoints = 0;
    std::string mLevelModeName;

    // Everything but the name emptied.
    void reset(const std::string& levelName) {
        mLevelName = levelName;
        mGoalDefs.clear();
        mAdditionalGoalPoints = 0;
        mLevelModeName.clear();
    }
};

} // namespace M3
