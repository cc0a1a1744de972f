// The classic C runtime generator (RAND_MAX 32767) the game's randomness is
// tuned for; glibc's rand() differs, so everything random goes through here.
#pragma once

namespace KX {

constexpr int kCrtRandMax = 32767;

void crtSrand(unsigned seed);
int crtRand();

} // namespace KX
