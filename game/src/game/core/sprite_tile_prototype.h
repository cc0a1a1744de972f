// A tile picture that is one sprite of a sprite table, scaled about its
// centre while its unscaled top-left corner stays at the tile's position.
#pragma once

#include "game/core/tile_prototype.h"

namespace KX {
class Sprite;
}

namespace M3 {

class SpriteTilePrototype final : public TilePrototype {
public:
    SpriteTilePrototype() = default;
    ~SpriteTilePrototype() override;

    void reload() override;
    void init(const std::string& fileName, const std::string& name) override;
    void draw() override;
    const char* getKindName() const override { return "SPRITE_TILE_PROTOTYPE"; }
    void computeSize() override;
    void updatePivot();

    KX::Sprite* mSprite = nullptr;
    KX::Vector2<float> mPivot;

private:
    void releaseSprite();
};

} // namespace M3
