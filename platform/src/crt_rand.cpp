#include "kx_crt_rand.h"

#include <atomic>

namespace KX {

namespace {
// One generator per process, as the game assumes.
std::atomic<unsigned> gState{1};
}

void crtSrand(unsigned seed) { gState = seed; }

int crtRand() {
    unsigned next = gState.load() * 214013u + 2531011u;
    gState = next;
    return int((next >> 16) & 0x7FFF);
}

} // namespace KX
