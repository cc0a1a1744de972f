#include "timer_manager.h"

namespace KX {

TimerManager::TimerManager() {
    LARGE_INTEGER value;
    QueryPerformanceFrequency(&value);
    mFrequency = value.QuadPart > 0 ? value.QuadPart : 1;
    QueryPerformanceCounter(&value);
    mPreviousCount = value.QuadPart;
    // Asked for the timer's sake on systems whose counter differs between
    // processors; the platform layer decides whether anything is pinned.
    mSavedAffinityMask = SetThreadAffinityMask(GetCurrentThread(), 1);
}

TimerManager::~TimerManager() {
    if (mSavedAffinityMask != 0) {
        SetThreadAffinityMask(GetCurrentThread(), mSavedAffinityMask);
    }
}

void TimerManager::update() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    float seconds = float(double(now.QuadPart - mPreviousCount) / double(mFrequency));
    mFrameTime = seconds < 0.0f ? 0.0f : seconds;
    mPreviousCount = now.QuadPart;
}

} // namespace KX
