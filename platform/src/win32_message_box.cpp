// Message boxes on SDL2. SDL draws an X11 box in a child process of its own;
// that child is tied to our life so that no box outlives the game, and a
// SIGTERM, SIGINT or SIGHUP ends it so that the game can close.
#include "kx_platform.h"
#include "session_end.h"
#include "win32.h"

#include <SDL.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

std::atomic<bool> gShowingBox{false};
std::atomic<pid_t> gBoxOwner{0};

// Runs in every child forked while a box is being shown: the box's child
// dies with the thread that waits for it, however the game ends.
void tieChildToParent() {
    if (!gShowingBox.load()) {
        return;
    }
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != gBoxOwner.load()) {
        _exit(1);  // the game ended before the tie was made
    }
    KXP::boxChildForked();
}

// A box not shown: its text goes to standard error.
void tellWithoutBox(LPCSTR text, LPCSTR caption) {
    fprintf(stderr, "[%s] %s\n", caption ? caption : "", text ? text : "");
}

} // namespace

namespace KXP {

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

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type) {
    int automatic = KXP::automaticMessageBoxAnswer();
    if (automatic != 0) {
        tellWithoutBox(text, caption);
        return automatic;
    }
    static std::once_flag registered;
    std::call_once(registered, [] { pthread_atfork(nullptr, nullptr, tieChildToParent); });

    bool withCancel = (type & 0xF) == MB_OKCANCEL;
    // Closing the box is Cancel where there is one, as on Windows; a game
    // asked to end closes every box it would show.
    const int closedAnswer = withCancel ? IDCANCEL : IDOK;
    if (KXP::sessionEndAsked()) {
        tellWithoutBox(text, caption);
        return closedAnswer;
    }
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
    int pressed = -1;
    gBoxOwner = getpid();
    KXP::boxStarting();
    gShowingBox = true;
    const int shown = SDL_ShowMessageBox(&data, &pressed);
    gShowingBox = false;
    KXP::boxEnded();
    if (KXP::sessionEndAsked()) {
        // A signal ended the box, or came while it was up.
        tellWithoutBox(text, caption);
        return closedAnswer;
    }
    if (shown != 0) {
        // No display to ask on: say what happened and carry on as OK would.
        tellWithoutBox(text, caption);
        return IDOK;
    }
    if (pressed != IDOK && pressed != IDCANCEL) {
        return closedAnswer;
    }
    return pressed;
}
