// A picture shared by every tile that shows it. The base shows nothing: it
// stands for "Empty" tiles, which still take their cell slot.
#pragma once

#include "color.h"
#include "vector2.h"

#include <cstdint>
#include <string>

namespace M3 {

class TilePrototype {
public:
    TilePrototype() = default;
    virtual ~TilePrototype() = default;
    TilePrototype(const TilePrototype&) = delete;
    TilePrototype& operator=(const TilePrototype&) = delete;

    // Creates the resource again from the stored names.
    virtual void reload() {}
    virtual void init(const std::string& fileName, const std::string& name) {
        (void)fileName;
        (void)name;
    }
    virtual void draw() {}
    virtual void update(float dt) { (void)dt; }
    virtual const char* getKindName() const { return "EMPTY_TILE_PROTOTYPE"; }
    virtual void computeSize() {}

    uint8_t mUpdated = 0;
    uint8_t mOwnsResource = 0;
    std::string mName;
    std::string mFilename;
    float mAngle = 0.0f;
    KX::Vector2<float> mPosition;
    KX::Vector2<float> mScale = KX::Vector2<float>(1.0f, 1.0f);
    KX::Color mColor = KX::Color(0xFFFFFFFFu);
    float mWidth = 0.0f;
    float mHeight = 0.0f;
};

} // namespace M3
