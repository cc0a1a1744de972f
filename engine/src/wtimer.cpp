/*
 * Measures seconds since the last restart on the Windows performance counter, and polls an armed
 * interval as a one-shot trigger.
 */
#include "wtimer.h"

#include "function.h"
#include "win32.h"

namespace KX {

WTimer::WTimer() { restart(); }

void WTimer::restart() {
    LARGE_INTEGER value;
    QueryPerformanceFrequency(&value);
    // A zero frequency would make getElapsed divide by zero, so 1 stands in for it.
    mFrequency = value.QuadPart > 0 ? value.QuadPart : 1;
    QueryPerformanceCounter(&value);
    mStart = value.QuadPart;
}

float WTimer::getElapsed() const {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return float(double(now.QuadPart - mStart) / double(mFrequency));
}

bool WTimer::update(const WTimer& timer, float& interval, IFunction* callback) {
    if (interval < 0.0f || !(timer.getElapsed() > interval)) {
        return false;
    }
    interval = -1.0f;
    if (callback) {
        (*callback)();
    }
    return true;
}

} // namespace KX
