// Services of our platform layer that have no Win32 counterpart: the hooks
// tests use to drive it, and access to the SDL objects behind a handle.
#pragma once

#include "win32.h"

#include <cstdint>
#include <string>
#include <vector>

struct SDL_Window;

namespace KXP {

// Replaces the performance counter with a counter the caller steps by hand
// (frequency 1,000,000 counts a second). Pass false to return to the real clock.
void setTestClock(bool enabled);
void setTestClockCounts(int64_t counts);
void advanceTestClock(double seconds);

// The lParam of a WM_CLOSE that no window event asked for: the system asked
// the game to end (a signal such as SIGTERM, SIGHUP or Ctrl+C, or the
// session ending), not the window manager's close of the window.
constexpr LPARAM kCloseAskedBySystem = 1;

// The SDL window behind a window handle, for the render system and input.
SDL_Window* sdlWindow(HWND window);
HWND windowFromSdl(SDL_Window* window);

// How a message box is answered without showing it: the environment variable
// GLINTMOOR_FATAL ("ok" or "cancel") wins; otherwise a real box is shown when
// a display is available, and OK is assumed when none is.
int automaticMessageBoxAnswer();

// The crash handler: installed once for SIGSEGV, SIGBUS, SIGILL, SIGFPE and
// SIGABRT. The callback runs on the faulting thread with the signal number and
// the faulting address; the process then ends with the signal's default action.
typedef void (*CrashCallback)(int signal, void* address, void* context);
void installCrashHandler(CrashCallback callback);

// The Windows virtual-key code and the DirectInput key code of an SDL
// scancode; 0 for keys without one.
int virtualKeyFromScancode(int scancode);
int directInputKeyFromScancode(int scancode);

// Every press, release, typed character and pointer move, in the order it
// happened, kept until the engine takes it: however slowly frames run, a key
// tapped or a button clicked between two reads is never lost.
enum class InputEventKind : uint8_t { KeyDown, KeyUp, ButtonDown, ButtonUp, Character, Motion };
struct InputEvent {
    InputEventKind kind = InputEventKind::Motion;
    // The virtual-key code (keys), the physical button: 0 left, 1 right,
    // 2 middle (buttons), or the typed character (text input).
    uint32_t code = 0;
    // Where the pointer was in the window's client pixels when it happened.
    int x = 0;
    int y = 0;
};
// The oldest event not yet taken; false when there is none.
bool takeInputEvent(InputEvent& event);

// The folder for the window's wake-up socket: $XDG_RUNTIME_DIR when it is
// this user's own and closed to others, else the folder of the saves when
// that is the user's own. Empty when there is none.
const char* runtimeFolder();
// True for a real folder (not a link) that this user owns and no other
// account may write to (closed: nor read or enter), below folders that no
// other account can change: each above it belongs to this user or to root,
// and is writable by others only when sticky. The user's own group counts
// as the user, except for a closed folder. Saves, locks and sockets go only
// into such a one.
bool isOwnFolder(const std::string& path, bool closed);
// The game's folder in the roaming data folder, where the saves are (made
// when missing, if the data folder is the user's own); empty when there is no
// roaming data folder.
std::string saveFolder();
// The folders the single-instance mutex takes its lock files in: the
// runtime folder above when it is the session's own, and the folder of the
// saves when it is the user's own.
std::vector<std::string> singleInstanceLockFolders();

// Makes sure SDL's video subsystem is up (idempotent); false when no display
// is available (SDL's drivers that show nothing count as none).
bool ensureVideo();
// Why ensureVideo failed.
const char* videoError();

// Where the process's memory goes, in bytes. The layers that hold pixels and
// samples count what they hold as they take and give it back; the heap is
// what the C allocator has handed out (the GL driver's own storage for
// textures and targets included, when it lives in the process).
enum class MemoryKind { Textures, RenderTargets, Sound, Count };
void countMemory(MemoryKind kind, int64_t bytes);
struct MemoryStatistics {
    uint64_t textures = 0;       // texture levels as stored
    uint64_t renderTargets = 0;  // render textures, back buffer and depth-stencil surfaces
    uint64_t sound = 0;          // encoded files kept for streaming and decoded chunks
    uint64_t heap = 0;           // handed out by the C allocator
};
MemoryStatistics memoryStatistics();
// Gives the pages of freed heap memory back to the system. The C allocator
// keeps what a program frees for its next allocations, so a state's
// unloaded pictures and scenes would stay resident after the next state has
// loaded; call it when a large amount has just been freed.
void releaseFreedMemory();
// Gives the whole pages inside [begin, begin + bytes) back to the system; the
// range must be private anonymous memory whose contents nobody needs. The
// pages stay mapped and read as zeros until written again.
void releasePages(void* begin, size_t bytes);

} // namespace KXP
