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
    EXPECT_EQ(timer.getFrameTime(), 0.0f);

    clock.advance(-1.0);  // a counter going backwards never gives a negative time
    timer.update();
    EXPECT_EQ(timer.getFrameTime(), 0.0f);
}

TEST(TimerManager, AsksForTheFirstProcessorAndRestoresTheMask) {
    DWORD_PTR before = SetThreadAffinityMask(GetCurrentThread(), ~DWORD_PTR(0) >> 32);
    SetThreadAffinityMask(GetCurrentThread(), before);
    {
        KX::TimerManager timer;
        DWORD_PTR during = SetThreadAffinityMask(GetCurrentThread(), 1);
        EXPECT_EQ(during, 1u);
    }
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

} // namespace
