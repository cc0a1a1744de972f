// The classic C runtime generator (RAND_MAX 32767) the game's randomness is
// tuned for; glibc's rand() differs, so everything random goes through here.
#pragma once

namespace KX {

constexpr int kCrtRandMax = 32767;

void crtSrand(unsigned seed);
// Seeds from the low 32 bits of the high-resolution counter, as the game does
// wherever a level or a tune should come out differently each time.
void crtSrandFromCounter();
int crtRand();

} // namespace KX
