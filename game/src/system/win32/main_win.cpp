// The process: the single-instance check, the window, the main loop and the
// orderly shut-down around them.
#include "game/app/game_application.h"
#include "system/win32/main_window.h"

#include "file_system.h"

#include "kx_platform.h"
#include "win32.h"

#include <cstdio>

int WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
    // A game nobody can see must neither run nor hold the single-instance
    // lock against a later start on a real display.
    if (!KXP::ensureVideo()) {
        std::fprintf(stderr, "Glintmoor cannot start: %s\n", KXP::videoError());
        return 255;
    }
    if (isAnotherInstanceRunning()) {
        std::fprintf(stderr, mainWindowState().otherWindowRaised
                                 ? "Glintmoor is already running; its window has been brought to the front.\n"
                                 : "Glintmoor is already running; its window could not be reached to bring it to "
                                   "the front.\n");
        return 1;
    }
    timeBeginPeriod(1);
    pthread_win32_process_attach_np();
    KX::initContentDirectory();

    MainWindowState& state = mainWindowState();
    GameApplication* game = new GameApplication;
    state.application = game;
    if (commandLine) {
        game->setCommandLine(commandLine);
    }

    game->setInitialised(false);
    createMainWindow();
    game->startDevice();
    game->init();
    game->setInitialised(true);

    runMainLoop();

    game->shutdownEngine();
    delete game;
    state.application = nullptr;

    pthread_win32_process_detach_np();
    timeEndPeriod(1);
    return 0;
}
