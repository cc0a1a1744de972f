/*
 * Loads the level's background sprite once, records whether the configured screen is landscape,
 * and scales the sprite to the view widened by the visible offset on each side. layout can be run
 * again with a new view. The destructor returns the sprite to the sprite manager.
 */
#include "game/level/level_background_picture.h"

#include "game/level/camera_view_offset.h"
#include "game/core/sprite_picture.h"
#include "screen_fit.h"
#include "sprite.h"
#include "sprite_manager.h"

namespace M3 {

LevelBackgroundPicture::~LevelBackgroundPicture() {
    if (mSprite) {
        if (auto* sprites = KX::SpriteManager<KX::Sprite>::instance()) {
            sprites->releaseSprite(mSprite);
        }
    }
}

bool LevelBackgroundPicture::isLandscapeConfigured() {
    const KX::ScreenFitSettings settings = KX::currentScreenFitSettings();
    return settings.width > settings.height;
}

void LevelBackgroundPicture::create() {
    if (!mSprite) {
        mSprite = createPictureSprite("decorations_sprites", "s_s_back_game_background_psd");
    }
    if (!mSprite) {
        return;
    }
    mLandscape = isLandscapeConfigured() ? 1 : 0;
    layout();
}

void LevelBackgroundPicture::layout() { layout(currentScreenView()); }

void LevelBackgroundPicture::layout(const ScreenView& view) {
    if (!mSprite) {
        return;
    }
    mSprite->setPosition(0.0f, 0.0f);
    mSprite->setScale(1.0f, 1.0f);
    const KX::Vector2<float> size = mSprite->getSize();
    // A zero or NaN size leaves the sprite at the origin with scale 1.
    if (!(size.x > 0.0f) || !(size.y > 0.0f)) {
        return;
    }
    const KX::Vector2<float> offset = visibleOffset(view);
    // Landscape stretches each axis on its own. Example: width 1024, offset.x 64 and sprite width
    // 1152 give an x scale of (128 + 1024) / 1152 = 1.
    if (mLandscape) {
        mSprite->setScale((2.0f * offset.x + view.width) / size.x, (2.0f * offset.y + view.height) / size.y);
        mSprite->setPosition(-offset.x, -offset.y);
        return;
    }
    // Portrait scales both axes by the height and centres the sprite horizontally. Example: width
    // 768 and a scaled width of 1000 place x at -offset.x - 116.
    const float scale = (2.0f * offset.y + view.height) / size.y;
    mSprite->setScale(scale, scale);
    mSprite->setPosition(-offset.x + (view.width - size.x * scale) * 0.5f, -offset.y);
}

void LevelBackgroundPicture::draw() {
    if (!mSprite) {
        return;
    }
    mSprite->updateVertices();
    mSprite->draw();
}

} // namespace M3
