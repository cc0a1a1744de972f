// A stopwatch on the high-resolution counter; it runs from construction.
#pragma once

#include <cstdint>

namespace KX {

class IFunction;

class WTimer {
public:
    WTimer();
    virtual ~WTimer() = default;

    void restart();
    float getElapsed() const;

    // One-shot poll of a stopwatch armed with an interval (negative: not
    // running): once more than the interval has passed since the watch's
    // start, the interval becomes -1 and then the callback (when given) runs,
    // so that a callback may arm the timer again. True when it fired.
    static bool update(const WTimer& timer, float& interval, IFunction* callback);

private:
    int64_t mStart = 0;
    int64_t mFrequency = 1;
};

} // namespace KX
