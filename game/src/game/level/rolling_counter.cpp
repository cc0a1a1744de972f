/*
 * Eases a shown value towards its target in fixed 1/60 s steps drawn from an accumulator, after a
 * delay that starts only when a new target arrives while the value is at rest.
 */
#include "game/level/rolling_counter.h"

#include <cmath>

namespace M3 {

void RollingCounter::setTarget(float value, float delay) {
    if (value == mTarget) {
        return;
    }
    // A target set mid-roll keeps rolling with no new delay.
    if (mShown == mTarget) {
        mWaiting = true;
        mDelay = delay;
    }
    mTarget = value;
}

void RollingCounter::update(float dt) {
    if (mWaiting) {
        mDelayTimer += dt;
    }
    if (mDelay > mDelayTimer) {
        return;
    }
    mAccumulator += dt;
    while (mAccumulator >= mStep) {
        mAccumulator -= mStep;
        mShown += (mTarget - mShown) * 0.15f;
        if (std::fabs(mTarget - mShown) < 1.0f) {
            mShown = mTarget;
            mDelayTimer = 0.0f;
        }
    }
    mWaiting = false;
}

void RollingCounter::finish() {
    mShown = mTarget;
    mDelayTimer = 0.0f;
    mWaiting = false;
    mAccumulator = 0.0f;
}

} // namespace M3
