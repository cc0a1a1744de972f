// A small sequencer of up to eight phases, each timed (it ends by itself after
// its duration) or untimed (it lasts until the owner moves on). Owners derive
// from it, add their phases once, enter the first, tick it every frame and
// react to every change in onStateChanged.
#pragma once

#include <cstdint>

namespace M3 {

class StateHelper {
public:
    static constexpr int32_t kMaxStates = 8;

    struct State {
        int32_t mId = -1;
        // Only the value 1 counts as timed.
        int32_t mTimed = 0;
        float mElapsed = 0.0f;
        float mDuration = 0.0f;
    };

    StateHelper() = default;
    virtual ~StateHelper() = default;

    // Called after every change of the current position; -1 stands for none.
    virtual void onStateChanged(int32_t previous, int32_t next) = 0;

    // A ninth phase is ignored.
    void addState(int32_t id, int32_t timed, float duration);
    // Enters the phase at position (restarting it when already current); a
    // position at or past the count does nothing.
    void setState(int32_t position);
    // The following position, or -1 after the last phase.
    void nextState();
    // Carries dt into the current timed phase and moves on through every
    // phase that has run its time; the surplus of an ended phase is dropped.
    void update(float dt);

    int32_t getCurrent() const { return mCurrent; }
    int32_t getCount() const { return mCount; }

    State mStates[kMaxStates];
    int32_t mCount = 0;
    int32_t mCurrent = -1;
};

} // namespace M3
