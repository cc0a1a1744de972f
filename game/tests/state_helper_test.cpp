/*
 * Checks the phase machine the game's shell builds on. Phases are registered with addState(id,
 * timed, duration), entered with setState or nextState, and advanced by update, which ends a timed
 * phase once its accumulated time reaches its duration and moves to the next registered phase. A
 * subclass records each onStateChanged call as a (previous, next) pair and can switch phase once
 * from inside that hook, so the tests compare whole transition sequences, including ones chained
 * within a single update. Some tests read mCount, mCurrent and mStates directly to check capacity,
 * the current phase and elapsed time.
 */
#include "game/shell/state_helper.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

class RecordingHelper : public M3::StateHelper {
public:
    void onStateChanged(int32_t previous, int32_t next) override {
        changes.emplace_back(previous, next);
        // jumpTo is cleared before setState, so the nested hook call that setState raises does not
        // jump again; jumpFrom starts at -2, which matches neither a phase nor the -1 of no phase.
        if (jumpFrom == next && jumpTo >= 0) {
            const int32_t target = jumpTo;
            jumpTo = -1;
            setState(target);
        }
    }

    std::vector<std::pair<int32_t, int32_t>> changes;
    int32_t jumpFrom = -2;
    int32_t jumpTo = -1;
};

typedef std::vector<std::pair<int32_t, int32_t>> Changes;

// Phases 0 untimed, 1 timed 1.0 s, 2 untimed.
void addThreePhases(RecordingHelper& helper) {
    helper.addState(0, 0, 0.0f);
    helper.addState(1, 1, 1.0f);
    helper.addState(2, 0, 0.0f);
}

TEST(StateHelper, StartsEmptyWithNoCurrentPhase) {
    RecordingHelper helper;
    EXPECT_EQ(helper.mCount, 0);
    EXPECT_EQ(helper.mCurrent, -1);
    for (const M3::StateHelper::State& state : helper.mStates) {
        EXPECT_EQ(state.mId, -1);
        EXPECT_EQ(state.mTimed, 0);
    }
    helper.update(10.0f);
    helper.setState(0);
    EXPECT_TRUE(helper.changes.empty());
}

TEST(StateHelper, TimedPhaseEndsWhenAccumulatedTimeReachesDuration) {
    RecordingHelper helper;
    addThreePhases(helper);
    helper.setState(1);
    EXPECT_EQ(helper.changes, (Changes{{-1, 1}}));
    helper.changes.clear();

    helper.update(0.4f);
    helper.update(0.4f);
    EXPECT_TRUE(helper.changes.empty());
    // 0.4 + 0.4 stays below 1.0; the third 0.4 brings the total to 1.2 and ends phase 1 into phase
    // 2, the next one registered.
    helper.update(0.4f);
    EXPECT_EQ(helper.changes, (Changes{{1, 2}}));
    EXPECT_EQ(helper.mCurrent, 2);

    // Exactly the duration ends the phase too.
    helper.setState(1);
    helper.changes.clear();
    helper.update(1.0f);
    EXPECT_EQ(helper.changes, (Changes{{1, 2}}));
}

TEST(StateHelper, SurplusTimeIsDroppedAndUntimedPhasesIgnoreTime) {
    RecordingHelper helper;
    addThreePhases(helper);
    helper.addState(3, 1, 1.0f);
    helper.setState(1);
    helper.update(5.0f);
    EXPECT_EQ(helper.mCurrent, 2);
    // Five seconds end phase 1 into the untimed phase 2, and the four seconds beyond its duration
    // are not carried into phase 2.
    EXPECT_FLOAT_EQ(helper.mStates[2].mElapsed, 0.0f);

    helper.changes.clear();
    helper.update(100.0f);
    EXPECT_TRUE(helper.changes.empty());
    EXPECT_EQ(helper.mCurrent, 2);
    EXPECT_FLOAT_EQ(helper.mStates[2].mElapsed, 0.0f);

    // The next timed phase starts from zero however long the last update was.
    helper.nextState();
    helper.update(0.5f);
    EXPECT_EQ(helper.mCurrent, 3);
    EXPECT_FLOAT_EQ(helper.mStates[3].mElapsed, 0.5f);
}

TEST(StateHelper, ZeroDurationPhasesChainWithinOneUpdate) {
    RecordingHelper helper;
    for (int i = 0; i < 3; ++i) {
        helper.addState(i, 1, 0.0f);
    }
    helper.setState(0);
    helper.changes.clear();
    // Every phase is timed with a zero duration, so one update of no time ends all three in turn,
    // and ending the last one leaves no current phase (-1).
    helper.update(0.0f);
    EXPECT_EQ(helper.changes, (Changes{{0, 1}, {1, 2}, {2, -1}}));
    EXPECT_EQ(helper.mCurrent, -1);
    // Stays at -1 until the owner sets a position.
    helper.update(1.0f);
    EXPECT_EQ(helper.changes.size(), 3u);
}

TEST(StateHelper, ChainStopsAtPhaseWithDurationOrUntimed) {
    RecordingHelper helper;
    helper.addState(0, 1, 0.0f);
    helper.addState(1, 1, 0.5f);
    helper.addState(2, 2, 0.0f); // only 1 counts as timed
    helper.setState(0);
    helper.changes.clear();
    // Phase 0 ends at once into phase 1, and phase 1's 0.5 s duration stops the chain.
    helper.update(0.3f);
    EXPECT_EQ(helper.changes, (Changes{{0, 1}}));
    helper.update(0.5f);
    EXPECT_EQ(helper.changes, (Changes{{0, 1}, {1, 2}}));
    // Phase 2 was added with timed flag 2, which does not count as timed, so ten seconds leave it
    // current.
    helper.update(10.0f);
    EXPECT_EQ(helper.mCurrent, 2);
}

TEST(StateHelper, HookThatChangesThePhaseIsHonoured) {
    RecordingHelper helper;
    helper.addState(0, 1, 0.0f);
    helper.addState(1, 1, 0.0f);
    helper.addState(2, 0, 0.0f);
    helper.addState(3, 1, 0.0f);
    helper.addState(4, 0, 0.0f);
    helper.jumpFrom = 1;
    helper.jumpTo = 3;
    helper.setState(0);
    helper.changes.clear();
    // Phase 2 is skipped because the hook's jump from 1 to 3 takes the place of the move from 1 to
    // 2.
    helper.update(0.0f);
    // 0 -> 1, the hook jumps 1 -> 3, and 3 (timed, 0 s) ends into 4.
    EXPECT_EQ(helper.changes, (Changes{{0, 1}, {1, 3}, {3, 4}}));
    EXPECT_EQ(helper.mCurrent, 4);
}

TEST(StateHelper, NextStateSetStateAndCapacity) {
    RecordingHelper helper;
    for (int i = 0; i < 9; ++i) {
        helper.addState(i, 0, 0.0f);
    }
    // The capacity is eight phases, so the ninth addState call is dropped.
    EXPECT_EQ(helper.mCount, 8);
    EXPECT_EQ(helper.mStates[7].mId, 7);

    // Phase 8 was never registered and -1 is not a phase, so neither call raises the hook.
    helper.setState(8);
    helper.setState(-1);
    EXPECT_TRUE(helper.changes.empty());

    helper.nextState(); // from none to the first
    helper.setState(7);
    helper.setState(7); // restarts and raises the hook with equal arguments
    helper.nextState(); // from the last to none
    helper.nextState(); // and round again to the first
    EXPECT_EQ(helper.changes, (Changes{{-1, 0}, {0, 7}, {7, 7}, {7, -1}, {-1, 0}}));
}

TEST(StateHelper, SetStateRestartsElapsedTime) {
    RecordingHelper helper;
    addThreePhases(helper);
    helper.setState(1);
    helper.update(0.9f);
    // Setting the current phase again resets its elapsed time; without the reset, 0.9 + 0.9 would
    // pass 1.0 and end the phase.
    helper.setState(1);
    helper.update(0.9f);
    EXPECT_EQ(helper.mCurrent, 1);
    EXPECT_FLOAT_EQ(helper.mStates[1].mElapsed, 0.9f);
}

} // namespace
