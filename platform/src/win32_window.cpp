// Windows, the message queue and message boxes on SDL2. SDL events are turned
// into the WM_* messages a Win32 window procedure expects and queued; the
// procedure sees them through DispatchMessageW exactly as on Windows.
#include "kx_files.h"
#include "kx_platform.h"
#include "platform_input.h"
#include "session_end.h"
#include "win32.h"

#include <SDL.h>
#include <png.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

struct Win32Window {
    SDL_Window* sdl = nullptr;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    Win32DeviceContext* dc = nullptr;
    std::wstring className;
    bool fullscreen = false;
    // Where another process asks this window to come forward.
    int wakeSocket = -1;
    std::string wakePath;
    // Set on a stand-in for a window of another process (FindWindowW).
    std::string remoteWakePath;
    // The window on the X display (0 off X11): another program may destroy it.
    unsigned long displayWindow = 0;
    bool destroyedOnDisplay = false;
    // Its WM_DESTROY is running (the player's files being saved).
    bool closing = false;
};

struct Win32DeviceContext {
    HWND window = nullptr;
};

struct Win32Instance {
    int unused = 0;
};

// What LoadIconW hands out: the picture the window shows as its icon.
struct ProgramIcon {
    SDL_Surface* surface = nullptr;
};

namespace {

// The frame Windows would draw around a captioned window; the outer sizes the
// engine computes include it, the SDL window is the client area alone.
constexpr int kFrameSize = 4;
constexpr int kCaptionHeight = 23;

Win32Instance gModule;
Win32DeviceContext gScreenDc;
std::map<std::wstring, WNDCLASSEXW> gClasses;
std::map<uint32_t, HWND> gWindowsBySdlId;

// Posted messages may come from any thread; everything else is main-thread only.
std::mutex gQueueMutex;
std::deque<MSG> gQueue;

std::string toUtf8(LPCWSTR text) {
    std::string out;
    if (!text) {
        return out;
    }
    for (; *text; ++text) {
        uint32_t c = uint32_t(*text);
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x110000) {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

void enqueue(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG msg;
    memset(&msg, 0, sizeof(msg));
    msg.hwnd = window;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = GetTickCount();
    std::lock_guard<std::mutex> lock(gQueueMutex);
    gQueue.push_back(msg);
}

HWND windowForEvent(uint32_t sdlWindowId) {
    auto it = gWindowsBySdlId.find(sdlWindowId);
    if (it != gWindowsBySdlId.end()) {
        return it->second;
    }
    // Events without a window (SDL_QUIT) go to the first window.
    return gWindowsBySdlId.empty() ? nullptr : gWindowsBySdlId.begin()->second;
}

void translateWindowEvent(const SDL_WindowEvent& event) {
    // A window event names its window: one that is not ours (gone since,
    // or SDL's own) is not passed on, or its close would end the game.
    auto it = gWindowsBySdlId.find(event.windowID);
    if (it == gWindowsBySdlId.end()) {
        return;
    }
    HWND window = it->second;
    switch (event.event) {
    case SDL_WINDOWEVENT_MINIMIZED:
        enqueue(window, WM_SIZE, SIZE_MINIMIZED, 0);
        break;
    case SDL_WINDOWEVENT_MAXIMIZED: {
        int w = 0;
        int h = 0;
        SDL_GetWindowSize(window->sdl, &w, &h);
        enqueue(window, WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(w, h));
        break;
    }
    case SDL_WINDOWEVENT_CLOSE:
        enqueue(window, WM_CLOSE, 0, 0);
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        enqueue(window, WM_ACTIVATEAPP, TRUE, 0);
        enqueue(window, WM_NCACTIVATE, TRUE, 0);
        enqueue(window, WM_ACTIVATE, 1, 0);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        KXP::releaseAllInput();
        enqueue(window, WM_ACTIVATE, 0, 0);
        enqueue(window, WM_NCACTIVATE, FALSE, 0);
        enqueue(window, WM_ACTIVATEAPP, FALSE, 0);
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        enqueue(window, WM_PAINT, 0, 0);
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        enqueue(window, WM_SIZE, 0, MAKELPARAM(event.data1, event.data2));
        break;
    default:
        break;
    }
}

// Key data of a key message: repeat count 1, the scancode, the context bit
// (Alt held) and the transition bits of a release.
LPARAM keyData(const SDL_KeyboardEvent& key) {
    DWORD data = 1 | (DWORD(key.keysym.scancode & 0xFF) << 16);
    if (key.keysym.mod & KMOD_ALT) {
        data |= 1u << 29;
    }
    if (key.type == SDL_KEYUP) {
        data |= (1u << 30) | (1u << 31);
    }
    return LPARAM(data);
}

void translateKeyEvent(const SDL_KeyboardEvent& key) {
    HWND window = windowForEvent(key.windowID);
    int virtualKey = KXP::virtualKeyFromScancode(key.keysym.scancode);
    if (!window || virtualKey == 0) {
        return;
    }
    // Keys pressed with Alt, and Alt itself, are system keys.
    bool system = (key.keysym.mod & KMOD_ALT) != 0 || virtualKey == VK_LMENU || virtualKey == VK_RMENU;
    UINT message = key.type == SDL_KEYDOWN ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    enqueue(window, message, WPARAM(virtualKey), keyData(key));
}

// Another process asked a window of ours to come forward.
void pollWakeRequests() {
    for (auto& entry : gWindowsBySdlId) {
        HWND window = entry.second;
        if (window->wakeSocket < 0) {
            continue;
        }
        char buffer[16];
        while (recv(window->wakeSocket, buffer, sizeof(buffer), MSG_DONTWAIT) > 0) {
            SDL_RestoreWindow(window->sdl);
            SDL_RaiseWindow(window->sdl);
        }
    }
}

// A window another program destroyed on the display closes as by its close
// box: the procedure saves, and no longer draws into it.
void closeDestroyedWindow(unsigned long displayWindow) {
    for (auto& entry : gWindowsBySdlId) {
        if (displayWindow != 0 && entry.second->displayWindow == displayWindow) {
            entry.second->destroyedOnDisplay = true;
            enqueue(entry.second, WM_CLOSE, 0, 0);
            KXP::windowGoneFromDisplay();
        }
    }
}

// Drains SDL's event queue into ours.
void pumpSdlEvents() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        return;
    }
    // A signal asked the game to end (a logout, `kill`, Ctrl+C): the close
    // says so, for the log. Before there is a window it waits for one.
    if (!gWindowsBySdlId.empty() && KXP::takeSessionEndRequest()) {
        enqueue(gWindowsBySdlId.begin()->second, WM_CLOSE, 0, KXP::kCloseAskedBySystem);
    }
    pollWakeRequests();
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        KXP::recordInputEvent(event);
        switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            translateKeyEvent(event.key);
            break;
        case SDL_MOUSEMOTION:
            // Lets the window choose its cursor over the client area.
            if (HWND window = windowForEvent(event.motion.windowID)) {
                enqueue(window, WM_SETCURSOR, WPARAM(window), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
            }
            break;
        case SDL_QUIT:
            // Without a window event before it, the system asked (the
            // session ending): the close says so, for the log.
            if (HWND window = windowForEvent(0)) {
                enqueue(window, WM_CLOSE, 0, KXP::kCloseAskedBySystem);
            }
            break;
        case SDL_WINDOWEVENT:
            translateWindowEvent(event.window);
            break;
        case SDL_SYSWMEVENT:
            closeDestroyedWindow(KXP::destroyedWindow(event));
            break;
        default:
            break;
        }
    }
}

// The X server is gone: every window closes as by its close box (their
// procedures save), then the process ends with the code the close gave.
// Nothing here may ask the display anything.
void closeOnLostDisplay() {
    std::vector<HWND> windows;
    for (auto& entry : gWindowsBySdlId) {
        windows.push_back(entry.second);
    }
    for (HWND window : windows) {
        if (!window->closing) {
            SendMessageW(window, WM_CLOSE, 0, 0);
        }
    }
    int code = 0;
    {
        std::lock_guard<std::mutex> lock(gQueueMutex);
        for (const MSG& msg : gQueue) {
            if (msg.message == WM_QUIT) {
                code = int(msg.wParam);
                break;
            }
        }
    }
    fflush(stdout);
    fflush(stderr);
    exit(code & 0xFF);
}

} // namespace

namespace KXP {

bool ensureVideo() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        return true;
    }
    installSessionEndHandlers();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return false;
    }
    // Without a display SDL falls back to drivers that draw nowhere; a game
    // nobody can see must not start (unless one was asked for by name).
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* wanted = getenv("SDL_VIDEODRIVER");
    const bool invisible = driver && (strcmp(driver, "offscreen") == 0 || strcmp(driver, "dummy") == 0 ||
                                      strcmp(driver, "evdev") == 0);
    if (invisible && !(wanted && strcmp(wanted, driver) == 0)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_SetError("no display to show a window on (DISPLAY and WAYLAND_DISPLAY name none that can be opened)");
        return false;
    }
    watchDisplay(closeOnLostDisplay);
    return true;
}

const char* videoError() { return SDL_GetError(); }

SDL_Window* sdlWindow(HWND window) { return window ? window->sdl : nullptr; }

HWND windowFromSdl(SDL_Window* window) {
    return window ? windowForEvent(SDL_GetWindowID(window)) : nullptr;
}

} // namespace KXP

WORD RegisterClassExW(const WNDCLASSEXW* windowClass) {
    if (!windowClass || !windowClass->lpszClassName) {
        return 0;
    }
    gClasses[windowClass->lpszClassName] = *windowClass;
    return WORD(gClasses.size());
}

namespace {

// The sockets of the windows still open when the process ends normally.
void removeWakeSockets() {
    for (auto& entry : gWindowsBySdlId) {
        HWND window = entry.second;
        if (window->wakeSocket >= 0) {
            close(window->wakeSocket);
            unlink(window->wakePath.c_str());
            window->wakeSocket = -1;
        }
    }
}

} // namespace

HWND CreateWindowExW(DWORD, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND, void*, HINSTANCE, void*) {
    auto cls = gClasses.find(className ? className : L"");
    if (cls == gClasses.end() || !KXP::ensureVideo()) {
        return nullptr;
    }
    RECT frame = {0, 0, 0, 0};
    AdjustWindowRect(&frame, style, FALSE);
    int clientWidth = width - (frame.right - frame.left);
    int clientHeight = height - (frame.bottom - frame.top);
    int sdlX = x == CW_USEDEFAULT ? int(SDL_WINDOWPOS_CENTERED) : x - frame.left;
    int sdlY = y == CW_USEDEFAULT ? int(SDL_WINDOWPOS_CENTERED) : y - frame.top;
    Uint32 flags = SDL_WINDOW_OPENGL;
    if (!(style & WS_VISIBLE)) {
        flags |= SDL_WINDOW_HIDDEN;
    }
    if (!(style & WS_CAPTION)) {
        flags |= SDL_WINDOW_BORDERLESS;
    }
    SDL_Window* sdl = SDL_CreateWindow(toUtf8(windowName).c_str(), sdlX, sdlY, clientWidth > 0 ? clientWidth : 1,
                                       clientHeight > 0 ? clientHeight : 1, flags);
    if (!sdl) {
        return nullptr;
    }
    HWND window = new Win32Window;
    window->sdl = sdl;
    window->proc = cls->second.lpfnWndProc;
    window->style = style;
    window->className = cls->first;
    window->displayWindow = KXP::watchWindow(sdl);
    gWindowsBySdlId[SDL_GetWindowID(sdl)] = window;
    if (const auto* icon = static_cast<const ProgramIcon*>(cls->second.hIcon)) {
        SDL_SetWindowIcon(sdl, icon->surface);
    }

    // A second start of the program finds us by class through this socket.
    const std::string folder = KXP::runtimeFolder();
    std::string path = folder + "/" + toUtf8(window->className.c_str()) + ".window";
    int fd = folder.empty() ? -1 : socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address;
    memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    if (fd >= 0 && path.size() < sizeof(address.sun_path)) {
        memcpy(address.sun_path, path.c_str(), path.size());
        unlink(path.c_str());
        // The socket file takes this mode at its bind, whatever the umask:
        // no other user may raise the window through it.
        fchmod(fd, KXP::kOwnerOnlyFileMode);
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
            window->wakeSocket = fd;
            window->wakePath = path;
            fd = -1;
            // A game that ends by its quit flag never destroys its window:
            // its socket must not outlive it.
            static const bool removedAtExit = (atexit(removeWakeSockets), true);
            (void)removedAtExit;
        }
    }
    if (fd >= 0) {
        close(fd);
    }

    SendMessageW(window, WM_CREATE, 0, 0);
    return window;
}

BOOL DestroyWindow(HWND window) {
    if (!window || !window->sdl) {
        return FALSE;
    }
    // As on Windows, the procedure hears WM_DESTROY while the window still exists.
    window->closing = true;
    SendMessageW(window, WM_DESTROY, 0, 0);
    gWindowsBySdlId.erase(SDL_GetWindowID(window->sdl));
    {
        std::lock_guard<std::mutex> lock(gQueueMutex);
        for (MSG& msg : gQueue) {
            if (msg.hwnd == window && msg.message != WM_QUIT) {
                msg.message = WM_NULL;
            }
        }
    }
    if (window->wakeSocket >= 0) {
        close(window->wakeSocket);
        unlink(window->wakePath.c_str());
    }
    // A window no longer on the display is left to SDL as it is: SDL would
    // hide it first and wait for the server to say it is unmapped, which a
    // window already gone never is. With the display gone, SDL could only
    // fail on it.
    if (!window->destroyedOnDisplay && !KXP::displayLost()) {
        SDL_DestroyWindow(window->sdl);
    }
    KXP::forgetAllInput();
    delete window->dc;
    delete window;
    return TRUE;
}

namespace {

// Whether the other process's window was sent the request.
bool sendWake(HWND window) {
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    sockaddr_un address;
    memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    bool sent = false;
    if (window->remoteWakePath.size() < sizeof(address.sun_path)) {
        memcpy(address.sun_path, window->remoteWakePath.c_str(), window->remoteWakePath.size());
        sent = sendto(fd, "raise", 5, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 5;
    }
    close(fd);
    return sent;
}

} // namespace

BOOL ShowWindow(HWND window, int command) {
    if (!window) {
        return FALSE;
    }
    if (!window->remoteWakePath.empty()) {
        return sendWake(window) ? TRUE : FALSE;
    }
    if (!window->sdl) {
        return FALSE;
    }
    if (command == SW_MINIMIZE) {
        SDL_MinimizeWindow(window->sdl);
        return TRUE;
    }
    bool wasVisible = (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_SHOWN) != 0;
    if (command == SW_HIDE) {
        SDL_HideWindow(window->sdl);
    } else if (command == SW_RESTORE) {
        SDL_RestoreWindow(window->sdl);
    } else {
        SDL_ShowWindow(window->sdl);
    }
    return wasVisible ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND window) {
    if (!window) {
        return FALSE;
    }
    SendMessageW(window, WM_PAINT, 0, 0);
    return TRUE;
}

BOOL SetWindowTextW(HWND window, LPCWSTR text) {
    if (!window) {
        return FALSE;
    }
    SDL_SetWindowTitle(window->sdl, toUtf8(text).c_str());
    return TRUE;
}

BOOL PeekMessageW(MSG* msg, HWND window, UINT, UINT, UINT removeMessage) {
    pumpSdlEvents();
    std::lock_guard<std::mutex> lock(gQueueMutex);
    for (auto it = gQueue.begin(); it != gQueue.end(); ++it) {
        if (it->message == WM_NULL && it->hwnd != nullptr) {
            continue;  // a message for a window destroyed since it was queued
        }
        if (window && it->hwnd != window) {
            continue;
        }
        *msg = *it;
        if (removeMessage & PM_REMOVE) {
            gQueue.erase(it);
        }
        return TRUE;
    }
    // Drop stale entries so the queue cannot grow without bound.
    while (!gQueue.empty() && gQueue.front().message == WM_NULL && gQueue.front().hwnd) {
        gQueue.pop_front();
    }
    return FALSE;
}

// Character messages are produced from SDL's text input when that is translated.
BOOL TranslateMessage(const MSG* msg) { return msg ? TRUE : FALSE; }

LRESULT DispatchMessageW(const MSG* msg) {
    if (!msg || !msg->hwnd || msg->message == WM_QUIT) {
        return 0;
    }
    return SendMessageW(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!window) {
        return 0;
    }
    if (window->proc) {
        return window->proc(window, message, wParam, lParam);
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    enqueue(window, message, wParam, lParam);
    return TRUE;
}

void PostQuitMessage(int exitCode) { enqueue(nullptr, WM_QUIT, WPARAM(exitCode), 0); }

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!window || !window->sdl) {
        return 0;
    }
    switch (message) {
    case WM_CLOSE:
        DestroyWindow(window);
        break;
    case WM_SYSKEYDOWN:
        // Alt+Enter reaches the window as the keyboard's system-menu command.
        if (wParam == VK_RETURN && (DWORD(lParam) & (1u << 29))) {
            SendMessageW(window, WM_SYSCOMMAND, SC_KEYMENU, VK_RETURN);
        }
        break;
    case WM_SYSCOMMAND:
        switch (wParam & 0xFFF0) {
        case SC_MINIMIZE:
            SDL_MinimizeWindow(window->sdl);
            break;
        case SC_MAXIMIZE:
            SDL_MaximizeWindow(window->sdl);
            break;
        case SC_RESTORE:
            SDL_RestoreWindow(window->sdl);
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
    return 0;
}

HMODULE GetModuleHandleW(LPCWSTR) { return &gModule; }

HDC GetDC(HWND window) {
    if (!window) {
        gScreenDc.window = nullptr;
        return &gScreenDc;
    }
    if (!window->dc) {
        window->dc = new Win32DeviceContext;
        window->dc->window = window;
    }
    return window->dc;
}

namespace {

SDL_Rect displayBounds() {
    SDL_Rect bounds = {0, 0, 0, 0};
    if (KXP::ensureVideo()) {
        SDL_DisplayMode mode;
        if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
            bounds.w = mode.w;
            bounds.h = mode.h;
        }
    }
    return bounds;
}

// The tracking limits the window procedure sets; a zero maximum means none.
void applyTrackingLimits(HWND window, int& width, int& height) {
    MINMAXINFO info;
    memset(&info, 0, sizeof(info));
    SendMessageW(window, WM_GETMINMAXINFO, 0, LPARAM(&info));
    if (info.ptMaxTrackSize.x > 0 && width > info.ptMaxTrackSize.x) {
        width = info.ptMaxTrackSize.x;
    }
    if (info.ptMaxTrackSize.y > 0 && height > info.ptMaxTrackSize.y) {
        height = info.ptMaxTrackSize.y;
    }
    if (width < info.ptMinTrackSize.x) {
        width = info.ptMinTrackSize.x;
    }
    if (height < info.ptMinTrackSize.y) {
        height = info.ptMinTrackSize.y;
    }
    // The user cannot drag the client area below the minimum either.
    RECT frame = {0, 0, 0, 0};
    AdjustWindowRect(&frame, window->style, FALSE);
    int minClientW = info.ptMinTrackSize.x - (frame.right - frame.left);
    int minClientH = info.ptMinTrackSize.y - (frame.bottom - frame.top);
    SDL_SetWindowMinimumSize(window->sdl, minClientW > 1 ? minClientW : 1, minClientH > 1 ? minClientH : 1);
}

BOOL placeWindow(HWND window, HWND insertAfter, int x, int y, int width, int height, bool move, bool size) {
    if (!window || !window->sdl) {
        return FALSE;
    }
    RECT frame = {0, 0, 0, 0};
    AdjustWindowRect(&frame, window->style, FALSE);
    bool wantFullscreen = !(window->style & WS_CAPTION) && insertAfter == HWND_TOPMOST;
    if (wantFullscreen != window->fullscreen && (insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST)) {
        SDL_SetWindowFullscreen(window->sdl, wantFullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        window->fullscreen = wantFullscreen;
        if (!wantFullscreen) {
            // The caption the style asked for while the window still covered
            // the screen: SDL leaves a full-screen window's border alone, so
            // it is given now, or the window would stay without a title bar.
            SDL_SetWindowBordered(window->sdl, (window->style & WS_CAPTION) ? SDL_TRUE : SDL_FALSE);
        }
    }
    if (window->fullscreen) {
        return TRUE;
    }
    if (size) {
        applyTrackingLimits(window, width, height);
        int clientW = width - (frame.right - frame.left);
        int clientH = height - (frame.bottom - frame.top);
        SDL_SetWindowSize(window->sdl, clientW > 1 ? clientW : 1, clientH > 1 ? clientH : 1);
    }
    if (move) {
        SDL_SetWindowPosition(window->sdl, x - frame.left, y - frame.top);
    }
    return TRUE;
}

} // namespace

int GetDeviceCaps(HDC, int index) {
    SDL_Rect bounds = displayBounds();
    switch (index) {
    case HORZRES:
        return bounds.w;
    case VERTRES:
        return bounds.h;
    default:
        return 0;
    }
}

HWND FindWindowW(LPCWSTR className, LPCWSTR) {
    std::wstring wanted = className ? className : L"";
    for (auto& entry : gWindowsBySdlId) {
        if (entry.second->className == wanted) {
            return entry.second;
        }
    }
    // A window of another process of ours: reachable only through its socket.
    const std::string folder = KXP::runtimeFolder();
    std::string path = folder + "/" + toUtf8(wanted.c_str()) + ".window";
    struct stat info;
    if (folder.empty() || stat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) {
        return nullptr;
    }
    static std::map<std::string, Win32Window> remoteWindows;
    Win32Window& remote = remoteWindows[path];
    remote.className = wanted;
    remote.remoteWakePath = path;
    return &remote;
}

BOOL IsIconic(HWND window) {
    if (!window || !window->sdl) {
        return FALSE;
    }
    return (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_MINIMIZED) ? TRUE : FALSE;
}

BOOL SetForegroundWindow(HWND window) {
    if (!window) {
        return FALSE;
    }
    if (!window->remoteWakePath.empty()) {
        return sendWake(window) ? TRUE : FALSE;
    }
    if (!window->sdl) {
        return FALSE;
    }
    SDL_RaiseWindow(window->sdl);
    return TRUE;
}

LONG SetWindowLongW(HWND window, int index, LONG value) {
    if (!window || !window->sdl || index != GWL_STYLE) {
        return 0;
    }
    LONG previous = LONG(window->style);
    window->style = DWORD(value);
    // A full-screen window takes its border when it leaves full screen
    // (placeWindow); SDL would drop the change now.
    if (!window->fullscreen) {
        SDL_SetWindowBordered(window->sdl, (window->style & WS_CAPTION) ? SDL_TRUE : SDL_FALSE);
    }
    return previous;
}

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
    BOOL placed = placeWindow(window, insertAfter, x, y, width, height, !(flags & SWP_NOMOVE), !(flags & SWP_NOSIZE));
    if (placed && (flags & SWP_SHOWWINDOW)) {
        SDL_ShowWindow(window->sdl);
    }
    return placed;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL) {
    return placeWindow(window, nullptr, x, y, width, height, true, true);
}

BOOL GetWindowRect(HWND window, RECT* rect) {
    if (!window || !window->sdl || !rect) {
        return FALSE;
    }
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    SDL_GetWindowPosition(window->sdl, &x, &y);
    SDL_GetWindowSize(window->sdl, &w, &h);
    RECT outer = {x, y, x + w, y + h};
    if (!window->fullscreen) {
        AdjustWindowRect(&outer, window->style, FALSE);
    }
    *rect = outer;
    return TRUE;
}

BOOL GetClientRect(HWND window, RECT* rect) {
    if (!window || !window->sdl || !rect) {
        return FALSE;
    }
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window->sdl, &w, &h);
    *rect = RECT{0, 0, w, h};
    return TRUE;
}

BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL) {
    if (!rect) {
        return FALSE;
    }
    if (style & WS_CAPTION) {
        rect->left -= kFrameSize;
        rect->right += kFrameSize;
        rect->top -= kFrameSize + kCaptionHeight;
        rect->bottom += kFrameSize;
    }
    return TRUE;
}

int GetSystemMetrics(int index) {
    switch (index) {
    case SM_CXSCREEN:
        return displayBounds().w;
    case SM_CYSCREEN:
        return displayBounds().h;
    case SM_CXFRAME:
    case SM_CYFRAME:
        return kFrameSize;
    case SM_CYCAPTION:
        return kCaptionHeight;
    case SM_SWAPBUTTON:
        return KXP::mouseButtonsSwapped() ? 1 : 0;
    default:
        return 0;
    }
}

BOOL SystemParametersInfoW(UINT action, UINT, void* data, UINT) {
    if (action != SPI_GETWORKAREA || !data || !KXP::ensureVideo()) {
        return FALSE;
    }
    SDL_Rect usable = {0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) {
        usable = displayBounds();
    }
    RECT* area = static_cast<RECT*>(data);
    *area = RECT{usable.x, usable.y, usable.x + usable.w, usable.y + usable.h};
    return TRUE;
}

EXECUTION_STATE SetThreadExecutionState(EXECUTION_STATE flags) {
    static EXECUTION_STATE current = ES_CONTINUOUS;
    EXECUTION_STATE previous = current;
    if (flags & ES_CONTINUOUS) {
        current = flags;
    }
    // Keeping the display on is the only part the desktop honours: no screen saver.
    if (KXP::ensureVideo()) {
        if (flags & ES_DISPLAY_REQUIRED) {
            SDL_DisableScreenSaver();
        } else if (flags & ES_CONTINUOUS) {
            SDL_EnableScreenSaver();
        }
    }
    return previous;
}

HCURSOR LoadCursorW(HINSTANCE, LPCWSTR) {
    static Win32Cursor* arrow = reinterpret_cast<Win32Cursor*>(&gModule);
    return arrow;
}

HCURSOR SetCursor(HCURSOR cursor) {
    static HCURSOR current = nullptr;
    HCURSOR previous = current;
    current = cursor;
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        SDL_ShowCursor(cursor ? SDL_ENABLE : SDL_DISABLE);
    }
    return previous;
}

// ---- The program's icon: the desktop icon installed with it ----

namespace {

SDL_Surface* readIconPicture(const std::string& path) {
    png_image image;
    memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        return nullptr;
    }
    image.format = PNG_FORMAT_RGBA;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, int(image.width), int(image.height), 32,
                                                          SDL_PIXELFORMAT_RGBA32);
    if (!surface || !png_image_finish_read(&image, nullptr, surface->pixels, surface->pitch, nullptr)) {
        png_image_free(&image);
        if (surface) {
            SDL_FreeSurface(surface);
        }
        return nullptr;
    }
    return surface;
}

// Where the icon theme folders of the program's desktop icon are: beside the
// program in a build, under the share folder of an installed program
// (<prefix>/lib/glintmoor/glintmoor beside <prefix>/share/icons), then the
// desktop's data folders.
std::vector<std::string> iconThemeFolders(const std::string& programFolder) {
    std::vector<std::string> folders = {programFolder + "/icons", programFolder + "/../../share/icons"};
    const char* home = getenv("XDG_DATA_HOME");
    const char* user = getenv("HOME");
    if (home && home[0] == '/') {
        folders.push_back(std::string(home) + "/icons");
    } else if (user && user[0] == '/') {
        folders.push_back(std::string(user) + "/.local/share/icons");
    }
    const char* dirs = getenv("XDG_DATA_DIRS");
    std::string list = dirs && dirs[0] ? dirs : "/usr/local/share:/usr/share";
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(':', start);
        if (end == std::string::npos) {
            end = list.size();
        }
        if (end > start && list[start] == '/') {
            folders.push_back(list.substr(start, end - start) + "/icons");
        }
        start = end + 1;
    }
    return folders;
}

} // namespace

// A program's icon resource is its desktop icon: the icon theme's picture
// named as the program, which its desktop entry names too. Null when none is
// installed; the window then shows the desktop's default.
HICON LoadIconW(HINSTANCE, LPCWSTR) {
    static ProgramIcon icon;
    static bool looked = false;
    if (looked) {
        return icon.surface ? &icon : nullptr;
    }
    looked = true;
    char buffer[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0) {
        return nullptr;
    }
    buffer[length] = '\0';
    const std::string program = buffer;
    const size_t slash = program.rfind('/');
    const std::string folder = program.substr(0, slash);
    const std::string name = program.substr(slash + 1);
    // The window manager scales one picture for its title bar and task list;
    // the middle sizes scale best.
    for (const std::string& theme : iconThemeFolders(folder)) {
        for (int size : {64, 48, 128, 32, 256}) {
            const std::string path = theme + "/hicolor/" + std::to_string(size) + "x" + std::to_string(size) +
                                     "/apps/" + name + ".png";
            if (access(path.c_str(), R_OK) == 0 && (icon.surface = readIconPicture(path)) != nullptr) {
                return &icon;
            }
        }
    }
    return nullptr;
}

void* GetStockObject(int) { return nullptr; }

BOOL pthread_win32_process_attach_np() { return TRUE; }

BOOL pthread_win32_process_detach_np() { return TRUE; }
