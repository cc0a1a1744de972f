// Timing and thread services: the performance counter on CLOCK_MONOTONIC (or a
// hand-stepped test clock), sleeping and processor affinity.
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

DWORD_PTR SetThreadAffinityMask(HANDLE, DWORD_PTR mask) {
    cpu_set_t previous;
    CPU_ZERO(&previous);
    if (pthread_getaffinity_np(pthread_self(), sizeof(previous), &previous) != 0) {
        return 0;
    }
    DWORD_PTR previousMask = 0;
    for (unsigned cpu = 0; cpu < sizeof(DWORD_PTR) * 8; ++cpu) {
        if (CPU_ISSET(cpu, &previous)) {
            previousMask |= DWORD_PTR(1) << cpu;
        }
    }
    cpu_set_t wanted;
    CPU_ZERO(&wanted);
    for (unsigned cpu = 0; cpu < sizeof(DWORD_PTR) * 8; ++cpu) {
        if (mask & (DWORD_PTR(1) << cpu)) {
            CPU_SET(cpu, &wanted);
        }
    }
    if (pthread_setaffinity_np(pthread_self(), sizeof(wanted), &wanted) != 0) {
        return 0;
    }
    return previousMask;
}

// The kernel's timer slack is already far below 1 ms; there is nothing to change.
UINT timeBeginPeriod(UINT) { return 0; }
UINT timeEndPeriod(UINT) { return 0; }
