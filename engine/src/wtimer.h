// A stopwatch on the high-resolution counter; it runs from construction.
#pragma once

#include <cstdint>

namespace KX {

class WTimer {
public:
    WTimer();
    virtual ~WTimer() = default;

    void restart();
    float getElapsed() const;

private:
    int64_t mStart = 0;
    int64_t mFrequency = 1;
};

} // namespace KX
