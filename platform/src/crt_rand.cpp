#include "kx_crt_rand.h"

#include "win32.h"

#include <atomic>

namespace KX {

namespace {
// One generator per process, as the game assumes.
std::atomic<unsigned> gState{1};
}

void crtSrand(unsigned seed) { gState = seed; }

void crtSrandFromCounter() {
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    crtSrand(static_cast<unsigned>(counter.QuadPart & 0xFFFFFFFFu));
}

int crtRand() {
    unsigned next = gState.load() * 214013u + 2531011u;
    gState = next;
    return int((next >> 16) & 0x7FFF);
}

} // namespace KX
