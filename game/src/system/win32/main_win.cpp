// The process: one window, the message loop and the engine frames.
#include "game/shell/game_application.h"

#include "config_manager.h"
#include "file_system.h"

#include "win32.h"

namespace {

Application* gApplication = nullptr;

LRESULT mainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_DESTROY:
        PostQuitMessage(0);
        break;
    case WM_ACTIVATEAPP:
        if (gApplication) {
            if (LOWORD(wParam) != 0) {
                gApplication->resume();
            } else {
                gApplication->suspend();
            }
        }
        return 0;
    case WM_PAINT:
        if (gApplication) {
            gApplication->draw();
        }
        break;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void createMainWindow() {
    AppWindow* record = gApplication->getWindow();
    record->instance = GetModuleHandleW(nullptr);

    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = mainWindowProc;
    windowClass.hInstance = record->instance;
    windowClass.lpszClassName = L"Glintmoor";
    RegisterClassExW(&windowClass);

    // The client area is the configured virtual resolution.
    const KX::ConfigManager::Platform* platform = KX::ConfigManager::checkInstance()->mCurrentPlatform;
    record->clientWidth = platform->width;
    record->clientHeight = platform->height;
    record->window = CreateWindowExW(0, L"Glintmoor", gApplication->getTitle().c_str(), record->windowedStyle,
                                     CW_USEDEFAULT, CW_USEDEFAULT, record->clientWidth, record->clientHeight,
                                     nullptr, nullptr, record->instance, nullptr);
    record->deviceContext = GetDC(record->window);
}

void runMainLoop() {
    MSG msg = {};
    while (!gApplication->shouldQuit()) {
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        } else {
            gApplication->idle();
            gApplication->draw();
        }
        if (!gApplication->isActive()) {
            Sleep(100);
        }
        if (msg.message == WM_QUIT) {
            break;
        }
    }
    gApplication->setInitialised(false);
}

} // namespace

int WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
    KX::initContentDirectory();
    GameApplication* game = new GameApplication;
    gApplication = game;
    // The per-user folder exists from the first start on, before anything is saved.
    char userFolder[KX::FileSystem::kUserDataFolderBufferSize];
    KX::FileSystem::checkInstance()->getUserDataFolder(userFolder);
    if (commandLine) {
        game->setCommandLine(commandLine);
    }

    gApplication->setInitialised(false);
    createMainWindow();
    gApplication->startDevice();
    gApplication->init();
    gApplication->setInitialised(true);

    runMainLoop();

    gApplication->shutdownEngine();
    delete gApplication;
    gApplication = nullptr;
    return 0;
}
