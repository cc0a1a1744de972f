// Super mode: runs when the super mode bar fills. Until its bar and effects
// are built this holds only the running state the level statistics read
// (0 off, 1 super mode, 2 double super mode).
#pragma once

#include <cstdint>

namespace M3 {

class SuperModeController {
public:
    int32_t mState = 0;
};

} // namespace M3
