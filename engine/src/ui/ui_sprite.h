// One fast sprite, tinted by the widget colour and faded by its transparency.
#pragma once

#include "ui/ui_widget.h"

namespace KX {

class FastSprite;

class UISprite : public UIWidget {
public:
    UISprite(const std::string& name, UIWidget* parent) : UIWidget(name, parent) {}
    // Hands an owned sprite back to the fast-sprite manager.
    ~UISprite() override;

    // Makes the fast sprite of "imagename"/"tablename"; without them the
    // widget is built without a sprite and says so.
    static UIWidget* read(LuaScript& script, const std::string& name, UIWidget* parent);

    Vector2<float> getSize() const override { return Vector2<float>(mScale.x * mSize.x, mScale.y * mSize.y); }
    int getType() const override { return TypeSprite; }
    void draw() override;
    void loadProperties(LuaScript& script) override;

    // Takes the sprite (owned when `owned`); the widget's size becomes its size.
    void setSprite(FastSprite* sprite, bool owned);

    FastSprite* mSprite = nullptr;
    bool mOwnsSprite = true;
    Vector2<float> mScale{1.0f, 1.0f};
    // The sprite's own colour, which the widget colour tints afresh each frame.
    Color mSpriteColor = Color(0xFFFFFFFFu);

private:
    bool mSpriteClipping = false;
};

} // namespace KX
