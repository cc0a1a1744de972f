// Texture formats the GL device stores as 32-bit BGRA: the locked bytes of a
// luminance or block-compressed texture are converted when it is unlocked.
#pragma once

#include "kx_d3d8.h"

namespace KXP {

// True for the formats a managed texture may have.
bool isTextureFormatSupported(D3DFORMAT format);
// The pitch and the byte size of a locked level of that format.
void lockedLayout(D3DFORMAT format, UINT width, UINT height, int& pitch, size_t& size);
// Converts a locked level into width × height pixels of B, G, R, A.
void convertToBgra(D3DFORMAT format, const unsigned char* locked, UINT width, UINT height, unsigned char* bgra);

} // namespace KXP
