// DDS images: the header and the stored data, kept as they are (compressed
// blocks stay compressed; only the top level is ever uploaded).
#pragma once

#include "image.h"

namespace KX {

class DDSImage : public Image {
public:
    static constexpr uint32_t kHeaderSize = 124;

    int load(const std::string& name, const std::string& package) override;
    // 0 when loaded; 1 when the stream is not a DDS file or is shorter than its header.
    int loadFromSource(ImageSource& source, const std::string& name);

    uint32_t width() override;
    uint32_t height() override;

    bool isLoaded() const { return mLoaded == 255; }
    const uint8_t* header() const { return mHeader; }

private:
    uint8_t mHeader[kHeaderSize] = {};
    uint8_t mLoaded = 0;
};

bool isDDSFile(const std::string& name, const std::string& package);

} // namespace KX
