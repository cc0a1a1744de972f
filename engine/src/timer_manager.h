// The engine's frame clock: measured once per idle pass, read by everyone.
// While it exists the main thread is pinned to the first processor.
#pragma once

#include "singleton.h"
#include "win32.h"

#include <cstdint>

namespace KX {

class TimerManager : public Singleton<TimerManager> {
public:
    TimerManager();
    ~TimerManager() override;

    void update();

    // Seconds since the previous update; never negative, 0 before the first.
    float getFrameTime() const { return mFrameTime; }

private:
    float mFrameTime = 0.0f;
    DWORD_PTR mSavedAffinityMask = 0;
    int64_t mFrequency = 1;
    int64_t mPreviousCount = 0;
};

} // namespace KX
