// Timing and thread services: the performance counter on CLOCK_MONOTONIC (or a
// hand-stepped test clock), sleeping and processor affinity (remembered, never
// applied; see SetThreadAffinityMask).
#include "kx_platform.h"
#include "win32.h"

#include <atomic>
#include <cmath>
#include <ctime>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>
#include <sys/syscall.h>

namespace {

constexpr int64_t kCountsPerSecond = 1000000000;   // nanoseconds
constexpr int64_t kTestCountsPerSecond = 1000000;  // microseconds, easy to reason about in tests

std::atomic<bool> gTestClock{false};
std::atomic<int64_t> gTestCounts{0};

int64_t monotonicNanoseconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * kCountsPerSecond + ts.tv_nsec;
}

} // namespace

namespace KXP {

void setTestClock(bool enabled) { gTestClock = enabled; }

void setTestClockCounts(int64_t counts) { gTestCounts = counts; }

void advanceTestClock(double seconds) {
    gTestCounts += int64_t(std::llround(seconds * double(kTestCountsPerSecond)));
}

} // namespace KXP

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
    if (!count) {
        return FALSE;
    }
    count->QuadPart = gTestClock ? gTestCounts.load() : monotonicNanoseconds();
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    if (!frequency) {
        return FALSE;
    }
    frequency->QuadPart = gTestClock ? kTestCountsPerSecond : kCountsPerSecond;
    return TRUE;
}

void Sleep(DWORD milliseconds) {
    timespec ts;
    ts.tv_sec = milliseconds / 1000;
    ts.tv_nsec = long(milliseconds % 1000) * 1000000L;
    while (nanosleep(&ts, &ts) != 0) {
    }
}

DWORD GetTickCount() { return DWORD(monotonicNanoseconds() / 1000000); }

// Only the calling thread is ever asked about, so the pseudo handle needs no value.
HANDLE GetCurrentThread() { return reinterpret_cast<HANDLE>(intptr_t(-2)); }

DWORD GetCurrentThreadId() { return DWORD(syscall(SYS_gettid)); }

namespace {

// The mask each thread was last given, or 0 before its first call.
thread_local DWORD_PTR tRecordedAffinityMask = 0;

DWORD_PTR osAffinityMask() {
    cpu_set_t current;
    CPU_ZERO(&current);
    if (pthread_getaffinity_np(pthread_self(), sizeof(current), &current) != 0) {
        return 0;
    }
    DWORD_PTR mask = 0;
    for (unsigned cpu = 0; cpu < sizeof(DWORD_PTR) * 8; ++cpu) {
        if (CPU_ISSET(cpu, &current)) {
            mask |= DWORD_PTR(1) << cpu;
        }
    }
    return mask;
}

} // namespace

// Callers pin the main thread to one processor because on Windows the
// performance counter could differ between processors. CLOCK_MONOTONIC is one
// clock for the whole system, so nothing is pinned here: a pinned main thread
// would hand its mask to every thread it starts (jobs, the video streamer, the
// GL driver's rasterizer threads) and squeeze them all onto one core. The mask
// is only remembered, so callers still get the previous mask back and can
// restore it.
DWORD_PTR SetThreadAffinityMask(HANDLE, DWORD_PTR mask) {
    if (mask == 0) {
        return 0;  // Windows refuses an empty mask
    }
    DWORD_PTR previous = tRecordedAffinityMask ? tRecordedAffinityMask : osAffinityMask();
    if (previous == 0) {
        return 0;
    }
    tRecordedAffinityMask = mask;
    return previous;
}

// The kernel's timer slack is already far below 1 ms; there is nothing to change.
UINT timeBeginPeriod(UINT) { return 0; }
UINT timeEndPeriod(UINT) { return 0; }
