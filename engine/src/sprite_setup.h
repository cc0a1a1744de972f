// What Sprite::init and FastSprite::init share: the sprite shows the whole
// texture (32 x 32 without one) at the origin, unturned and unmirrored, in the
// normal blend mode, turning about its centre and clipped to the default
// rectangle.
#pragma once

#include "rect.h"
#include "render_data.h"
#include "sprite.h"
#include "texture_dx8.h"
#include "vector2.h"

namespace KX {

template <class SpriteType>
void resetToWholeTexture(SpriteType& sprite, Texture* texture) {
    sprite.createQuad();
    sprite.mPosition = Vector2<float>(0.0f, 0.0f);
    sprite.mAngle = 0.0f;
    sprite.mMirrorH = false;
    sprite.mMirrorV = false;
    sprite.mQuad->blendMode = 0;
    float w = 32.0f;
    float h = 32.0f;
    if (texture) {
        sprite.mQuad->addTexture(texture);
        w = float(unsigned(texture->getWidth()));
        h = float(unsigned(texture->getHeight()));
    }
    if (sprite.mSrcRects.empty()) {
        sprite.mSrcRects.push_back(Rect());
    }
    sprite.mSrcRects[0] = Rect(0.0f, 0.0f, w, h);
    sprite.mSize = Vector2<float>(w, h);
    sprite.mRotationCenter = sprite.mSize * 0.5f;
    sprite.mClipRect = defaultClipRect();
}

} // namespace KX
