// What sprite tiles and sprite decorations share: their sprite comes from a
// table of a sprite script of the package "default", and it is drawn scaled
// and turned about its centre with its unscaled top-left at a given point.
#pragma once

#include "vector2.h"

#include <string>

namespace KX {
class Color;
class Sprite;
} // namespace KX

namespace M3 {

// Null (logged by the sprite manager) when the script or table is missing.
KX::Sprite* createPictureSprite(const std::string& script, const std::string& table);

// Places, updates and draws the sprite; a colour, when given, goes to every
// vertex.
void drawPictureSprite(KX::Sprite& sprite, const KX::Vector2<float>& size, const KX::Vector2<float>& position,
                       const KX::Vector2<float>& scale, float angle, const KX::Color* color);

// Where drawPictureSprite puts the sprite and its pivot.
KX::Vector2<float> pictureSpritePosition(const KX::Vector2<float>& size, const KX::Vector2<float>& position,
                                         const KX::Vector2<float>& scale);
KX::Vector2<float> pictureSpritePivot(const KX::Vector2<float>& size, const KX::Vector2<float>& scale);

} // namespace M3
