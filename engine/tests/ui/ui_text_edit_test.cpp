// The text field: sizing around its caption, typing, the caret, the key and
// character filters, the length limit, "textEntered", and the mouse capture.
#include "ui_font_fixture.h"

#include "function.h"
#include "texture_manager.h"
#include "ui/lex_binder.h"
#include "ui/ui_label.h"
#include "ui/ui_message.h"
#include "ui/ui_text_edit.h"
#include "win32.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using KX::UITextEdit;
using KX::UIWidget;
using KX::Vector2;

class EditCounter {
public:
    int entered = 0;
    void onEntered() { ++entered; }
};

class UITextEditTest : public KXTest::UIFontFixture {
protected:
    void SetUp() override {
        UIFontFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        functions->registerFunction("entered",
                                    new KX::LexBinder<EditCounter>(new KX::Function<EditCounter>(&counter, &EditCounter::onEntered)));
    }
    // A shown window with a field "name" at (100, 50) holding at most four
    // characters, and a second field "other" with the default limit.
    KX::UIWidget* form(const std::string& nameKeys = "") {
        window = load("form", "{ id = 'form', class = 'UIWidget', initialState = 'onIdle', states = { idle('form') }, "
                              "childs = { { id = 'name', class = 'UITextEdit', position = {100, 50}, font = 'test_fnt', "
                              "maxLength = 4, states = { idle('name') }, " +
                                  nameKeys +
                                  " }, { id = 'other', class = 'UITextEdit', position = {100, 150} } }, "
                                  "events = { { element = 'name', slot = 'textEntered', command = 'entered' } } }");
        name = static_cast<UITextEdit*>(window->findChild("name"));
        other = static_cast<UITextEdit*>(window->findChild("other"));
        return window;
    }
    void type(const char* characters) {
        for (const char* c = characters; *c; ++c) {
            typeCharacter(wchar_t(*c));
        }
    }
    std::wstring text() { return name->getText(); }

    EditCounter counter;
    KX::UIWidget* window = nullptr;
    UITextEdit* name = nullptr;
    UITextEdit* other = nullptr;
};

TEST_F(UITextEditTest, TheFieldCentresItselfOnItsPositionSizedForItsLimit) {
    form();
    EXPECT_EQ(L"", text());
    // Four of the widest glyph ('W', 14) wide, as high as the tallest (22).
    EXPECT_EQ(Vector2<float>(56, 22), name->mSize);
    EXPECT_EQ(Vector2<float>(72, 39), name->mPosition);
    KX::UIWidget* caption = name->findChild("caption");
    ASSERT_NE(nullptr, caption);
    EXPECT_EQ(Vector2<float>(100, 50), caption->getAbsolutePosition());
    // Bound once: later use does not move it again.
    name->getText();
    name->processMessage(KX::UIMessageNone);
    EXPECT_EQ(Vector2<float>(72, 39), name->mPosition);
}

TEST_F(UITextEditTest, KeysTypeMoveTheCaretAndDelete) {
    form();
    type("aBc");
    EXPECT_EQ(L"aBc", text());
    EXPECT_EQ(3, name->mCaret);
    press(VK_LEFT);
    press(VK_LEFT);
    EXPECT_EQ(1, name->mCaret);
    type("b");
    EXPECT_EQ(L"abBc", text());
    EXPECT_EQ(2, name->mCaret);
    press(VK_BACK);
    press(VK_BACK);
    EXPECT_EQ(L"Bc", text());
    EXPECT_EQ(0, name->mCaret);
    // Nothing before the caret: Backspace and Left do nothing.
    press(VK_BACK);
    press(VK_LEFT);
    EXPECT_EQ(L"Bc", text());
    EXPECT_EQ(0, name->mCaret);
    press(VK_DELETE);
    EXPECT_EQ(L"c", text());
    press(VK_RIGHT);
    press(VK_RIGHT);
    EXPECT_EQ(1, name->mCaret);
    // Nothing after the caret: Delete does nothing.
    press(VK_DELETE);
    EXPECT_EQ(L"c", text());
}

TEST_F(UITextEditTest, AFullFieldIgnoresFurtherCharacters) {
    form();
    type("abcab");
    EXPECT_EQ(L"abca", text());
    EXPECT_EQ(4, name->mCaret);
    press(VK_LEFT);
    type("c");
    EXPECT_EQ(L"abca", text());
    EXPECT_EQ(3, name->mCaret);
    // The default limit is ten.
    EXPECT_EQ(L"abcacb", other->getText());
    type("abcabc");
    EXPECT_EQ(10u, other->mMaxLength);
    EXPECT_EQ(L"abcacabcab", other->getText());
}

TEST_F(UITextEditTest, CharactersTypeKeysOnlyEditAndEachKeyIsLogged) {
    form();
    struct Case {
        int key;
        wchar_t character;
        const wchar_t* typed;
    };
    // A key press is followed by the character text input makes of it, if
    // any; the space bar and the keypad's 0 type nothing.
    const Case cases[] = {
        {'5', L'5', L"5"},       {'A', L'A', L"A"},          {0x61, L'1', L"1"}, // keypad 1
        {0xDB, L'{', L"{"},      {VK_SPACE, L' ', L""},     {0xDE, 0xE9, L"\u00e9"},
        {VK_F1, 0, L""},         {VK_ESCAPE, 0, L""},       {VK_LSHIFT, 0, L""},
        {0x60, L'0', L""},       {0x6B, L'+', L"+"}, // keypad 0 and +
    };
    for (const Case& c : cases) {
        static_cast<KX::UILabel*>(name->findChild("caption"))->mText.clear();
        name->mCaret = 0;
        log->clear();
        press(c.key);
        EXPECT_EQ(L"", text()) << "a key alone types nothing: " << c.key;
        if (c.character) {
            typeCharacter(c.character, c.key);
        }
        EXPECT_EQ(c.typed, text()) << c.key;
        EXPECT_TRUE(logged(std::to_string(c.key))) << c.key;
    }
}

// The key state alone gives no character here: the frame's text input does,
// each character where it was typed against the frame's one pressed key.
TEST_F(UITextEditTest, AFrameTypesItsCharactersInTypedOrder) {
    form();
    type("ab");
    struct Frame {
        std::vector<KXP::InputEvent> events;
        const wchar_t* text;
        bool left = false;
    };
    auto down = [](uint32_t key) { return KXP::InputEvent{KXP::InputEventKind::KeyDown, key, 0, 0}; };
    auto typed = [](wchar_t c) { return KXP::InputEvent{KXP::InputEventKind::Character, uint32_t(c), 0, 0}; };
    const Frame frames[] = {
        // Backspace then C: the frame's message is Backspace, the lower code.
        {{down(VK_BACK), down('C'), typed(L'c')}, L"ac"},
        {{down('X'), typed(L'x'), down(VK_BACK)}, L"ac"},
        // Two keys rolled over: the second is never "pressed", yet it typed.
        {{down('D'), typed(L'd'), down('E'), typed(L'e')}, L"acde"},
        // With the left button down keys give no message and type nothing.
        {{down(VK_BACK)}, L"acd"},
        {{down('F'), typed(L'f')}, L"acd", true},
        // A held key's text input repeats with no new press: it types nothing.
        {{typed(L'g'), typed(L'g')}, L"acd"},
        // One character a press.
        {{down(VK_BACK), down('H'), typed(L'h'), typed(L'h')}, L"ach"},
    };
    for (const Frame& f : frames) {
        uint8_t keys[256] = {};
        uint8_t none[256] = {};
        for (const KXP::InputEvent& e : f.events) {
            if (e.kind == KXP::InputEventKind::KeyDown) {
                keys[e.code] = 0x80;
            }
        }
        KX::UIInputSample sample;
        sample.x = sample.y = -100;
        sample.keys = keys;
        sample.previousKeys = none;
        sample.events = &f.events;
        sample.left = f.left;
        controller().processInput(sample);
        sample.keys = none;
        sample.previousKeys = keys;
        sample.events = nullptr;
        sample.previousLeft = f.left;
        sample.left = false;
        controller().processInput(sample);
        EXPECT_EQ(f.text, text()) << &f - frames;
    }
}

TEST_F(UITextEditTest, TheFilterRefusesPunctuationAndControlCharactersNeverGoIn) {
    form("filterSpecialCharacters = 1, ");
    auto* caption = static_cast<KX::UILabel*>(name->findChild("caption"));
    struct Case {
        wchar_t character;
        bool filtered;
        bool unfiltered;
    };
    const Case cases[] = {
        {L'a', true, true},    {L'Z', true, true},    {L'5', true, true},     {0xE9, true, true},
        {L' ', true, true},    {0x7F, false, false},  {0x01, false, false},   {0x9B, false, false},
        {L'!', false, true},   {L':', false, true},   {L'[', false, true},    {L'{', false, true},
        {L'_', false, true},   {L'/', false, true},   {L'@', false, true},    {L'~', false, true},
        {0x100, true, true},
    };
    for (bool filter : {true, false}) {
        name->mFilterSpecialCharacters = filter;
        for (const Case& c : cases) {
            caption->mText.clear();
            name->mCaret = 0;
            name->insertCharacter(c.character);
            EXPECT_EQ(filter ? c.filtered : c.unfiltered, caption->mText.size() == 1)
                << int(c.character) << (filter ? " filtered" : "");
        }
    }
    // Typed through text input as well.
    name->mFilterSpecialCharacters = true;
    caption->mText.clear();
    name->mCaret = 0;
    typeCharacter(L'[', 0xDB);
    type("a");
    EXPECT_EQ(L"a", text());
}

TEST_F(UITextEditTest, EveryReachableFieldGetsEveryKey) {
    form();
    type("ab");
    EXPECT_EQ(L"ab", text());
    EXPECT_EQ(L"ab", other->getText());
    // Under another modal window both are out of reach.
    load("dialog", "{ id = 'dialog', class = 'UIWidget', initialState = 'onIdle', states = { idle('dialog') } }");
    type("c");
    EXPECT_EQ(L"ab", text());
    EXPECT_EQ(L"ab", other->getText());
}

TEST_F(UITextEditTest, ReturnFiresTextEnteredAfterRouting) {
    form();
    press(VK_RETURN);
    EXPECT_EQ(1, counter.entered);
    EXPECT_EQ(0u, ui->getPendingHandlerCount());
    EXPECT_EQ(L"", text());
    // The other field has no handler: its Return does nothing visible.
    EXPECT_EQ(L"", other->getText());
    // The same handler twice is kept once; other events are not kept.
    KX::IFunction* handler = new KX::Function<EditCounter>(&counter, &EditCounter::onEntered);
    name->addEventHandler("textEntered", handler);
    name->addEventHandler("textEntered", handler);
    name->addEventHandler("clicked", new KX::Function<EditCounter>(&counter, &EditCounter::onEntered));
    EXPECT_EQ(2u, name->mTextEnteredHandlers.size());
    press(VK_RETURN);
    EXPECT_EQ(3, counter.entered);
}

TEST_F(UITextEditTest, WithoutACaptionOnlyReturnWorks) {
    form();
    // A field built in code has no caption child.
    auto* bare = new UITextEdit("bare", window);
    window->insertChild(bare, int(window->mChildren.size()));
    bare->addEventHandler("textEntered", new KX::Function<EditCounter>(&counter, &EditCounter::onEntered));
    for (int key : {int('A'), VK_BACK, VK_DELETE, VK_LEFT, VK_RIGHT}) {
        EXPECT_EQ(1, bare->processMessage((key << 16) | KX::UIMessageKeyPressed)) << key;
    }
    bare->insertCharacter(L'a');
    EXPECT_EQ(L"", bare->getText());
    EXPECT_EQ(0, bare->mCaret);
    EXPECT_EQ(Vector2<float>(0, 0), bare->mSize);
    EXPECT_EQ(1, bare->processMessage((VK_RETURN << 16) | KX::UIMessageKeyPressed));
    ui->runPendingHandlers();
    EXPECT_EQ(1, counter.entered);
    EXPECT_EQ(0, bare->processMessage(('A' << 16) | KX::UIMessageKeyReleased));
    EXPECT_EQ(0, bare->processMessage(KX::UIMessageWheelUp));
}

TEST_F(UITextEditTest, TextSetFromOutsideKeepsTheCaretInside) {
    form();
    auto* caption = static_cast<KX::UILabel*>(name->findChild("caption"));
    // Longer than the limit: nothing more goes in, but editing still works.
    caption->setText("abcabc");
    name->mCaret = 99;
    type("a");
    EXPECT_EQ(L"abcabc", text());
    EXPECT_EQ(6, name->mCaret);
    press(VK_BACK);
    EXPECT_EQ(L"abcab", text());
    caption->setText("");
    press(VK_LEFT);
    press(VK_DELETE);
    EXPECT_EQ(0, name->mCaret);
    EXPECT_EQ(L"", text());
}

TEST_F(UITextEditTest, APressOnTheFieldTakesTheCaptureUntilRelease) {
    form();
    text();  // sized: (72, 39) .. (128, 61)
    input(80, 45, true);
    input(80, 45, true);
    EXPECT_EQ(name, ui->mCapturedWidget);
    EXPECT_FALSE(ui->mCaptureExclusive);
    input(300, 300, true);
    EXPECT_EQ(name, ui->mCapturedWidget);
    input(300, 300, false);
    EXPECT_EQ(nullptr, ui->mCapturedWidget);
    // A press elsewhere takes nothing.
    input(10, 10, true);
    input(10, 10, true);
    EXPECT_EQ(nullptr, ui->mCapturedWidget);
    input(10, 10, false);
}

TEST_F(UITextEditTest, LayoutKeysAndBrokenLimits) {
    form("filterSpecialCharacters = 1, ");
    EXPECT_TRUE(name->mFilterSpecialCharacters);
    EXPECT_FALSE(other->mFilterSpecialCharacters);
    EXPECT_EQ(4u, name->mMaxLength);
    UIWidget* broken = load("broken", "{ id = 'broken', class = 'UITextEdit', maxLength = -3 }");
    auto* field = static_cast<UITextEdit*>(broken);
    EXPECT_EQ(0u, field->mMaxLength);
    EXPECT_TRUE(logged("ERROR: UITextEdit 'broken' has a negative maxLength -3; no text fits"));
    field->insertCharacter(L'a');
    EXPECT_EQ(L"", field->getText());
    // The field's own table dresses its caption, text included.
    auto* given = static_cast<UITextEdit*>(load("given", "{ id = 'given', class = 'UITextEdit', text = 'cab' }"));
    EXPECT_EQ(L"cab", given->getText());
    EXPECT_EQ(UIWidget::TypeLabel, given->findChild("caption")->getType());
}

TEST_F(UITextEditTest, TheCaretBlinksAtTheInsertionPoint) {
    form();
    type("ab");
    tm->createPendingTextures();
    auto drawn = [this](int x, int y) {
        frame([this] { ui->render(); });
        return (pixel(x, y) >> 16 & 0xFF) > 128;
    };
    // The manager caps a frame at 0.1 s.
    auto wait = [this](int tenths) {
        for (int i = 0; i < tenths; ++i) {
            ui->updateWidgets(0.1f);
        }
    };
    // "ab" is centred on (100, 50): x 90..110. The caret "|" (4 wide) is
    // centred on the insertion point: 108..112 after the text.
    EXPECT_TRUE(drawn(95, 50));
    EXPECT_FALSE(drawn(111, 50)) << "hidden for the first half second";
    wait(6);
    EXPECT_TRUE(drawn(111, 50));
    EXPECT_FALSE(drawn(87, 50));
    press(VK_LEFT);
    press(VK_LEFT);
    // At the start: 88..92.
    EXPECT_TRUE(drawn(89, 50));
    EXPECT_FALSE(drawn(111, 50));
    wait(5);
    EXPECT_FALSE(drawn(89, 50));
    // A transparent field hides its caret too.
    wait(5);
    EXPECT_TRUE(drawn(89, 50));
    name->mTransparency = 0.0f;
    EXPECT_FALSE(drawn(89, 50));
}

} // namespace
