// Shared inside the platform layer: the ways the game is asked to end from
// outside its window procedure. SIGTERM, SIGINT and SIGHUP (a logout, `kill`,
// Ctrl+C, the terminal closed) ask for a close even while a message box holds
// the main thread; a window destroyed by another program, or the X server
// gone, closes the game too.
#pragma once

#include <sys/types.h>

union SDL_Event;
struct SDL_Window;

namespace KXP {

// Installs the SIGTERM, SIGINT and SIGHUP handlers (once; SDL is told to keep
// its own off; SIGHUP stays ignored when the game was started with it
// ignored). Each signal asks for a close and ends a message box being shown.
void installSessionEndHandlers();
// Whether a signal has asked the game to end (stays true once asked).
bool sessionEndAsked();
// True once for each request: the message pump turns it into a close.
bool takeSessionEndRequest();

// The message box's child process (SDL shows the box in a process of its
// own): the box about to be shown, the child itself right after its fork,
// and the box gone. A signal ends the child, which ends the box.
void boxStarting();
void boxChildForked();
void boxEnded();

// X11, where SDL draws on it: errors no longer end the process (Xlib's
// default), a window destroyed by another program is reported by
// destroyedWindow, and a lost connection calls the handler given here,
// which must not return.
using DisplayLostHandler = void (*)();
void watchDisplay(DisplayLostHandler onLost);
// Whether the connection to the display was lost: nothing may be drawn or
// asked of it any more.
bool displayLost();
// Watches an SDL window of ours; its X window, 0 off X11.
unsigned long watchWindow(SDL_Window* window);
// A window of ours is gone from the display (destroyed by another program):
// should the main thread not reach its close in time, held up in SDL, the
// connection is cut so that the close for a lost display takes over.
void windowGoneFromDisplay();
// The X window an SDL event reports destroyed; 0 for any other event.
unsigned long destroyedWindow(const SDL_Event& event);

} // namespace KXP
