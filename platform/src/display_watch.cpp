// The X server under SDL: Xlib ends the process on any protocol error and on
// a lost connection, unless the program says otherwise. A window destroyed by
// another program (xdotool windowclose, XDestroyWindow) makes every later
// request on it an error; the game must close as the window's close does,
// with its saves, not vanish. Kept apart from the Win32 names, which Xlib's
// headers would clash with.
#include "session_end.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <sys/socket.h>
#include <unistd.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#endif

namespace {

std::atomic<bool> gDisplayLost{false};
KXP::DisplayLostHandler gOnLost = nullptr;

// The connection SDL's windows are on, and the X windows of ours.
std::atomic<int> gConnection{-1};
// The latest few made, oldest overwritten first.
constexpr unsigned kWatchedWindows = 4;
std::atomic<unsigned long> gWatched[kWatchedWindows];
std::atomic<unsigned> gNextWatched{0};
std::atomic<bool> gCutScheduled{false};

bool isWatched(unsigned long window) {
    for (const std::atomic<unsigned long>& watched : gWatched) {
        if (window != 0 && watched.load() == window) {
            return true;
        }
    }
    return false;
}

#if defined(SDL_VIDEO_DRIVER_X11)

// A failed request is said once for each resource it named, and otherwise
// passed over: the window it concerned is closed by its DestroyNotify.
int onDisplayError(Display*, XErrorEvent* error) {
    static unsigned long lastResource = 0;
    if (error->resourceid != lastResource) {
        lastResource = error->resourceid;
        fprintf(stderr, "X error %d (request %d.%d) on resource 0x%lx passed over\n", int(error->error_code),
                int(error->request_code), int(error->minor_code), error->resourceid);
    }
    if ((error->error_code == BadWindow || error->error_code == BadDrawable) && isWatched(error->resourceid)) {
        KXP::windowGoneFromDisplay();
    }
    return 0;
}

// Xlib ends the process once this returns: the handler closes the game
// first, and nothing after it may ask the display anything.
int onDisplayLost(Display*) {
    static std::atomic<bool> inside{false};
    if (inside.exchange(true)) {
        _exit(0); // the close itself touched the display
    }
    gDisplayLost.store(true);
    fprintf(stderr, "The connection to the X display was lost; the game closes.\n");
    if (gOnLost) {
        gOnLost();
    }
    _exit(0);
}

#endif

bool onX11() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && strcmp(driver, "x11") == 0;
}

} // namespace

namespace KXP {

void watchDisplay(DisplayLostHandler onLost) {
    gOnLost = onLost;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (!onX11()) {
        return;
    }
    // SDL's GL set-up puts its own handler in for a moment and gives ours back.
    XSetErrorHandler(onDisplayError);
    XSetIOErrorHandler(onDisplayLost);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
#endif
}

bool displayLost() { return gDisplayLost.load(); }

unsigned long watchWindow(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
        gConnection.store(ConnectionNumber(info.info.x11.display));
        gWatched[gNextWatched.fetch_add(1) % kWatchedWindows].store(info.info.x11.window);
        return info.info.x11.window;
    }
#else
    (void)window;
#endif
    return 0;
}

void windowGoneFromDisplay() {
    if (gCutScheduled.exchange(true)) {
        return;
    }
    // SDL waits without end for events a window that is gone never gets (its
    // map or unmap): a main thread held there would never reach the close.
    // After a grace far beyond a frame, the connection is cut; the next, or
    // the waiting, request then fails as a lost display does, and that close
    // runs. A game that closed in time has ended by then.
    std::thread([] {
        std::this_thread::sleep_for(std::chrono::seconds(3));
        const int connection = gConnection.load();
        if (connection >= 0) {
            shutdown(connection, SHUT_RDWR);
        }
    }).detach();
}

unsigned long destroyedWindow(const SDL_Event& event) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (event.type == SDL_SYSWMEVENT && event.syswm.msg && event.syswm.msg->subsystem == SDL_SYSWM_X11 &&
        event.syswm.msg->msg.x11.event.type == DestroyNotify) {
        return event.syswm.msg->msg.x11.event.xdestroywindow.window;
    }
#else
    (void)event;
#endif
    return 0;
}

} // namespace KXP
