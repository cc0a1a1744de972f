// A JPEG image: the colour stream alone, and, when the input is two JPEG
// streams back to back, the first as colour and the second as its alpha.
#include "fuzz_support.h"
#include "image_check.h"

#include "jpeg_image.h"

namespace {

// Where a second stream starts: an end-of-image marker directly followed by
// a start-of-image marker; size when there is none.
size_t secondStream(const uint8_t* data, size_t size) {
    for (size_t i = 2; i + 4 <= size; ++i) {
        if (data[i] == 0xFF && data[i + 1] == 0xD9 && data[i + 2] == 0xFF && data[i + 3] == 0xD8) {
            return i + 2;
        }
    }
    return size;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KXFuzz::setUp();
    size_t split = secondStream(data, size);
    KXFuzz::guarded([&] {
        KX::MemoryImageSource colour(data, uint32_t(split));
        KX::JpegImage image;
        if (image.loadFromSources(colour, nullptr, "fuzz_image") == 0) {
            touchPixels(image);
        }
    });
    if (split == size) {
        return 0;
    }
    KXFuzz::guarded([&] {
        KX::MemoryImageSource colour(data, uint32_t(split));
        KX::MemoryImageSource alpha(data + split, uint32_t(size - split));
        KX::JpegImage image;
        if (image.loadFromSources(colour, &alpha, "fuzz_image") == 0) {
            touchPixels(image);
        }
    });
    return 0;
}
