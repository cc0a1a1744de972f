// PNG images decoded through libpng.
#pragma once

#include "image.h"

namespace KX {

class PngImage : public Image {
public:
    int load(const std::string& name, const std::string& package) override;
    // Decodes a whole PNG stream. A stream that is not a PNG or that libpng
    // refuses is fatal, the report naming the image; 0 on success.
    int loadFromSource(ImageSource& source, const std::string& name = std::string());

    // Grows a 32-bit R, G, B, A image to power-of-two sides, old rows at the
    // start of the new ones; 0 when padded, 1 when there was nothing to pad.
    int padToPowerOfTwo();
};

// True when the bytes start with the 8-byte PNG signature.
bool hasPngSignature(const void* bytes, uint32_t count);
// Reads the file's leading bytes; a file that cannot be opened is fatal.
bool isPngFile(const std::string& name, const std::string& package);

} // namespace KX
