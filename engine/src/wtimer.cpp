#include "wtimer.h"

#include "win32.h"

namespace KX {

WTimer::WTimer() { restart(); }

void WTimer::restart() {
    LARGE_INTEGER value;
    QueryPerformanceFrequency(&value);
    mFrequency = value.QuadPart > 0 ? value.QuadPart : 1;
    QueryPerformanceCounter(&value);
    mStart = value.QuadPart;
}

float WTimer::getElapsed() const {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return float(double(now.QuadPart - mStart) / double(mFrequency));
}

} // namespace KX
