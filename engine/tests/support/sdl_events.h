// Keyboard events pushed into SDL's queue, as a real keyboard makes them.
#pragma once

#include <SDL.h>

namespace KXTest {

inline void pushKey(Uint32 windowId, SDL_Scancode scancode, bool down, Uint16 modifiers = KMOD_NONE) {
    SDL_Event event = {};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = windowId;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = scancode;
    event.key.keysym.mod = modifiers;
    SDL_PushEvent(&event);
}

// Alt+Enter, the switch between full screen and a window.
inline void pushAltEnter(Uint32 windowId) {
    pushKey(windowId, SDL_SCANCODE_RETURN, true, KMOD_LALT);
    pushKey(windowId, SDL_SCANCODE_RETURN, false, KMOD_LALT);
}

// What text input makes of a typed key: its characters in UTF-8.
inline void pushText(Uint32 windowId, const char* utf8) {
    SDL_Event event = {};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = windowId;
    SDL_strlcpy(event.text.text, utf8, sizeof(event.text.text));
    SDL_PushEvent(&event);
}

} // namespace KXTest
