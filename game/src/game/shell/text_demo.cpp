/*
 * Loads three font presets, draws localised lines in them, and draws a turning line in the body
 * font. draw looks up each text by key and passes it to drawStyled, which skips a preset without a
 * font. update only advances the angle of the turning line. The destructor releases the fonts
 * while the font manager still exists.
 */
#include "text_demo.h"

#include "matrix3.h"
#include "ui/text_manager.h"
#include "ui/ui_font.h"

namespace M3 {

namespace {

const char* const kPresets = "font_presets_lua";

} // namespace

TextDemo::TextDemo() {
    KX::UIFontManager* fonts = KX::UIFontManager::checkInstance();
    fonts->loadFontPreset("title", kPresets, &mTitle);
    fonts->loadFontPreset("body", kPresets, &mBody);
    fonts->loadFontPreset("caption", kPresets, &mCaption);
}

TextDemo::~TextDemo() {
    if (KX::UIFontManager* fonts = KX::UIFontManager::instance()) {
        for (KX::FontPreset* style : {&mTitle, &mBody, &mCaption}) {
            fonts->releaseFont(style->font);
            // Cleared so that getLoadedStyleCount reports 0 afterwards.
            style->font = nullptr;
        }
    }
}

int TextDemo::getLoadedStyleCount() const {
    return (mTitle.font ? 1 : 0) + (mBody.font ? 1 : 0) + (mCaption.font ? 1 : 0);
}

// The angle grows by 20 for each second of dt.
void TextDemo::update(float dt) { mAngle += dt * 20.0f; }

void TextDemo::drawStyled(const KX::FontPreset& style, const std::wstring& text, float x, float y, float width,
                          float height) {
    if (!style.font) {
        return;
    }
    // Set on every call because the turning line below leaves its own colour on the body font;
    // this restores the preset's colour on the next frame.
    style.font->colour = style.color;
    const KX::Rect screen(0.0f, 0.0f, 1024.0f, 768.0f);
    style.font->drawText(screen, KX::Vector2<float>(x, y), text, style.wordWrap, style.halign, style.valign,
                         style.xcoeff, style.ycoeff, false, true, width, height);
}

void TextDemo::draw() {
    KX::TextManager* texts = KX::TextManager::checkInstance();
    drawStyled(mTitle, texts->getText("DEMO_FONT_TITLE"), 0.0f, 20.0f, 1024.0f, 50.0f);
    drawStyled(mBody, texts->getText("DEMO_FONT_BODY"), 96.0f, 670.0f, 832.0f, 90.0f);
    // The caption gets the whole 1016 by 764 area, so its place on screen comes only from the
    // preset's alignment.
    drawStyled(mCaption, texts->getText("GAME_TITLE"), 0.0f, 0.0f, 1016.0f, 764.0f);
    if (mBody.font) {
        // The turning line: about its own middle, at the right of the screen.
        const std::wstring text = L"Größe · Привет";
        const float width = mBody.font->measureWidth(text.data(), text.data() + text.size(), 0.0f);
        // -12 is half of the height 24 passed below. The line is therefore centred on its own
        // middle, turned by mAngle, then moved to 880, 400.
        const KX::Matrix3 place = KX::Matrix3::translation(-width * 0.5f, -12.0f) *
                                  KX::Matrix3::rotation(mAngle) * KX::Matrix3::translation(880.0f, 400.0f);
        mBody.font->colour = KX::Color(0xFFFFD070u);
        mBody.font->drawTextTransformed(KX::Vector2<float>(width, 24.0f), place, text, false, 0, 0, 0.0f, 0.0f,
                                        false, KX::Rect(), true, 0);
    }
}

} // namespace M3
