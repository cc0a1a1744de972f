// JPEG images: a colour JPEG and a greyscale JPEG of the same size, named with
// "_a" before the name's last "_image", that gives the alpha channel.
#pragma once

#include "image.h"

namespace KX {

class JpegImage : public Image {
public:
    int load(const std::string& name, const std::string& package) override;
    // Decodes the colour stream and, when given, the alpha stream into R, G,
    // B, A pixels. Without an alpha stream every pixel is opaque. 0 on
    // success; 1 (logged) when the colour stream cannot be decoded.
    int loadFromSources(ImageSource& colour, ImageSource* alpha, const std::string& name);
};

// The alpha file's name: "_a" inserted before the last "_image" of the name;
// empty when the name has no "_image".
std::string jpegAlphaName(const std::string& name);

bool hasJpegSignature(const void* bytes, uint32_t count);
bool isJpegFile(const std::string& name, const std::string& package);

} // namespace KX
