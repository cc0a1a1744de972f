// A DDS image: the header checked and the stored data kept.
#include "fuzz_support.h"
#include "image_check.h"

#include "dds_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KXFuzz::setUp();
    KXFuzz::guarded([&] {
        KX::MemoryImageSource source(data, uint32_t(size));
        KX::DDSImage image;
        if (image.loadFromSource(source, "fuzz") == 0) {
            image.width();
            image.height();
            touchPixels(image);
        }
    });
    return 0;
}
