/*
 * Holds one sprite made from the tile's script and table names. The prototype marks the sprite as
 * its own and returns it to the sprite manager on release. init and reload both drop the old
 * sprite, create a new one, log on failure, and recompute size and pivot. draw passes the
 * prototype's colour, so tiles can tint it.
 */
#include "game/core/sprite_tile_prototype.h"

#include "game/core/sprite_picture.h"
#include "log_system.h"
#include "sprite.h"
#include "sprite_manager.h"

namespace M3 {

SpriteTilePrototype::~SpriteTilePrototype() { releaseSprite(); }

void SpriteTilePrototype::releaseSprite() {
    // Only an owned sprite goes back to the manager, but the pointer is cleared either way, so
    // nothing later reaches a released sprite.
    if (mSprite && mOwnsResource) {
        if (auto* sprites = KX::SpriteManager<KX::Sprite>::instance()) {
            sprites->releaseSprite(mSprite);
        }
    }
    mSprite = nullptr;
}

void SpriteTilePrototype::init(const std::string& fileName, const std::string& name) {
    mFilename = fileName;
    mName = name;
    releaseSprite();
    mSprite = createPictureSprite(fileName, name);
    if (!mSprite) {
        KX::writeLog("TILE SCENE: Can't load %s", fileName.c_str());
    }
    mOwnsResource = 1;
    computeSize();
}

void SpriteTilePrototype::reload() {
    KX::writeLog("mFilename = %s", mFilename.c_str());
    KX::writeLog("mName = %s", mName.c_str());
    releaseSprite();
    mSprite = createPictureSprite(mFilename, mName);
    if (!mSprite) {
        KX::writeLog("TILE SCENE: Can't load fielnam = %s, tablename = %s", mFilename.c_str(), mName.c_str());
    }
    mOwnsResource = 1;
    computeSize();
}

void SpriteTilePrototype::computeSize() {
    // A missing sprite gives a zero size, so tiles of this prototype are aligned as a point.
    if (!mSprite) {
        mWidth = 0.0f;
        mHeight = 0.0f;
        return;
    }
    mWidth = mSprite->getSize().x;
    mHeight = mSprite->getSize().y;
    updatePivot();
}

// The pivot uses the current mScale and must be recomputed after a scale change. Example: 64×32 at
// scale (1, 1) gives (32, 16).
void SpriteTilePrototype::updatePivot() { mPivot = KX::Vector2<float>(mWidth * mScale.x * 0.5f, mHeight * mScale.y * 0.5f); }

void SpriteTilePrototype::draw() {
    if (!mSprite) {
        return;
    }
    drawPictureSprite(*mSprite, KX::Vector2<float>(mWidth, mHeight), mPosition, mScale, mAngle, &mColor);
}

} // namespace M3
