// Windows, the message queue and message boxes on SDL2. SDL events are turned
// into the WM_* messages a Win32 window procedure expects and queued; the
// procedure sees them through DispatchMessageW exactly as on Windows.
#include "kx_platform.h"
#include "win32.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>

struct Win32Window {
    SDL_Window* sdl = nullptr;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    Win32DeviceContext* dc = nullptr;
};

struct Win32DeviceContext {
    HWND window = nullptr;
};

struct Win32Instance {
    int unused = 0;
};

namespace {

Win32Instance gModule;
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
    HWND window = windowForEvent(event.windowID);
    if (!window) {
        return;
    }
    switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
        enqueue(window, WM_CLOSE, 0, 0);
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        enqueue(window, WM_ACTIVATEAPP, TRUE, 0);
        enqueue(window, WM_NCACTIVATE, TRUE, 0);
        enqueue(window, WM_ACTIVATE, 1, 0);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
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

// Drains SDL's event queue into ours.
void pumpSdlEvents() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        return;
    }
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_QUIT:
            if (HWND window = windowForEvent(0)) {
                enqueue(window, WM_CLOSE, 0, 0);
            }
            break;
        case SDL_WINDOWEVENT:
            translateWindowEvent(event.window);
            break;
        default:
            break;
        }
    }
}

} // namespace

namespace KXP {

bool ensureVideo() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        return true;
    }
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

SDL_Window* sdlWindow(HWND window) { return window ? window->sdl : nullptr; }

HWND windowFromSdl(SDL_Window* window) {
    return window ? windowForEvent(SDL_GetWindowID(window)) : nullptr;
}

int automaticMessageBoxAnswer() {
    const char* answer = getenv("GLINTMOOR_FATAL");
    if (!answer) {
        return 0;
    }
    if (strcmp(answer, "cancel") == 0) {
        return IDCANCEL;
    }
    return IDOK;
}

} // namespace KXP

WORD RegisterClassExW(const WNDCLASSEXW* windowClass) {
    if (!windowClass || !windowClass->lpszClassName) {
        return 0;
    }
    gClasses[windowClass->lpszClassName] = *windowClass;
    return WORD(gClasses.size());
}

HWND CreateWindowExW(DWORD, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND, void*, HINSTANCE, void*) {
    auto cls = gClasses.find(className ? className : L"");
    if (cls == gClasses.end() || !KXP::ensureVideo()) {
        return nullptr;
    }
    int sdlX = x == CW_USEDEFAULT ? int(SDL_WINDOWPOS_CENTERED) : x;
    int sdlY = y == CW_USEDEFAULT ? int(SDL_WINDOWPOS_CENTERED) : y;
    Uint32 flags = SDL_WINDOW_OPENGL;
    if (!(style & WS_VISIBLE)) {
        flags |= SDL_WINDOW_HIDDEN;
    }
    SDL_Window* sdl = SDL_CreateWindow(toUtf8(windowName).c_str(), sdlX, sdlY, width > 0 ? width : 1,
                                       height > 0 ? height : 1, flags);
    if (!sdl) {
        return nullptr;
    }
    HWND window = new Win32Window;
    window->sdl = sdl;
    window->proc = cls->second.lpfnWndProc;
    window->style = style;
    gWindowsBySdlId[SDL_GetWindowID(sdl)] = window;
    SendMessageW(window, WM_CREATE, 0, 0);
    return window;
}

BOOL DestroyWindow(HWND window) {
    if (!window) {
        return FALSE;
    }
    // As on Windows, the procedure hears WM_DESTROY while the window still exists.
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
    SDL_DestroyWindow(window->sdl);
    delete window->dc;
    delete window;
    return TRUE;
}

BOOL ShowWindow(HWND window, int command) {
    if (!window) {
        return FALSE;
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

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM, LPARAM) {
    if (message == WM_CLOSE) {
        DestroyWindow(window);
    }
    return 0;
}

HMODULE GetModuleHandleW(LPCWSTR) { return &gModule; }

HDC GetDC(HWND window) {
    if (!window) {
        return nullptr;
    }
    if (!window->dc) {
        window->dc = new Win32DeviceContext;
        window->dc->window = window;
    }
    return window->dc;
}

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type) {
    int automatic = KXP::automaticMessageBoxAnswer();
    if (automatic != 0) {
        fprintf(stderr, "[%s] %s\n", caption ? caption : "", text ? text : "");
        return automatic;
    }
    bool withCancel = (type & 0xF) == MB_OKCANCEL;
    SDL_MessageBoxButtonData buttons[2];
    buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDOK, "OK"};
    buttons[1] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDCANCEL, "Cancel"};
    SDL_MessageBoxData data;
    memset(&data, 0, sizeof(data));
    data.flags = (type & MB_ICONHAND) ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
    data.title = caption ? caption : "";
    data.message = text ? text : "";
    data.numbuttons = withCancel ? 2 : 1;
    data.buttons = buttons;
    int pressed = 0;
    if (SDL_ShowMessageBox(&data, &pressed) != 0 || pressed <= 0) {
        // No display to ask on: say what happened and carry on as OK would.
        fprintf(stderr, "[%s] %s\n", data.title, data.message);
        return IDOK;
    }
    return pressed;
}
