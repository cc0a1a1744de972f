/*
 * Holds a label's text, style and one counted font reference, fills them from layout keys, and
 * draws the text through the font. The font reference changes hands only through setFont, which
 * releases the old font when a different one arrives. loadLabelKeys applies a font preset first
 * and then lets the table's own keys override it. draw pushes the label's colour into the shared
 * font just before each drawText call.
 */
#include "ui/ui_label.h"

#include "log_system.h"
#include "lua_script_2.h"
#include "ui/text_manager.h"
#include "ui/ui_font.h"
#include "ui/ui_font_manager.h"

#include <cstdint>

namespace KX {

// setFont(nullptr) releases the held font reference.
UILabel::~UILabel() { setFont(nullptr); }

UIWidget* UILabel::read(LuaScript& script, const std::string& name, UIWidget* parent) {
    (void)script;
    return new UILabel(name, parent);
}

void UILabel::setFont(UIFont* font) {
    // The same font given again is not released, so the label keeps one reference; a caller
    // holding a second reference for it must release that itself, as loadLabelKeys does.
    if (mFont && mFont != font) {
        if (UIFontManager* fonts = UIFontManager::instance()) {
            fonts->releaseFont(mFont);
        }
    }
    mFont = font;
}

void UILabel::setText(const std::string& text) {
    // A lone "#" is shown as itself. "#TITLE" looks up "TITLE", and with no text manager the text
    // becomes empty.
    if (text.size() > 1 && text[0] == '#') {
        TextManager* texts = TextManager::instance();
        mText = texts ? texts->getText(text.substr(1)) : std::wstring();
        return;
    }
    // Widened byte by byte, each byte the signed char it is, in the 16 bits
    // of a UI character (a byte from 0x80 up gives 0xFF80 up).
    mText.clear();
    for (char byte : text) {
        mText.push_back(wchar_t(uint16_t(static_cast<signed char>(byte))));
    }
}

void UILabel::loadProperties(LuaScript& script) {
    UIWidget::loadProperties(script);
    loadLabelKeys(script);
}

void UILabel::loadLabelKeys(LuaScript& script) {
    UIFontManager* fonts = UIFontManager::instance();
    std::string text;
    if (script.getString("fontPreset", &text) && fonts) {
        const size_t colon = text.find(':');
        const std::string presetScript = text.substr(0, colon);
        // "menus:title" gives script "menus" and table "title"; with no colon the whole string is
        // the script and the table name is empty.
        const std::string presetTable = colon == std::string::npos ? std::string() : text.substr(colon + 1);
        FontPreset preset;
        if (fonts->loadFontPreset(presetTable, presetScript, &preset) == 0) {
            mXCoeff = preset.xcoeff;
            mYCoeff = preset.ycoeff;
            mHAlign = preset.halign;
            mVAlign = preset.valign;
            mWordWrap = preset.wordWrap;
            mColor = preset.color;
            // The preset's reference becomes the label's.
            if (preset.font == mFont && mFont) {
                fonts->releaseFont(preset.font);
            } else {
                setFont(preset.font);
            }
        }
    }
    // Keys read after the preset override its values one by one.
    if (script.getString("text", &text)) {
        setText(text);
    }
    Vector2<float> size;
    if (script.getVector2("size", &size)) {
        mSize = size;
    }
    script.getInt("halign", &mHAlign);
    script.getInt("valign", &mVAlign);
    if (script.getString("sizeof", &text)) {
        UIWidget* from = mParent ? mParent->findChild(text) : nullptr;
        if (from) {
            mSize = from->getContentSize();
        }
    }
    bool flag = false;
    if (script.getBool("wordWrap", &flag)) {
        mWordWrap = flag;
    }
    std::string fontName;
    // With no "font" key, a font already set (by a preset, for example) is kept; only a label with
    // no font falls back to the system font.
    if (!script.getString("font", &fontName) && !mFont) {
        fontName = "system_font_fnt";
    }
    if (!fontName.empty() && fonts) {
        UIFont* font = fonts->getFont(fontName);
        if (font == mFont) {
            fonts->releaseFont(font);
        } else {
            setFont(font);
        }
    }
    script.getFloat("xcoeff", &mXCoeff);
    script.getFloat("ycoeff", &mYCoeff);
    if (script.getBool("pixelPrecision", &flag)) {
        mPixelPrecision = flag;
    }
    Color color;
    if (script.getColor("color", &color)) {
        mColor = color;
    }
}

void UILabel::draw() {
    if (!mFont || mText.empty()) {
        return;
    }
    // The colour's alpha is scaled by transparency and clamped: alpha 200 at transparency 0.5
    // gives 100, and at 1.5 gives 300, which is clamped to 255.
    const int alpha = int(float(mColor.a()) * mTransparency);
    // The font object is shared by every label using it, so its colour is set again before each
    // label draws.
    mFont->colour = Color::fromBytes(mColor.r(), mColor.g(), mColor.b(), uint8_t(alpha < 0 ? 0 : alpha > 255 ? 255 : alpha));
    const Vector2<float> size = getSize();
    mFont->drawText(mClipRect, getAbsolutePosition(), mText, mWordWrap, mHAlign, mVAlign, mXCoeff, mYCoeff, mClipped,
                    mPixelPrecision, size.x, size.y);
}

} // namespace KX
