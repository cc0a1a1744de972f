// Shared inside the platform layer: the message pump hands every SDL input
// event to the keyboard and mouse state, which GetKeyboardState, GetCursorPos
// and the DirectInput mouse read.
#pragma once

#include "win32.h"

union SDL_Event;
struct SDL_Window;

namespace KXP {

void recordInputEvent(const SDL_Event& event);
// Keys and buttons are let go when the window loses focus, as Windows does.
void releaseAllInput();
// Held keys and buttons and events not yet taken are dropped when the window
// goes: nothing pressed in one window reaches the next one.
void forgetAllInput();
// The system setting that SwapMouseButton changes.
bool mouseButtonsSwapped();

} // namespace KXP
