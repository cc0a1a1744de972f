#include "application.h"
#include "input_manager.h"
#include "keyboard_device.h"
#include "kx_platform.h"
#include "mouse_device.h"
#include "sdl_events.h"
#include "test_support.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// An engine with a real window whose input comes from SDL events, fed through
// the message pump and sampled by the idle pass as in the game.
class InputTest : public ::testing::Test {
protected:
    // A missing display skips the test before mApp is set, so TearDown sees null and does nothing.
    void SetUp() override {
        if (!KXP::ensureVideo()) {
            GTEST_SKIP() << "no display";
        }
        mApp = new Application;
        WNDCLASSEXW windowClass = {};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.lpszClassName = L"InputTestWindow";
        RegisterClassExW(&windowClass);
        // The window must go into the application's own window record before startDevice(), which
        // wires input to that window.
        AppWindow* record = mApp->getWindow();
        record->window = CreateWindowExW(0, L"InputTestWindow", L"input", WS_VISIBLE, 40, 30, 320, 240, nullptr,
                                         nullptr, nullptr, nullptr);
        ASSERT_NE(record->window, nullptr);
        mApp->startDevice();
        mMouse = KX::InputManager::checkInstance()->getMouse();
        mKeyboard = KX::InputManager::checkInstance()->getKeyboard();
        ASSERT_NE(mMouse, nullptr);
        ASSERT_NE(mKeyboard, nullptr);
        // One pass here keeps events queued by window creation from showing up as changes in the
        // test's first frame.
        frame();  // settle whatever the window's creation queued
    }
    // The mApp check covers a SetUp that skipped before creating the application.
    void TearDown() override {
        if (!mApp) {
            return;
        }
        // Undoes the swap made by the swapped-buttons test so no later test inherits it; the
        // window is destroyed before the engine shuts down.
        SwapMouseButton(FALSE);
        DestroyWindow(mApp->getWindow()->window);
        mApp->shutdownEngine();
        delete mApp;
    }

    // Pushed events carry this id so they go to the test window's SDL counterpart.
    Uint32 windowId() const { return SDL_GetWindowID(KXP::sdlWindow(mApp->getWindow()->window)); }

    // Queues a button event only; it takes effect at the next frame().
    void button(Uint8 which, bool down, int x, int y) {
        SDL_Event event = {};
        event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.windowID = windowId();
        event.button.button = which;
        event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.button.x = x;
        event.button.y = y;
        SDL_PushEvent(&event);
    }
    // xrel and yrel default to zero, which the window-move test uses to imitate SDL repeating an
    // old pointer position.
    void motion(int x, int y, int xrel = 0, int yrel = 0) {
        SDL_Event event = {};
        event.type = SDL_MOUSEMOTION;
        event.motion.windowID = windowId();
        event.motion.x = x;
        event.motion.y = y;
        event.motion.xrel = xrel;
        event.motion.yrel = yrel;
        SDL_PushEvent(&event);
    }
    void key(SDL_Scancode scancode, bool down) { KXTest::pushKey(windowId(), scancode, down); }
    void text(const char* utf8) { KXTest::pushText(windowId(), utf8); }
    // Messages first, then one idle pass: the main loop's order.
    void frame() {
        // Drains every pending message before idle(), so idle samples state after all of this
        // frame's dispatched events.
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&msg);
        }
        mApp->idle();
    }

    Application* mApp = nullptr;
    KX::MouseDevice* mMouse = nullptr;
    KX::KeyboardDevice* mKeyboard = nullptr;
};

// Pressed and released are edges that last a single frame, while down lasts as long as the button
// is held; the press position is set only on the press.
TEST_F(InputTest, ButtonPressHoldAndReleaseAreSeenOncePerFrame) {
    button(SDL_BUTTON_LEFT, true, 10, 20);
    frame();
    EXPECT_TRUE(mMouse->isLeftPressed());
    EXPECT_TRUE(mMouse->isLeftDown());
    EXPECT_FALSE(mMouse->isRightDown());
    EXPECT_EQ(mMouse->getPressX(), 10);
    EXPECT_EQ(mMouse->getPressY(), 20);

    motion(50, 60);
    frame();
    EXPECT_FALSE(mMouse->isLeftPressed());
    EXPECT_TRUE(mMouse->isLeftDown());
    EXPECT_EQ(mMouse->getX(), 50);
    EXPECT_EQ(mMouse->getY(), 60);
    EXPECT_EQ(mMouse->getPressX(), 10) << "the press position stays while the button is held";

    button(SDL_BUTTON_LEFT, false, 50, 60);
    frame();
    EXPECT_TRUE(mMouse->isLeftReleased());
    EXPECT_FALSE(mMouse->isLeftDown());
    // An empty frame clears the release edge.
    frame();
    EXPECT_FALSE(mMouse->isLeftReleased());
}

// However long a frame takes, a tap between two frames is a press in one
// frame and a release in the next.
TEST_F(InputTest, TapsBetweenTwoFramesAreAPressThenARelease) {
    // Five events are queued before any frame. Frame 1 takes the left press and stops at the
    // release, because that would change the button a second time. Frame 2 takes the release and
    // A's press, then stops at A's release, so the pointer is still at 30. Frame 3 takes A's
    // release and the move to 70,80.
    button(SDL_BUTTON_LEFT, true, 30, 40);
    button(SDL_BUTTON_LEFT, false, 30, 40);
    key(SDL_SCANCODE_A, true);
    key(SDL_SCANCODE_A, false);
    motion(70, 80);
    // Events stay in their order: a frame ends where a button or key would
    // change a second time.
    frame();
    EXPECT_TRUE(mMouse->isLeftPressed());
    EXPECT_EQ(mMouse->getPressX(), 30);
    EXPECT_EQ(mMouse->getPressY(), 40);
    EXPECT_FALSE(mKeyboard->isKeyDown('A'));
    frame();
    EXPECT_TRUE(mMouse->isLeftReleased());
    EXPECT_TRUE(mKeyboard->isKeyPressed('A'));
    EXPECT_EQ(mMouse->getX(), 30) << "where the release was, while later events wait";
    frame();
    EXPECT_FALSE(mMouse->isLeftReleased());
    EXPECT_TRUE(mKeyboard->isKeyReleased('A'));
    EXPECT_EQ(mMouse->getX(), 70) << "the pointer catches up with the last move";
    frame();
    EXPECT_FALSE(mKeyboard->isKeyReleased('A'));
}

// Shift goes down before the first letter and up right after it, so the queue holds Shift, four
// key and text triples, and one Shift release.
TEST_F(InputTest, FastTypingArrivesInOrderWithEveryCharacterOnce) {
    // "Té st" typed between two frames, Shift held for the first letter only.
    const struct {
        SDL_Scancode scancode;
        const char* text;
    } typed[] = {{SDL_SCANCODE_T, "T"}, {SDL_SCANCODE_APOSTROPHE, "\xC3\xA9"}, {SDL_SCANCODE_S, "s"},
                 {SDL_SCANCODE_T, "t"}};
    key(SDL_SCANCODE_LSHIFT, true);
    for (const auto& t : typed) {
        key(t.scancode, true);
        text(t.text);
        key(t.scancode, false);
        // True only for the first entry, the capital T, so Shift is released once.
        if (t.scancode == SDL_SCANCODE_T && std::string(t.text) == "T") {
            key(SDL_SCANCODE_LSHIFT, false);
        }
    }
    std::u32string characters;
    std::vector<int> pressed;
    // Twelve frames give enough room for the queue to drain even when it is split at repeated
    // changes of the same key; frameEvents() lists only what that frame consumed.
    for (int i = 0; i < 12; ++i) {
        frame();
        for (const KXP::InputEvent& event : KX::InputManager::checkInstance()->frameEvents()) {
            if (event.kind == KXP::InputEventKind::Character) {
                characters += char32_t(event.code);
            } else if (event.kind == KXP::InputEventKind::KeyDown) {
                pressed.push_back(int(event.code));
                // Each key-down event that a frame reports must also read as pressed in that same
                // frame.
                EXPECT_TRUE(mKeyboard->isKeyPressed(int(event.code))) << event.code;
            }
        }
    }
    EXPECT_EQ(characters, U"T\u00e9st");
    // Key-down events give the left-shift code, where the keyboard state reports generic shift;
    // the apostrophe key comes through as its own virtual code.
    EXPECT_EQ(pressed, (std::vector<int>{VK_LSHIFT, 'T', 0xDE, 'S', 'T'}));
}

TEST_F(InputTest, SwappedButtonsReportThePhysicalRightAsLeft) {
    // With buttons swapped, the physical right button must read as left and leave right untouched.
    SwapMouseButton(TRUE);
    button(SDL_BUTTON_RIGHT, true, 5, 5);
    frame();
    EXPECT_TRUE(mMouse->isLeftPressed());
    EXPECT_FALSE(mMouse->isRightDown());
    // The release is pumped so no button stays held; TearDown undoes the swap.
    button(SDL_BUTTON_RIGHT, false, 5, 5);
    frame();
}

// A window moved under a pointer that stays still (as a switch between full
// screen and a window moves it) finds the pointer where it stands on the
// desktop, though SDL repeats the pointer's old place in the window; the
// next real move is taken as it comes.
TEST_F(InputTest, AWindowMovedUnderAStillPointerFindsItWhereItStands) {
    SDL_Window* window = KXP::sdlWindow(mApp->getWindow()->window);
    // A real move with nonzero relative motion sets the pointer in window coordinates first.
    motion(50, 60, 5, 5);
    frame();
    int x = 0, y = 0;
    SDL_GetWindowPosition(window, &x, &y);
    SDL_SetWindowPosition(window, x + 30, y + 20);
    int movedX = x, movedY = y;
    SDL_GetWindowPosition(window, &movedX, &movedY);
    // Stops the test if the window manager ignored the move, since the expected values depend on a
    // real shift.
    ASSERT_NE(std::make_pair(movedX, movedY), std::make_pair(x, y));
    // The same position with zero relative motion is taken as SDL repeating the old place. The
    // pointer is recomputed from the desktop, so a window moved by 30,20 gives 50-30=20 and
    // 60-20=40.
    motion(50, 60);
    frame();
    EXPECT_EQ(mMouse->getX(), 50 - (movedX - x));
    EXPECT_EQ(mMouse->getY(), 60 - (movedY - y));

    // Nonzero relative motion marks this as a real move, so its coordinates are used as given.
    motion(70, 80, 40, 40);
    frame();
    EXPECT_EQ(mMouse->getX(), 70);
    EXPECT_EQ(mMouse->getY(), 80);
}

TEST_F(InputTest, WheelIsTheMovementSinceTheLastSample) {
    SDL_Event event = {};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.windowID = windowId();
    // Two notches down read as -240, which is 120 per notch, and only for the frame that sampled
    // them.
    event.wheel.y = -2;
    SDL_PushEvent(&event);
    frame();
    EXPECT_EQ(mMouse->getWheel(), -240);
    frame();
    EXPECT_EQ(mMouse->getWheel(), 0);
}

TEST_F(InputTest, KeysUseVirtualKeyCodesAndNeverShowMouseButtons) {
    key(SDL_SCANCODE_A, true);
    button(SDL_BUTTON_LEFT, true, 1, 1);
    frame();
    EXPECT_TRUE(mKeyboard->isKeyPressed('A'));
    EXPECT_EQ(mKeyboard->firstPressedKey(), int('A'));
    // The mouse press in the same frame must not appear in the keyboard's state for the
    // mouse-button codes.
    for (int k = VK_LBUTTON; k <= VK_CANCEL; ++k) {
        EXPECT_EQ(mKeyboard->currentStates()[k], 0) << k;
    }
    // Left shift is reported as generic shift. Because shift's code is lower than 'A', it becomes
    // firstPressedKey while A is still held.
    key(SDL_SCANCODE_LSHIFT, true);
    frame();
    EXPECT_FALSE(mKeyboard->isKeyPressed('A'));
    EXPECT_TRUE(mKeyboard->isKeyDown('A'));
    EXPECT_TRUE(mKeyboard->isKeyPressed(VK_SHIFT)) << "either shift counts as shift";
    EXPECT_EQ(mKeyboard->firstPressedKey(), VK_SHIFT) << "the lowest pressed code wins";
    key(SDL_SCANCODE_A, false);
    key(SDL_SCANCODE_LSHIFT, false);
    button(SDL_BUTTON_LEFT, false, 1, 1);
    frame();
    EXPECT_TRUE(mKeyboard->isKeyReleased('A'));
    frame();
    EXPECT_FALSE(mKeyboard->isKeyReleased('A'));
}

TEST(KeyTable, ScancodesMapToBothKeyCodes) {
    struct Case {
        SDL_Scancode scancode;
        int virtualKey;
        int dik;
    };
    // Return and keypad Enter share one virtual key but keep different DirectInput codes, so the
    // two tables are checked separately.
    const Case cases[] = {{SDL_SCANCODE_ESCAPE, VK_ESCAPE, 0x01}, {SDL_SCANCODE_RETURN, VK_RETURN, 0x1C},
                          {SDL_SCANCODE_KP_ENTER, VK_RETURN, 0x9C}, {SDL_SCANCODE_Q, 'Q', 0x10},
                          {SDL_SCANCODE_0, '0', 0x0B},           {SDL_SCANCODE_LEFT, VK_LEFT, 0xCB},
                          {SDL_SCANCODE_F12, 0x7B, 0x58},        {SDL_SCANCODE_RALT, VK_RMENU, 0xB8}};
    for (const Case& c : cases) {
        EXPECT_EQ(KXP::virtualKeyFromScancode(c.scancode), c.virtualKey) << c.scancode;
        EXPECT_EQ(KXP::directInputKeyFromScancode(c.scancode), c.dik) << c.scancode;
    }
    EXPECT_EQ(KXP::virtualKeyFromScancode(SDL_SCANCODE_UNKNOWN), 0);
    // Both the unknown scancode and one far past the table's end map to 0 rather than reading out
    // of range.
    EXPECT_EQ(KXP::virtualKeyFromScancode(100000), 0);
}

// Without a video subsystem the keys read as a US keyboard; the shift,
// caps-lock and control bits of the state decide the character.
TEST(KeyCharacters, KeysGiveTheCharacterOfTheirState) {
    // The US-layout answers hold only when SDL video is off in this process.
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        GTEST_SKIP() << "the desktop's layout is in use in this process";
    }
    // In each state array the high bit marks a key as held and the low bit marks a toggle as on,
    // so caps lock is set with the low bit and shift and control with the high bit.
    BYTE none[256] = {};
    BYTE shift[256] = {};
    shift[VK_SHIFT] = 0x80;
    BYTE caps[256] = {};
    caps[VK_CAPITAL] = 0x01;
    BYTE capsShift[256] = {};
    capsShift[VK_CAPITAL] = 0x01;
    capsShift[VK_SHIFT] = 0x80;
    BYTE control[256] = {};
    control[VK_CONTROL] = 0x80;
    BYTE altGr[256] = {};
    // Control plus Alt stands for AltGr, which yields no character for 'A' in this layout.
    altGr[VK_CONTROL] = altGr[VK_MENU] = 0x80;
    struct Case {
        UINT key;
        const BYTE* state;
        int written;
        wchar_t character;
    };
    // Each case gives the number of characters expected and, when one is written, the character. A
    // null state reads as no keys held, and a code past the 256-entry table writes nothing.
    const Case cases[] = {
        {'A', none, 1, L'a'},      {'A', shift, 1, L'A'},     {'A', caps, 1, L'A'},     {'A', capsShift, 1, L'a'},
        {'5', none, 1, L'5'},      {'5', shift, 1, L'%'},     {'5', caps, 1, L'5'},     {0xDB, none, 1, L'['},
        {0xDB, shift, 1, L'{'},    {0xBD, shift, 1, L'_'},    {0xBA, shift, 1, L':'},   {0x61, none, 1, L'1'},
        {0x6B, none, 1, L'+'},     {VK_SPACE, none, 1, L' '}, {VK_RETURN, none, 1, L'\r'},
        {VK_BACK, none, 1, 0x08},  {'A', control, 1, 0x01},   {'5', control, 0, 0},     {'A', altGr, 0, 0},
        {VK_F1, none, 0, 0},       {VK_LSHIFT, none, 0, 0},   {VK_LEFT, none, 0, 0},    {'A', nullptr, 1, L'a'},
        {0x1FF, none, 0, 0},
    };
    for (const Case& c : cases) {
        wchar_t out = 0;
        EXPECT_EQ(c.written, ToUnicodeEx(c.key, 0, c.state, &out, 1, 0, GetKeyboardLayout(0))) << c.key;
        if (c.written == 1) {
            EXPECT_EQ(c.character, out) << c.key;
        }
    }
    wchar_t out = 0;
    // A null output buffer, or a buffer size of zero, writes nothing and returns 0.
    EXPECT_EQ(0, ToUnicodeEx('A', 0, none, nullptr, 1, 0, nullptr));
    EXPECT_EQ(0, ToUnicodeEx('A', 0, none, &out, 0, 0, nullptr));
}

} // namespace
