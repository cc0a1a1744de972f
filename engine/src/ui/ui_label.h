// Text in a UI font. Buttons, check boxes and text fields show their text
// with a child label named "caption".
#pragma once

#include "ui/ui_widget.h"

namespace KX {

class UIFont;

class UILabel : public UIWidget {
public:
    UILabel(const std::string& name, UIWidget* parent) : UIWidget(name, parent) {}
    // Gives the font reference back.
    ~UILabel() override;

    static UIWidget* read(LuaScript& script, const std::string& name, UIWidget* parent);

    int getType() const override { return TypeLabel; }
    void draw() override;
    void loadProperties(LuaScript& script) override;
    // The label keys (font preset, text, size, alignment, font, spacing,
    // colour); also read from a button's own table for its caption.
    void loadLabelKeys(LuaScript& script);

    // "#KEY" (more than the "#") takes the localised text of KEY; anything
    // else is taken as UTF-8.
    void setText(const std::string& text);
    // Replaces the font; takes over one reference already held for it.
    void setFont(UIFont* font);

    UIFont* mFont = nullptr;
    std::wstring mText;
    int mHAlign = 0;
    int mVAlign = 0;
    bool mWordWrap = false;
    float mXCoeff = 0.0f;
    float mYCoeff = 0.0f;
    bool mPixelPrecision = true;
    Color mColor = Color(0xFFFFFFFFu);
};

} // namespace KX
