// The engine's own tiled texture format: a 20-byte header and a payload of
// tiled 32-bit pixels (layout 2) or of a palette and tiled indices (layout 3),
// untiled here into rows of R, G, B, A.
#pragma once

#include "image.h"

namespace KX {

class KXTImage : public Image {
public:
    static constexpr uint32_t kHeaderSize = 20;
    static constexpr uint32_t kLayoutTiled32 = 2;
    static constexpr uint32_t kLayoutTiledPalette = 3;

    int load(const std::string& name, const std::string& package) override;
    // 0 on success; 1 when the stream is not a usable KXT file (logged). A
    // layout other than 2 and 3 is fatal.
    int loadFromSource(ImageSource& source, const std::string& name);

};

bool isKXTFile(const std::string& name, const std::string& package);

} // namespace KX
