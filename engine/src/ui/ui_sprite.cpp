/*
 * A widget that draws one fast sprite from the sprite manager. The sprite's colour at setup, or
 * the colour from the "color" key, is kept as a base that the widget colour tints each frame. The
 * sprite's own position acts as an offset from the widget and is made absolute only while the
 * sprite draws.
 */
#include "ui/ui_sprite.h"

#include "fast_sprite.h"
#include "log_system.h"
#include "lua_script_2.h"
#include "sprite_manager.h"

#include <algorithm>

namespace KX {

// Only an owned sprite is handed back, and only while the manager exists.
UISprite::~UISprite() {
    if (mSprite && mOwnsSprite) {
        if (SpriteManager<FastSprite>* sprites = SpriteManager<FastSprite>::instance()) {
            sprites->releaseSprite(mSprite);
        }
    }
}

UIWidget* UISprite::read(LuaScript& script, const std::string& name, UIWidget* parent) {
    std::string image;
    std::string table;
    std::string package = "default";
    script.getString("imagename", &image);
    script.getString("tablename", &table);
    // A missing "package" key falls back to "default".
    if (!script.getString("package", &package)) {
        package = "default";
    }
    UISprite* widget = new UISprite(name, parent);
    if (image.empty() || table.empty()) {
        writeLog("ERROR: UISprite '%s' names no imagename or tablename; it has no sprite", name.c_str());
        return widget;
    }
    if (SpriteManager<FastSprite>* sprites = SpriteManager<FastSprite>::instance()) {
        widget->setSprite(sprites->createSprite(image, table, package), true);
    }
    return widget;
}

void UISprite::setSprite(FastSprite* sprite, bool owned) {
    mSprite = sprite;
    mOwnsSprite = owned;
    if (mSprite) {
        mSize = mSprite->mSize;
        mSpriteColor = mSprite->getColor();
    }
}

void UISprite::loadProperties(LuaScript& script) {
    UIWidget::loadProperties(script);
    if (!mSprite) {
        // Nothing to size or tint; the keys would only describe a sprite that is not there.
        return;
    }
    Vector2<float> value;
    if (script.getVector2("size", &value)) {
        mSize = value;
        mSprite->mSize = value;
    }
    Color color;
    if (script.getColor("color", &color)) {
        mSpriteColor = color;
        mSprite->setColor(color);
    }
    if (script.getVector2("scale", &value)) {
        mScale = value;
        mSprite->mScale = value;
    }
}

void UISprite::draw() {
    if (!mSprite) {
        return;
    }
    // The tint starts from the sprite's own colour every frame: written back
    // into the corners it would otherwise multiply again each frame.
    auto channel = [](uint8_t own, uint8_t tint) { return std::clamp(own / 255.0f * (tint / 255.0f), 0.0f, 1.0f); };
    // Alpha is the widget's alpha times its transparency, e.g. 255 and 0.5 give 0.5; the sprite's
    // own alpha does not enter.
    const float alpha = std::clamp(mColor.a() / 255.0f * mTransparency, 0.0f, 1.0f);
    // Each channel multiplies base and tint as fractions, e.g. base 255 and tint 128 give about
    // 0.5.
    mSprite->setColor(Color(channel(mSpriteColor.r(), mColor.r()), channel(mSpriteColor.g(), mColor.g()),
                            channel(mSpriteColor.b(), mColor.b()), alpha));
    if (mClipped) {
        mSprite->mClipRect = mClipRect;
        mSprite->mClipping = true;
        mSpriteClipping = true;
    } else if (mSpriteClipping) {
        mSprite->mClipping = false;
        mSprite->updateTexCoords();
        mSpriteClipping = false;
    }
    const Vector2<float> own = mSprite->mPosition;
    mSprite->mPosition = getAbsolutePosition() + own;
    mSprite->mScale = mScale;
    mSprite->draw();
    // The sprite's own position is put back, so the absolute position is not added again next
    // frame.
    mSprite->mPosition = own;
}

} // namespace KX
