// A decoration picture that is one sprite of a sprite table.
#pragma once

#include "game/core/decoration_prototype.h"

namespace KX {
class Sprite;
}

namespace M3 {

class SpriteDecoration final : public DecorationPrototype {
public:
    SpriteDecoration() = default;
    ~SpriteDecoration() override;

    void init(const std::string& fileName, const std::string& name) override;
    void draw() override;
    const char* getKindName() const override { return "SPRITE_DECORATION"; }

    KX::Sprite* mSprite = nullptr;

private:
    void releaseSprite();
};

} // namespace M3
