/*
 * Holds one sprite made from the decoration's script and table names and sizes the decoration to
 * it. It draws the sprite through the shared picture helpers without a colour. Re-initialising
 * releases the old sprite first; a missing sprite leaves the size at zero, and draw then does
 * nothing.
 */
#include "game/core/sprite_decoration.h"

#include "game/core/sprite_picture.h"
#include "sprite.h"
#include "sprite_manager.h"

namespace M3 {

SpriteDecoration::~SpriteDecoration() { releaseSprite(); }

void SpriteDecoration::releaseSprite() {
    if (mSprite) {
        if (auto* sprites = KX::SpriteManager<KX::Sprite>::instance()) {
            sprites->releaseSprite(mSprite);
        }
    }
    mSprite = nullptr;
}

void SpriteDecoration::init(const std::string& fileName, const std::string& name) {
    mFilename = fileName;
    mName = name;
    releaseSprite();
    mSprite = createPictureSprite(fileName, name);
    mWidth = mSprite ? mSprite->getSize().x : 0.0f;
    mHeight = mSprite ? mSprite->getSize().y : 0.0f;
}

void SpriteDecoration::draw() {
    if (mSprite) {
        drawPictureSprite(*mSprite, KX::Vector2<float>(mWidth, mHeight), mPosition, mScale, mAngle, nullptr);
    }
}

} // namespace M3
