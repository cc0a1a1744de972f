#include "ui/ui_text_edit.h"

#include "function.h"
#include "log_system.h"
#include "lua_script_2.h"
#include "ui/ui_font.h"
#include "ui/ui_label.h"
#include "ui/ui_manager.h"
#include "ui/ui_message.h"
#include "ui/ui_pc_controller.h"
#include "win32.h"

#include <cmath>

namespace KX {

namespace {

constexpr int kKeyBackspace = 0x08;
constexpr int kKeyReturn = 0x0D;
constexpr int kKeyLeft = 0x25;
constexpr int kKeyRight = 0x27;
constexpr int kKeyDelete = 0x2E;

} // namespace

UITextEdit::~UITextEdit() {
    for (IFunction* handler : mTextEnteredHandlers) {
        delete handler;
    }
}

UIWidget* UITextEdit::read(LuaScript& script, const std::string& name, UIWidget* parent) {
    (void)script;
    return new UITextEdit(name, parent);
}

void UITextEdit::loadProperties(LuaScript& script) {
    UIWidget::loadProperties(script);
    int maxLength = 0;
    if (script.getInt("maxLength", &maxLength)) {
        // A negative limit would read as four billion characters and size the
        // field for them; it can only be a broken layout.
        if (maxLength < 0) {
            writeLog("ERROR: UITextEdit '%s' has a negative maxLength %i; no text fits", mName.c_str(), maxLength);
            maxLength = 0;
        }
        mMaxLength = uint32_t(maxLength);
    }
    script.getBool("filterSpecialCharacters", &mFilterSpecialCharacters);
}

void UITextEdit::addEventHandler(const std::string& event, IFunction* handler) {
    if (event != "textEntered") {
        delete handler;
        return;
    }
    for (const IFunction* existing : mTextEnteredHandlers) {
        if (existing == handler) {
            return;
        }
    }
    mTextEnteredHandlers.push_back(handler);
}

void UITextEdit::bindCaption() {
    if (mCaptionBound) {
        return;
    }
    mCaptionBound = true;
    UIWidget* found = findChild("caption");
    mCaption = found && found->getType() == TypeLabel ? static_cast<UILabel*>(found) : nullptr;
    if (!mCaption || !mCaption->mFont) {
        return;
    }
    const UIFont* font = mCaption->mFont;
    // Every character the field may hold as wide as the widest glyph: the
    // field never has to grow while the player types.
    const wchar_t widest = wchar_t(font->widestCode);
    const float width = font->measureWidth(&widest, &widest + 1, mCaption->mXCoeff) * float(mMaxLength);
    const Vector2<float> size(width, font->maxGlyphHeight);
    mSize = size;
    const Vector2<float> half = size * 0.5f;
    // Centred on the position the layout gave.
    mPosition = mPosition - half;
    mCaption->mPosition = mCaption->mPosition + half;
}

std::wstring UITextEdit::getText() {
    bindCaption();
    return mCaption ? mCaption->mText : std::wstring();
}

bool UITextEdit::isSpecialCharacter(wchar_t c) {
    return (c >= 0x00 && c <= 0x1F) || (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) ||
           (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E);
}

bool UITextEdit::typesIntoField(int key) {
    // Digits, letters, the numeric keypad's 1 to 9 and operators, F1 to F11,
    // and the punctuation keys; not the space bar nor the keypad's 0.
    return (key >= 0x30 && key <= 0x39) || (key >= 0x41 && key <= 0x5A) || (key >= 0x61 && key <= 0x7A) ||
           key >= 0x80;
}

void UITextEdit::insertCharacter(wchar_t character) {
    bindCaption();
    if (mFilterSpecialCharacters && isSpecialCharacter(character)) {
        return;
    }
    // Control characters have no glyph and would end up in saved names;
    // they never go in, filter or not.
    if ((character >= 0x00 && character <= 0x1F) || (character >= 0x7F && character <= 0x9F)) {
        return;
    }
    if (!mCaption || mCaption->mText.size() >= mMaxLength) {
        return;
    }
    std::wstring& text = mCaption->mText;
    const int length = int(text.size());
    mCaret = mCaret < 0 ? 0 : (mCaret > length ? length : mCaret);
    text.insert(text.begin() + mCaret, character);
    ++mCaret;
}

int UITextEdit::processMessage(int message) {
    bindCaption();
    UIManager* manager = UIManager::instance();
    UIPCController* controller = manager ? manager->getPCController() : nullptr;
    switch (uiMessageKind(message)) {
    case UIMessageLeftHeld:
        if (!controller || !hitTest(controller->mPressPosition)) {
            return 0;
        }
        if (!manager->mCapturedWidget) {
            manager->mCapturedWidget = this;
            manager->mCaptureExclusive = false;
        }
        return 1;
    case UIMessageLeftReleased:
        if (manager && manager->mCapturedWidget == this) {
            manager->mCapturedWidget = nullptr;
        }
        return 1;
    case UIMessageCharacter:
    case UIMessageKeyPressed:
        break;
    default:
        return 0;
    }
    // A caption shortened from outside may leave the caret past the end.
    const int length = mCaption ? int(mCaption->mText.size()) : 0;
    mCaret = mCaret < 0 ? 0 : (mCaret > length ? length : mCaret);
    if (uiMessageKind(message) == UIMessageCharacter) {
        // The press was logged with its key message.
        if (controller && typesIntoField(controller->mCharacterKey)) {
            insertCharacter(uiMessageCharacter(message));
        }
        return 1;
    }
    const int key = uiMessageKey(message);
    switch (key) {
    case kKeyBackspace:
        if (mCaption && mCaret > 0) {
            mCaption->mText.erase(size_t(mCaret - 1), 1);
            --mCaret;
        }
        break;
    case kKeyReturn:
        if (manager) {
            manager->enqueueHandlers(this, &mTextEnteredHandlers);
        }
        break;
    case kKeyLeft:
        if (mCaret > 0) {
            --mCaret;
        }
        break;
    case kKeyRight:
        if (mCaption && mCaret < length) {
            ++mCaret;
        }
        break;
    case kKeyDelete:
        if (mCaption && mCaret < length) {
            mCaption->mText.erase(size_t(mCaret), 1);
        }
        break;
    default:
        // The characters themselves arrive as typed, with the Shift and
        // layout they were typed with.
        writeLog("%i", key);
        break;
    }
    return 1;
}

void UITextEdit::onUpdate(float dt) { mCaretTimer += 2.0f * dt; }

void UITextEdit::drawAfterChildren() {
    bindCaption();
    if (!mCaption || !mCaption->mFont) {
        return;
    }
    const std::wstring& text = mCaption->mText;
    const int length = int(text.size());
    mCaret = mCaret < 0 ? 0 : (mCaret > length ? length : mCaret);
    // Hidden for the first half second, then on and off every half second.
    const float visibility = (int64_t(std::trunc(mCaretTimer)) % 2) != 0 ? 1.0f : 0.0f;
    UIFont* font = mCaption->mFont;
    const float alpha = float(mColor.a()) * mTransparency * visibility;
    if (alpha <= 0.0f) {
        return;
    }
    font->colour = Color::fromBytes(mColor.r(), mColor.g(), mColor.b(),
                                    uint8_t(alpha < 0.0f ? 0.0f : (alpha > 255.0f ? 255.0f : alpha)));
    const float xcoeff = mCaption->mXCoeff;
    const wchar_t bar = L'|';
    const float textWidth = font->measureWidth(text.data(), text.data() + length, xcoeff);
    const float beforeCaret = font->measureWidth(text.data(), text.data() + mCaret, xcoeff);
    const float barWidth = font->measureWidth(&bar, &bar + 1, xcoeff);
    const Vector2<float> origin = mCaption->getAbsolutePosition();
    const Vector2<float> position(origin.x + mCaption->mSize.x * 0.5f - textWidth * 0.5f + beforeCaret - barWidth * 0.5f,
                                  origin.y);
    font->drawString(mClipRect, position, "|", mCaption->mVAlign, xcoeff, mCaption->mYCoeff, mClipped,
                     mCaption->mSize);
}

} // namespace KX
