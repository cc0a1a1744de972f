// A timer that calls its callback once for every whole period that passes
// while it runs.
#pragma once

namespace M3 {

class RepeatingTimer {
public:
    typedef void (*Callback)(RepeatingTimer* timer, void* userData);

    // Elapsed 0, count 0, stopped.
    void reset(float period, Callback callback, void* userData);
    // Elapsed 0, count 0; runs when the period is above 0.
    void restart();
    void stop() { mRunning = 0; }
    void update(float dt);

    float mElapsed = 0.0f;
    float mPeriod = 0.0f;
    unsigned char mRunning = 0;
    int mCount = 0;
    void* mUserData = nullptr;
    Callback mCallback = nullptr;
};

} // namespace M3
