// A PNG image: decoded through libpng into pixels, then padded to
// power-of-two sides the way textures are.
#include "fuzz_support.h"
#include "image_check.h"

#include "png_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KXFuzz::setUp();
    KXFuzz::guarded([&] {
        KX::MemoryImageSource source(data, uint32_t(size));
        KX::PngImage image;
        if (image.loadFromSource(source) != 0) {
            return;
        }
        touchPixels(image);
        if (image.format() == KX::IMAGE_FORMAT_RGBA && image.padToPowerOfTwo() == 0) {
            touchPixels(image);
        }
    });
    return 0;
}
