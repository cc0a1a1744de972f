// Reads every pixel byte a decoded image claims to hold, so that a size or
// pitch larger than the buffer shows as a sanitizer report here rather than
// later in a texture upload.
#pragma once

#include "image.h"

#include <cstdint>

inline uint32_t touchPixels(KX::Image& image) {
    uint32_t sum = 0;
    const uint8_t* pixels = image.data();
    if (!pixels) {
        return 0;
    }
    for (uint32_t i = 0; i < image.size(); ++i) {
        sum += pixels[i];
    }
    if (image.format() == KX::IMAGE_FORMAT_RGBA || image.format() == KX::IMAGE_FORMAT_RGBX) {
        uint64_t rows = uint64_t(image.pitch()) * image.height();
        if (rows > 0) {
            sum += pixels[rows - 1];
        }
    }
    return sum;
}
