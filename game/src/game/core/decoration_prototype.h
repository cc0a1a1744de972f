// A picture shared by every decoration that shows it. The base has no
// picture; decorations whose definition it stands for are never drawn.
#pragma once

#include "vector2.h"

#include <string>

namespace M3 {

class DecorationPrototype {
public:
    DecorationPrototype() = default;
    virtual ~DecorationPrototype() = default;
    DecorationPrototype(const DecorationPrototype&) = delete;
    DecorationPrototype& operator=(const DecorationPrototype&) = delete;

    virtual void init(const std::string& fileName, const std::string& name) {
        (void)fileName;
        (void)name;
    }
    virtual void draw() {}
    virtual void update(float dt) { (void)dt; }
    virtual const char* getKindName() const { return "EMPTY_DECORATION"; }
    virtual void start() {}
    virtual void stop() {}

    std::string mName;
    std::string mFilename;
    float mWidth = 0.0f;
    float mHeight = 0.0f;
    KX::Vector2<float> mPosition;
    float mAngle = 0.0f;
    KX::Vector2<float> mScale = KX::Vector2<float>(1.0f, 1.0f);
};

} // namespace M3
