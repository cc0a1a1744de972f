// A KXT image: the header checked and the tiled payload untiled into rows.
#include "fuzz_support.h"
#include "image_check.h"

#include "kxt_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KXFuzz::setUp();
    KXFuzz::guarded([&] {
        KX::MemoryImageSource source(data, uint32_t(size));
        KX::KXTImage image;
        if (image.loadFromSource(source, "fuzz") == 0) {
            touchPixels(image);
        }
    });
    return 0;
}
