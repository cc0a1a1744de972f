/*
 * Checks KX::TimerManager and KX::WTimer against a test clock that each test advances by hand, so
 * every elapsed time is exact. TimerManager turns the counter into a frame time on each update and
 * pins its thread to the first processor while it lives. WTimer measures elapsed time, and its
 * static update fires a one-shot callback once an interval is exceeded.
 */
#include "function.h"
#include "test_support.h"
#include "timer_manager.h"
#include "wtimer.h"

#include <gtest/gtest.h>

namespace {

TEST(TimerManager, MeasuresFrameTimeFromTheCounter) {
    KXTest::TestClockScope clock;
    KX::TimerManager timer;
    EXPECT_EQ(timer.getFrameTime(), 0.0f);

    clock.advance(2.5);  // a long start-up shows up whole in the first frame
    timer.update();
    EXPECT_FLOAT_EQ(timer.getFrameTime(), 2.5f);

    timer.update();
    // With the clock unchanged, the second update reports only the time since the previous update,
    // which is none.
    EXPECT_EQ(timer.getFrameTime(), 0.0f);

    clock.advance(-1.0);  // a counter going backwards never gives a negative time
    timer.update();
    EXPECT_EQ(timer.getFrameTime(), 0.0f);
}

TEST(TimerManager, AsksForTheFirstProcessorAndRestoresTheMask) {
    // Setting a mask returns the previous one, so this call only reads the current mask, and the
    // next line puts it back.
    DWORD_PTR before = SetThreadAffinityMask(GetCurrentThread(), ~DWORD_PTR(0) >> 32);
    SetThreadAffinityMask(GetCurrentThread(), before);
    {
        KX::TimerManager timer;
        // The returned mask is the one TimerManager set, which must be the first processor alone.
        DWORD_PTR during = SetThreadAffinityMask(GetCurrentThread(), 1);
        EXPECT_EQ(during, 1u);
    }
    // The mask was left at 1 inside the scope, so matching `before` shows the destructor restored
    // it.
    DWORD_PTR after = SetThreadAffinityMask(GetCurrentThread(), before);
    EXPECT_EQ(after, before);
}

TEST(WTimer, ElapsedAndRestart) {
    KXTest::TestClockScope clock;
    KX::WTimer watch;
    clock.advance(0.75);
    EXPECT_FLOAT_EQ(watch.getElapsed(), 0.75f);
    watch.restart();
    clock.advance(0.25);
    EXPECT_FLOAT_EQ(watch.getElapsed(), 0.25f);
}

// A negative interval means disarmed; ring counts its calls and, when rearmWith is not negative,
// restarts the watch with that interval once.
struct Alarm {
    KX::WTimer watch;
    float interval = -1.0f;
    int rang = 0;
    float rearmWith = -1.0f;
    void ring() {
        ++rang;
        if (rearmWith >= 0.0f) {
            watch.restart();
            interval = rearmWith;
            rearmWith = -1.0f;
        }
    }
};

TEST(WTimer, UpdateFiresOnceWhenTheIntervalHasPassed) {
    KXTest::TestClockScope clock;
    Alarm alarm;
    KX::Function<Alarm> ring(&alarm, &Alarm::ring);
    EXPECT_FALSE(KX::WTimer::update(alarm.watch, alarm.interval, &ring)) << "not armed";
    clock.advance(5.0);
    EXPECT_FALSE(KX::WTimer::update(alarm.watch, alarm.interval, &ring));

    alarm.watch.restart();
    alarm.interval = 1.0f;
    clock.advance(1.0);
    EXPECT_FALSE(KX::WTimer::update(alarm.watch, alarm.interval, &ring)) << "only once more than the interval";
    clock.advance(0.01);
    EXPECT_TRUE(KX::WTimer::update(alarm.watch, alarm.interval, &ring));
    EXPECT_EQ(alarm.interval, -1.0f);
    clock.advance(5.0);
    EXPECT_FALSE(KX::WTimer::update(alarm.watch, alarm.interval, &ring)) << "one shot";
    EXPECT_EQ(alarm.rang, 1);

    // A callback that arms the timer again keeps its new interval.
    alarm.watch.restart();
    alarm.interval = 0.0f;
    alarm.rearmWith = 2.0f;
    clock.advance(0.5);
    // Interval 0 fires after 0.5 s, and the callback's 2.0 survives, so update disarms before it
    // calls the callback.
    EXPECT_TRUE(KX::WTimer::update(alarm.watch, alarm.interval, &ring));
    EXPECT_EQ(alarm.interval, 2.0f);
    clock.advance(2.5);
    // 2.5 s exceeds the new 2.0 interval, so it fires, and rang stays 2 because no callback runs.
    EXPECT_TRUE(KX::WTimer::update(alarm.watch, alarm.interval, nullptr)) << "fires without a callback too";
    EXPECT_EQ(alarm.rang, 2);
}

} // namespace
