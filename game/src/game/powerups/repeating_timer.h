// A timer that calls back once for every whole period that has passed; the
// callback may change the period or stop the timer for the rounds still due.
#pragma once

#include <cstdint>

namespace M3 {

class RepeatingTimer {
public:
    typedef void (*Callback)(RepeatingTimer& timer, void* userData);

    void update(float dt) {
        if (mRunning) {
            mElapsed += dt;
        }
        while (mRunning && mPeriod < mElapsed) {
            mElapsed -= mPeriod;
            ++mCount;
            if (mCallback) {
                mCallback(*this, mUserData);
            }
        }
    }

    float mElapsed = 0.0f;
    float mPeriod = 0.0f;
    uint8_t mRunning = 0;
    int32_t mCount = 0;
    void* mUserData = nullptr;
    Callback mCallback = nullptr;
};

} // namespace M3
