// Localised text on screen until the game's application states exist: a
// title, a wrapped paragraph and a caption in the text styles of
// "font_presets_lua", and a line turning through a transform.
#pragma once

#include "ui/ui_font_manager.h"

#include <string>

namespace M3 {

class TextDemo {
public:
    TextDemo();
    ~TextDemo();

    TextDemo(const TextDemo&) = delete;
    TextDemo& operator=(const TextDemo&) = delete;

    void update(float dt);
    // Inside an open frame.
    void draw();

    // Styles that loaded; the others draw nothing.
    int getLoadedStyleCount() const;

private:
    void drawStyled(const KX::FontPreset& style, const std::wstring& text, float x, float y, float width,
                    float height);

    KX::FontPreset mTitle;
    KX::FontPreset mBody;
    KX::FontPreset mCaption;
    float mAngle = 0.0f;
};

} // namespace M3
