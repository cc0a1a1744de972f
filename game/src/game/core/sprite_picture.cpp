/*
 * Creates picture sprites through the sprite manager and draws them so that scaling and turning
 * happen about the picture's centre. Position and pivot are derived from the unscaled size and the
 * scale, and are set before updateVertices and draw.
 */
#include "game/core/sprite_picture.h"

#include "color.h"
#include "sprite.h"
#include "sprite_manager.h"

namespace M3 {

KX::Sprite* createPictureSprite(const std::string& script, const std::string& table) {
    auto* sprites = KX::SpriteManager<KX::Sprite>::instance();
    // Empty names return null without asking the manager.
    if (!sprites || script.empty() || table.empty()) {
        return nullptr;
    }
    return sprites->tryCreateSprite(script, table, "default");
}

KX::Vector2<float> pictureSpritePosition(const KX::Vector2<float>& size, const KX::Vector2<float>& position,
                                         const KX::Vector2<float>& scale) {
    // Shifts by half the shrink. Example: size 100 at scale 0.5 gives position.x + 25, centring
    // the 50-wide picture in the original 100.
    return KX::Vector2<float>(position.x + (size.x - size.x * scale.x) * 0.5f,
                              position.y + (size.y - size.y * scale.y) * 0.5f);
}

KX::Vector2<float> pictureSpritePivot(const KX::Vector2<float>& size, const KX::Vector2<float>& scale) {
    // The pivot is the centre of the scaled picture: 100 at scale 0.5 gives 25.
    return KX::Vector2<float>(size.x * scale.x * 0.5f, size.y * scale.y * 0.5f);
}

void drawPictureSprite(KX::Sprite& sprite, const KX::Vector2<float>& size, const KX::Vector2<float>& position,
                       const KX::Vector2<float>& scale, float angle, const KX::Color* color) {
    sprite.setPosition(pictureSpritePosition(size, position, scale));
    sprite.mRotationCenter = pictureSpritePivot(size, scale);
    sprite.setScale(scale);
    // The sprite itself ignores turns too small to rebuild its vertices for.
    sprite.setAngle(angle);
    if (color) {
        sprite.setColor(*color);
    }
    sprite.updateVertices();
    sprite.draw();
}

} // namespace M3
