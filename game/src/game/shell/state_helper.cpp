/*
 * Keeps the phase table and the current position. Every move of the position ends in
 * onStateChanged, whether it comes from setState, nextState or update running out a timed phase.
 */
#include "game/shell/state_helper.h"

namespace M3 {

void StateHelper::addState(int32_t id, int32_t timed, float duration) {
    if (mCount >= kMaxStates) {
        return;
    }
    State& state = mStates[mCount];
    state.mId = id;
    state.mTimed = timed;
    state.mElapsed = 0.0f;
    state.mDuration = duration;
    ++mCount;
}

void StateHelper::setState(int32_t position) {
    if (position < 0 || position >= mCount) {
        return;
    }
    const int32_t previous = mCurrent;
    mCurrent = position;
    mStates[position].mElapsed = 0.0f;
    onStateChanged(previous, position);
}

void StateHelper::nextState() {
    const int32_t previous = mCurrent;
    // From -1 this enters position 0 again whenever any phase exists.
    const int32_t next = previous + 1 < mCount ? previous + 1 : -1;
    mCurrent = next;
    if (next != -1) {
        mStates[next].mElapsed = 0.0f;
    }
    onStateChanged(previous, next);
}

void StateHelper::update(float dt) {
    for (;;) {
        // Read afresh each turn, so a position that onStateChanged sets is the one that carries
        // on.
        const int32_t position = mCurrent;
        if (position < 0 || position >= mCount) {
            return;
        }
        State& state = mStates[position];
        if (state.mTimed != 1) {
            return;
        }
        state.mElapsed += dt;
        // Time reaches one phase only: the next starts from zero.
        dt = 0.0f;
        // Example: elapsed 0.8 of 1.0 plus dt 0.5 ends this phase. The next phase starts at 0 and,
        // with dt now 0, ends in this same call only if its duration is 0 or less.
        if (state.mElapsed < state.mDuration) {
            return;
        }
        const int32_t next = position + 1 < mCount ? position + 1 : -1;
        mCurrent = next;
        if (next != -1) {
            mStates[next].mElapsed = 0.0f;
        }
        onStateChanged(position, next);
    }
}

} // namespace M3
