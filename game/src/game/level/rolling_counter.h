// A number on screen that rolls towards its true value: each 1/60 s step
// covers 15% of the distance left, and the last unit snaps.
#pragma once

namespace M3 {

class RollingCounter {
public:
    void setTarget(float value, float delay);
    void update(float dt);
    // Shows the target at once, as the roll would end.
    void finish();

    float mShown = 0.0f;
    float mTarget = 0.0f;
    float mDelay = 0.0f;
    float mDelayTimer = 0.0f;
    bool mWaiting = false;
    float mAccumulator = 0.0f;
    float mStep = 1.0f / 60.0f;
};

} // namespace M3
