// The process: the single-instance check, the window, the main loop and the
// orderly shut-down around them.
#include "game/app/game_application.h"
#include "system/win32/main_window.h"

#include "file_system.h"

#include "win32.h"

int WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
    if (isAnotherInstanceRunning()) {
        return 1;
    }
    timeBeginPeriod(1);
    pthread_win32_process_attach_np();
    KX::initContentDirectory();

    MainWindowState& state = mainWindowState();
    GameApplication* game = new GameApplication;
    state.application = game;
    // The per-user folder exists from the first start on, before anything is saved.
    char userFolder[KX::FileSystem::kUserDataFolderBufferSize];
    KX::FileSystem::checkInstance()->getUserDataFolder(userFolder);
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
