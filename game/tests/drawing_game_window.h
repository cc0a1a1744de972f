// A game application on a 1024 by 768 window of its own class, for the tests
// that draw a frame and read its pixels back.
#pragma once

#include "game/app/game_application.h"

#include "kx_platform.h"

namespace GameTest {

class DrawingGameWindow {
public:
    // Registers the window class and makes the window; check window() before
    // starting the device.
    DrawingGameWindow(const wchar_t* className, const wchar_t* title) : game(new GameApplication) {
        WNDCLASSEXW windowClass = {};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = windowProc;
        windowClass.lpszClassName = className;
        RegisterClassExW(&windowClass);
        record = game->getWindow();
        record->clientWidth = 1024;
        record->clientHeight = 768;
        record->window =
            CreateWindowExW(0, className, title, WS_CAPTION, 0, 0, 1024, 768, nullptr, nullptr, nullptr, nullptr);
    }
    DrawingGameWindow(const DrawingGameWindow&) = delete;
    DrawingGameWindow& operator=(const DrawingGameWindow&) = delete;

    HWND window() const { return record->window; }

    // The engine goes down before the game, the window last.
    void close() {
        HWND window = record->window;
        game->shutdownEngine();
        delete game;
        game = nullptr;
        DestroyWindow(window);
    }

    GameApplication* game;
    AppWindow* record = nullptr;

private:
    static LRESULT windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
};

} // namespace GameTest
