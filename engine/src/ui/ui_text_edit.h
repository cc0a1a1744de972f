// A one-line text entry field. Its text lives in its child label "caption";
// every key press that reaches the field edits it: characters from the
// keyboard layout go in at the caret, Backspace and Delete take them out, the
// arrows move the caret and Return fires "textEntered". There is no focus:
// each reachable field gets every key.
#pragma once

#include "ui/ui_widget.h"

#include <cstdint>

namespace KX {

class UILabel;

class UITextEdit : public UIWidget {
public:
    UITextEdit(const std::string& name, UIWidget* parent) : UIWidget(name, parent) {}
    ~UITextEdit() override;

    static UIWidget* read(LuaScript& script, const std::string& name, UIWidget* parent);

    int getType() const override { return TypeTextEdit; }
    void addEventHandler(const std::string& event, IFunction* handler) override;
    int processMessage(int message) override;
    void onUpdate(float dt) override;
    void drawAfterChildren() override;
    void loadProperties(LuaScript& script) override;

    // The caption's text; empty without a caption.
    std::wstring getText();
    // A typed character: it goes in at the caret unless
    // the filter, the length limit or a missing caption refuses it.
    void insertCharacter(wchar_t character);
    // Punctuation and control characters, refused while the filter is on.
    static bool isSpecialCharacter(wchar_t character);
    // Whether a press of the key (a virtual-key code) may type into a field.
    static bool typesIntoField(int key);

    // Owned.
    std::vector<IFunction*> mTextEnteredHandlers;
    UILabel* mCaption = nullptr;
    bool mCaptionBound = false;
    uint32_t mMaxLength = 10;
    float mCaretTimer = 0.0f;
    int mCaret = 0;
    bool mFilterSpecialCharacters = false;

private:
    // Finds the caption once and sizes the field around it.
    void bindCaption();
};

} // namespace KX
