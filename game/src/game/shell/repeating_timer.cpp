/*
 * Advances elapsed time only while running, turning each whole period into one callback and
 * carrying the remainder over.
 */
#include "game/shell/repeating_timer.h"

namespace M3 {

void RepeatingTimer::reset(float period, Callback callback, void* userData) {
    mElapsed = 0.0f;
    mPeriod = period;
    mRunning = 0;
    mCount = 0;
    mCallback = callback;
    mUserData = userData;
}

void RepeatingTimer::restart() {
    mElapsed = 0.0f;
    mCount = 0;
    mRunning = mPeriod > 0.0f ? 1 : 0;
}

void RepeatingTimer::update(float dt) {
    if (!mRunning) {
        return;
    }
    mElapsed += dt;
    // A period of 0 or less would fire without end.
    while (mRunning && mPeriod > 0.0f && mPeriod < mElapsed) {
        mElapsed -= mPeriod;
        ++mCount;
        if (mCallback) {
            mCallback(this, mUserData);
        }
    }
}

} // namespace M3
