// Keyboard and mouse for the Win32 and DirectInput calls: the state is kept
// from the SDL events the message pump sees (so events pushed by tests count
// exactly like real ones), keyed by Windows virtual-key codes.
#include "kx_dinput8.h"
#include "kx_platform.h"
#include "platform_input.h"

#include <SDL.h>

#include <cstring>
#include <deque>

namespace {

// SDL scancode → Windows virtual key and DirectInput key code, the one table
// every key translation uses.
struct KeyCodes {
    SDL_Scancode scancode;
    BYTE virtualKey;
    BYTE dik;
};

const KeyCodes kKeyTable[] = {
    {SDL_SCANCODE_A, 'A', 0x1E}, {SDL_SCANCODE_B, 'B', 0x30}, {SDL_SCANCODE_C, 'C', 0x2E},
    {SDL_SCANCODE_D, 'D', 0x20}, {SDL_SCANCODE_E, 'E', 0x12}, {SDL_SCANCODE_F, 'F', 0x21},
    {SDL_SCANCODE_G, 'G', 0x22}, {SDL_SCANCODE_H, 'H', 0x23}, {SDL_SCANCODE_I, 'I', 0x17},
    {SDL_SCANCODE_J, 'J', 0x24}, {SDL_SCANCODE_K, 'K', 0x25}, {SDL_SCANCODE_L, 'L', 0x26},
    {SDL_SCANCODE_M, 'M', 0x32}, {SDL_SCANCODE_N, 'N', 0x31}, {SDL_SCANCODE_O, 'O', 0x18},
    {SDL_SCANCODE_P, 'P', 0x19}, {SDL_SCANCODE_Q, 'Q', 0x10}, {SDL_SCANCODE_R, 'R', 0x13},
    {SDL_SCANCODE_S, 'S', 0x1F}, {SDL_SCANCODE_T, 'T', 0x14}, {SDL_SCANCODE_U, 'U', 0x16},
    {SDL_SCANCODE_V, 'V', 0x2F}, {SDL_SCANCODE_W, 'W', 0x11}, {SDL_SCANCODE_X, 'X', 0x2D},
    {SDL_SCANCODE_Y, 'Y', 0x15}, {SDL_SCANCODE_Z, 'Z', 0x2C},
    {SDL_SCANCODE_1, '1', 0x02}, {SDL_SCANCODE_2, '2', 0x03}, {SDL_SCANCODE_3, '3', 0x04},
    {SDL_SCANCODE_4, '4', 0x05}, {SDL_SCANCODE_5, '5', 0x06}, {SDL_SCANCODE_6, '6', 0x07},
    {SDL_SCANCODE_7, '7', 0x08}, {SDL_SCANCODE_8, '8', 0x09}, {SDL_SCANCODE_9, '9', 0x0A},
    {SDL_SCANCODE_0, '0', 0x0B},
    {SDL_SCANCODE_RETURN, VK_RETURN, 0x1C}, {SDL_SCANCODE_ESCAPE, VK_ESCAPE, 0x01},
    {SDL_SCANCODE_BACKSPACE, VK_BACK, 0x0E}, {SDL_SCANCODE_TAB, VK_TAB, 0x0F},
    {SDL_SCANCODE_SPACE, VK_SPACE, 0x39}, {SDL_SCANCODE_MINUS, 0xBD, 0x0C},
    {SDL_SCANCODE_EQUALS, 0xBB, 0x0D}, {SDL_SCANCODE_LEFTBRACKET, 0xDB, 0x1A},
    {SDL_SCANCODE_RIGHTBRACKET, 0xDD, 0x1B}, {SDL_SCANCODE_BACKSLASH, 0xDC, 0x2B},
    {SDL_SCANCODE_SEMICOLON, 0xBA, 0x27}, {SDL_SCANCODE_APOSTROPHE, 0xDE, 0x28},
    {SDL_SCANCODE_GRAVE, 0xC0, 0x29}, {SDL_SCANCODE_COMMA, 0xBC, 0x33},
    {SDL_SCANCODE_PERIOD, 0xBE, 0x34}, {SDL_SCANCODE_SLASH, 0xBF, 0x35},
    {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL, 0x3A},
    {SDL_SCANCODE_F1, 0x70, 0x3B}, {SDL_SCANCODE_F2, 0x71, 0x3C}, {SDL_SCANCODE_F3, 0x72, 0x3D},
    {SDL_SCANCODE_F4, 0x73, 0x3E}, {SDL_SCANCODE_F5, 0x74, 0x3F}, {SDL_SCANCODE_F6, 0x75, 0x40},
    {SDL_SCANCODE_F7, 0x76, 0x41}, {SDL_SCANCODE_F8, 0x77, 0x42}, {SDL_SCANCODE_F9, 0x78, 0x43},
    {SDL_SCANCODE_F10, 0x79, 0x44}, {SDL_SCANCODE_F11, 0x7A, 0x57}, {SDL_SCANCODE_F12, 0x7B, 0x58},
    {SDL_SCANCODE_PRINTSCREEN, 0x2C, 0xB7}, {SDL_SCANCODE_SCROLLLOCK, 0x91, 0x46},
    {SDL_SCANCODE_PAUSE, VK_PAUSE, 0xC5}, {SDL_SCANCODE_INSERT, VK_INSERT, 0xD2},
    {SDL_SCANCODE_HOME, VK_HOME, 0xC7}, {SDL_SCANCODE_PAGEUP, VK_PRIOR, 0xC9},
    {SDL_SCANCODE_DELETE, VK_DELETE, 0xD3}, {SDL_SCANCODE_END, VK_END, 0xCF},
    {SDL_SCANCODE_PAGEDOWN, VK_NEXT, 0xD1}, {SDL_SCANCODE_RIGHT, VK_RIGHT, 0xCD},
    {SDL_SCANCODE_LEFT, VK_LEFT, 0xCB}, {SDL_SCANCODE_DOWN, VK_DOWN, 0xD0},
    {SDL_SCANCODE_UP, VK_UP, 0xC8}, {SDL_SCANCODE_NUMLOCKCLEAR, 0x90, 0x45},
    {SDL_SCANCODE_KP_DIVIDE, 0x6F, 0xB5}, {SDL_SCANCODE_KP_MULTIPLY, 0x6A, 0x37},
    {SDL_SCANCODE_KP_MINUS, 0x6D, 0x4A}, {SDL_SCANCODE_KP_PLUS, 0x6B, 0x4E},
    {SDL_SCANCODE_KP_ENTER, VK_RETURN, 0x9C}, {SDL_SCANCODE_KP_1, 0x61, 0x4F},
    {SDL_SCANCODE_KP_2, 0x62, 0x50}, {SDL_SCANCODE_KP_3, 0x63, 0x51}, {SDL_SCANCODE_KP_4, 0x64, 0x4B},
    {SDL_SCANCODE_KP_5, 0x65, 0x4C}, {SDL_SCANCODE_KP_6, 0x66, 0x4D}, {SDL_SCANCODE_KP_7, 0x67, 0x47},
    {SDL_SCANCODE_KP_8, 0x68, 0x48}, {SDL_SCANCODE_KP_9, 0x69, 0x49}, {SDL_SCANCODE_KP_0, 0x60, 0x52},
    {SDL_SCANCODE_KP_PERIOD, 0x6E, 0x53},
    {SDL_SCANCODE_LCTRL, VK_LCONTROL, 0x1D}, {SDL_SCANCODE_LSHIFT, VK_LSHIFT, 0x2A},
    {SDL_SCANCODE_LALT, VK_LMENU, 0x38}, {SDL_SCANCODE_LGUI, 0x5B, 0xDB},
    {SDL_SCANCODE_RCTRL, VK_RCONTROL, 0x9D}, {SDL_SCANCODE_RSHIFT, VK_RSHIFT, 0x36},
    {SDL_SCANCODE_RALT, VK_RMENU, 0xB8}, {SDL_SCANCODE_RGUI, 0x5C, 0xDC},
};

const KeyCodes* findKey(int scancode) {
    for (const KeyCodes& key : kKeyTable) {
        if (int(key.scancode) == scancode) {
            return &key;
        }
    }
    return nullptr;
}

bool gScancodeDown[SDL_NUM_SCANCODES] = {};
// Physical buttons: left, right, middle.
bool gButtonDown[3] = {};
bool gButtonsSwapped = false;
LONG gMotionX = 0;
LONG gMotionY = 0;
LONG gWheel = 0;
// Where the pointer was last seen: in its window's pixels, and where that
// window stood on the desktop then. The pointer stays at that desktop point
// until it moves again, wherever the window goes meanwhile.
uint32_t gCursorWindowId = 0;
int gCursorX = 0;
int gCursorY = 0;
int gCursorWindowX = 0;
int gCursorWindowY = 0;
// Bumped on every loss of input; an acquired mouse then reports it once.
unsigned gInputLossCount = 0;

// Events not yet taken. A reader that never comes must not make it grow for
// good: past the limit the oldest go.
std::deque<KXP::InputEvent> gInputEvents;
const size_t kMaxInputEvents = 4096;

void queueInputEvent(KXP::InputEventKind kind, uint32_t code) {
    // Moves in a row only matter for where the pointer ends up.
    if (kind == KXP::InputEventKind::Motion && !gInputEvents.empty() &&
        gInputEvents.back().kind == KXP::InputEventKind::Motion) {
        gInputEvents.back().x = gCursorX;
        gInputEvents.back().y = gCursorY;
        return;
    }
    if (gInputEvents.size() >= kMaxInputEvents) {
        gInputEvents.pop_front();
    }
    KXP::InputEvent event;
    event.kind = kind;
    event.code = code;
    event.x = gCursorX;
    event.y = gCursorY;
    gInputEvents.push_back(event);
}

// The code points of a UTF-8 string, malformed bytes skipped.
void queueTypedText(const char* text) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        uint32_t c = *p;
        int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
        if (extra < 0) {
            ++p;
            continue;
        }
        c = extra == 0 ? c : c & (0x3F >> extra);
        ++p;
        bool valid = true;
        for (int i = 0; i < extra; ++i, ++p) {
            if ((*p & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            c = (c << 6) | (*p & 0x3F);
        }
        if (valid) {
            queueInputEvent(KXP::InputEventKind::Character, c);
        }
    }
}

void recordPointer(uint32_t windowId, int x, int y) {
    gCursorWindowId = windowId;
    gCursorX = x;
    gCursorY = y;
    gCursorWindowX = 0;
    gCursorWindowY = 0;
    if (SDL_Window* window = SDL_GetWindowFromID(windowId)) {
        SDL_GetWindowPosition(window, &gCursorWindowX, &gCursorWindowY);
    }
}

int buttonIndex(Uint8 sdlButton) {
    switch (sdlButton) {
    case SDL_BUTTON_LEFT:
        return 0;
    case SDL_BUTTON_RIGHT:
        return 1;
    case SDL_BUTTON_MIDDLE:
        return 2;
    default:
        return -1;
    }
}

} // namespace

namespace KXP {

int virtualKeyFromScancode(int scancode) {
    const KeyCodes* key = findKey(scancode);
    return key ? key->virtualKey : 0;
}

int directInputKeyFromScancode(int scancode) {
    const KeyCodes* key = findKey(scancode);
    return key ? key->dik : 0;
}

bool takeInputEvent(InputEvent& event) {
    if (gInputEvents.empty()) {
        return false;
    }
    event = gInputEvents.front();
    gInputEvents.pop_front();
    return true;
}

void recordInputEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const int scancode = event.key.keysym.scancode;
        if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) {
            break;
        }
        const bool down = event.type == SDL_KEYDOWN;
        // Auto-repeat is no new press.
        const bool changed = gScancodeDown[scancode] != down;
        gScancodeDown[scancode] = down;
        const KeyCodes* key = findKey(scancode);
        if (changed && key) {
            queueInputEvent(down ? InputEventKind::KeyDown : InputEventKind::KeyUp, key->virtualKey);
        }
        break;
    }
    case SDL_TEXTINPUT:
        queueTypedText(event.text.text);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        recordPointer(event.button.windowID, event.button.x, event.button.y);
        int index = buttonIndex(event.button.button);
        const bool down = event.type == SDL_MOUSEBUTTONDOWN;
        if (index >= 0 && gButtonDown[index] != down) {
            gButtonDown[index] = down;
            queueInputEvent(down ? InputEventKind::ButtonDown : InputEventKind::ButtonUp, uint32_t(index));
        }
        break;
    }
    case SDL_MOUSEMOTION:
        // A window that goes full screen or back moves under a pointer that
        // stays still, and SDL then repeats the pointer's last place in the
        // window, a place it no longer has there: such a repeat is no move.
        if (event.motion.xrel == 0 && event.motion.yrel == 0 && event.motion.windowID == gCursorWindowId &&
            event.motion.x == gCursorX && event.motion.y == gCursorY) {
            break;
        }
        gMotionX += event.motion.xrel;
        gMotionY += event.motion.yrel;
        recordPointer(event.motion.windowID, event.motion.x, event.motion.y);
        queueInputEvent(InputEventKind::Motion, 0);
        break;
    case SDL_MOUSEWHEEL:
        // One notch is 120 units, as Windows reports it.
        gWheel += event.wheel.y * 120;
        break;
    default:
        break;
    }
}

void releaseAllInput() {
    // Readers hear the releases the lost focus hides from them.
    for (const KeyCodes& key : kKeyTable) {
        if (gScancodeDown[key.scancode]) {
            queueInputEvent(InputEventKind::KeyUp, key.virtualKey);
        }
    }
    for (int index = 0; index < 3; ++index) {
        if (gButtonDown[index]) {
            queueInputEvent(InputEventKind::ButtonUp, uint32_t(index));
        }
    }
    memset(gScancodeDown, 0, sizeof(gScancodeDown));
    memset(gButtonDown, 0, sizeof(gButtonDown));
    ++gInputLossCount;
}

void forgetAllInput() {
    gInputEvents.clear();
    memset(gScancodeDown, 0, sizeof(gScancodeDown));
    memset(gButtonDown, 0, sizeof(gButtonDown));
    gMotionX = 0;
    gMotionY = 0;
    gWheel = 0;
}

} // namespace KXP

BOOL GetKeyboardState(BYTE* keyState) {
    if (!keyState) {
        return FALSE;
    }
    memset(keyState, 0, 256);
    for (const KeyCodes& key : kKeyTable) {
        if (gScancodeDown[key.scancode]) {
            keyState[key.virtualKey] = 0x80;
        }
    }
    // The side-neutral codes follow either side, as on Windows.
    keyState[VK_SHIFT] = keyState[VK_LSHIFT] | keyState[VK_RSHIFT];
    keyState[VK_CONTROL] = keyState[VK_LCONTROL] | keyState[VK_RCONTROL];
    keyState[VK_MENU] = keyState[VK_LMENU] | keyState[VK_RMENU];
    // Windows reports logical buttons here: swapping applies.
    keyState[VK_LBUTTON] = gButtonDown[gButtonsSwapped ? 1 : 0] ? 0x80 : 0;
    keyState[VK_RBUTTON] = gButtonDown[gButtonsSwapped ? 0 : 1] ? 0x80 : 0;
    keyState[VK_MBUTTON] = gButtonDown[2] ? 0x80 : 0;
    return TRUE;
}

BOOL GetCursorPos(POINT* point) {
    if (!point) {
        return FALSE;
    }
    point->x = gCursorWindowX + gCursorX;
    point->y = gCursorWindowY + gCursorY;
    return TRUE;
}

BOOL ScreenToClient(HWND window, POINT* point) {
    SDL_Window* sdl = KXP::sdlWindow(window);
    if (!sdl || !point) {
        return FALSE;
    }
    int x = 0;
    int y = 0;
    SDL_GetWindowPosition(sdl, &x, &y);
    point->x -= x;
    point->y -= y;
    return TRUE;
}

BOOL SwapMouseButton(BOOL swap) {
    BOOL previous = gButtonsSwapped ? TRUE : FALSE;
    gButtonsSwapped = swap != FALSE;
    return previous;
}

bool KXP::mouseButtonsSwapped() { return gButtonsSwapped; }

// ---- Characters from keys ----

namespace {

// The one layout handle there is: SDL follows the desktop's layout itself.
int gKeyboardLayout = 0;

// The unshifted character of a key on a US keyboard: what the key gives when
// no video subsystem is up to ask the desktop's layout.
uint32_t usCharacter(BYTE virtualKey) {
    if ((virtualKey >= '0' && virtualKey <= '9')) {
        return virtualKey;
    }
    if (virtualKey >= 'A' && virtualKey <= 'Z') {
        return uint32_t(virtualKey - 'A' + 'a');
    }
    switch (virtualKey) {
    case 0xBA: return ';';
    case 0xBB: return '=';
    case 0xBC: return ',';
    case 0xBD: return '-';
    case 0xBE: return '.';
    case 0xBF: return '/';
    case 0xC0: return '`';
    case 0xDB: return '[';
    case 0xDC: return '\\';
    case 0xDD: return ']';
    case 0xDE: return '\'';
    default: return 0;
    }
}

// Shift on the punctuation and digit keys, US style; layouts whose shifted
// symbols differ are not known to SDL, which reports unshifted keys only.
uint32_t shifted(uint32_t c) {
    static const char kPairs[] = "1!2@3#4$5%6^7&8*9(0)-_=+[{]}\\|;:'\",<.>/?`~";
    for (const char* p = kPairs; p[0] && p[1]; p += 2) {
        if (uint32_t(uint8_t(p[0])) == c) {
            return uint32_t(uint8_t(p[1]));
        }
    }
    return c;
}

bool isLowerLetter(uint32_t c) { return (c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7); }

uint32_t upper(uint32_t c) { return isLowerLetter(c) ? c - 0x20 : c; }

uint32_t layoutCharacter(BYTE virtualKey) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        return usCharacter(virtualKey);
    }
    for (const KeyCodes& key : kKeyTable) {
        if (key.virtualKey == virtualKey) {
            const SDL_Keycode code = SDL_GetKeyFromScancode(key.scancode);
            // Keys without a character carry the scancode mask.
            return (code & SDLK_SCANCODE_MASK) != 0 || code < 0 ? 0 : uint32_t(code);
        }
    }
    return 0;
}

} // namespace

HKL GetKeyboardLayout(DWORD) { return &gKeyboardLayout; }

int ToUnicodeEx(UINT virtualKey, UINT, const BYTE* keyState, LPWSTR buffer, int bufferSize, UINT, HKL) {
    if (!buffer || bufferSize < 1 || virtualKey > 0xFF) {
        return 0;
    }
    const auto down = [keyState](int key) { return keyState && (keyState[key] & 0x80) != 0; };
    const bool shift = down(VK_SHIFT);
    const bool control = down(VK_CONTROL);
    const bool alt = down(VK_MENU);
    const bool capsLock = keyState && (keyState[VK_CAPITAL] & 0x01) != 0;
    uint32_t c = 0;
    switch (virtualKey) {
    case VK_BACK: c = 0x08; break;
    case VK_TAB: c = 0x09; break;
    case VK_RETURN: c = 0x0D; break;
    case VK_ESCAPE: c = 0x1B; break;
    case VK_SPACE: c = ' '; break;
    case 0x6A: c = '*'; break;
    case 0x6B: c = '+'; break;
    case 0x6D: c = '-'; break;
    case 0x6E: c = '.'; break;
    case 0x6F: c = '/'; break;
    default:
        if (virtualKey >= 0x60 && virtualKey <= 0x69) {
            c = '0' + (virtualKey - 0x60);
        } else {
            c = layoutCharacter(BYTE(virtualKey));
            if (c < 0x20 || c == 0x7F || c > 0xFFFF) {
                return 0;
            }
            if (control && !alt) {
                // Control with a letter gives the letter's control code.
                if (c < 'a' || c > 'z') {
                    return 0;
                }
                c = c - 'a' + 1;
            } else if (control && alt) {
                // AltGr symbols are beyond what SDL tells of the layout.
                return 0;
            } else if (isLowerLetter(c)) {
                c = shift != capsLock ? upper(c) : c;
            } else if (shift) {
                c = shifted(c);
            }
        }
        break;
    }
    buffer[0] = wchar_t(c);
    return 1;
}

// ---- DirectInput 8 ----

const GUID IID_IDirectInput8A = {0xBF798030, 0x483A, 0x4DA2, {0xAA, 0x99, 0x5D, 0x64, 0xED, 0x36, 0x97, 0x00}};
const GUID GUID_SysMouse = {0x6F1D2B60, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const DIDATAFORMAT c_dfDIMouse = {sizeof(DIDATAFORMAT), sizeof(DIMOUSESTATE)};

namespace {

bool sameGuid(const GUID& a, const GUID& b) { return memcmp(&a, &b, sizeof(GUID)) == 0; }

class MouseDevice8 : public IDirectInputDevice8A {
public:
    ULONG Release() override {
        delete this;
        return 0;
    }
    HRESULT SetDataFormat(const DIDATAFORMAT* format) override {
        if (!format || format->dwDataSize != sizeof(DIMOUSESTATE)) {
            return DIERR_INVALIDPARAM;
        }
        mFormatSet = true;
        return DI_OK;
    }
    HRESULT Acquire() override {
        if (!mFormatSet) {
            return DIERR_INVALIDPARAM;
        }
        if (!mAcquired) {
            mAcquired = true;
            mLossSeen = gInputLossCount;
        }
        return DI_OK;
    }
    HRESULT Unacquire() override {
        mAcquired = false;
        return DI_OK;
    }
    HRESULT GetDeviceState(DWORD size, void* data) override {
        if (!data || size != sizeof(DIMOUSESTATE)) {
            return DIERR_INVALIDPARAM;
        }
        if (!mAcquired) {
            return DIERR_NOTACQUIRED;
        }
        if (mLossSeen != gInputLossCount) {
            mAcquired = false;
            return DIERR_INPUTLOST;
        }
        DIMOUSESTATE* state = static_cast<DIMOUSESTATE*>(data);
        state->lX = gMotionX;
        state->lY = gMotionY;
        state->lZ = gWheel;
        gMotionX = gMotionY = gWheel = 0;
        // DirectInput reports physical buttons; swapping is the reader's business.
        state->rgbButtons[0] = gButtonDown[0] ? 0x80 : 0;
        state->rgbButtons[1] = gButtonDown[1] ? 0x80 : 0;
        state->rgbButtons[2] = gButtonDown[2] ? 0x80 : 0;
        state->rgbButtons[3] = 0;
        return DI_OK;
    }

private:
    bool mFormatSet = false;
    bool mAcquired = false;
    unsigned mLossSeen = 0;
};

class DirectInput8 : public IDirectInput8A {
public:
    ULONG Release() override {
        delete this;
        return 0;
    }
    HRESULT CreateDevice(REFGUID device, IDirectInputDevice8A** created, void*) override {
        if (!created) {
            return DIERR_INVALIDPARAM;
        }
        *created = nullptr;
        if (!sameGuid(device, GUID_SysMouse)) {
            return DIERR_GENERIC;
        }
        *created = new MouseDevice8;
        return DI_OK;
    }
};

} // namespace

HRESULT DirectInput8Create(HINSTANCE, DWORD version, REFIID interfaceId, void** created, void*) {
    if (!created) {
        return DIERR_INVALIDPARAM;
    }
    *created = nullptr;
    if (version != DIRECTINPUT_VERSION || !sameGuid(interfaceId, IID_IDirectInput8A)) {
        return DIERR_INVALIDPARAM;
    }
    *created = static_cast<IDirectInput8A*>(new DirectInput8);
    return DI_OK;
}
