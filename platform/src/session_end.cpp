// SIGTERM, SIGINT and SIGHUP ask the game to close, as the window's close
// does; a message box being shown is ended so that the close is not held up
// by it.
#include "session_end.h"

#include <SDL.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <new>

#include <sys/mman.h>
#include <unistd.h>

namespace {

std::atomic<bool> gEndAsked{false};
std::atomic<bool> gEndPending{false};

// Shared with the box's child, which writes its process id here right after
// its fork: the signal handler reads it to end the box, and the child reads
// whether a signal came before it could be seen.
struct BoxChild {
    std::atomic<pid_t> pid;
    std::atomic<bool> ending;
};
static_assert(std::atomic<pid_t>::is_always_lock_free, "the process id is shared with a signal handler");
BoxChild* gBoxChild = nullptr;

void onEndSignal(int) {
    const int savedErrno = errno;
    gEndAsked.store(true);
    gEndPending.store(true);
    if (gBoxChild) {
        gBoxChild->ending.store(true);
        const pid_t child = gBoxChild->pid.load();
        if (child > 0) {
            kill(child, SIGKILL);
        }
    }
    errno = savedErrno;
}

} // namespace

namespace KXP {

void installSessionEndHandlers() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        void* page = mmap(nullptr, sizeof(BoxChild), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (page != MAP_FAILED) {
            gBoxChild = new (page) BoxChild();
            gBoxChild->pid.store(0);
            gBoxChild->ending.store(false);
        }
        // SDL's own handlers would only queue SDL_QUIT, which nothing reads
        // while a box is shown.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        struct sigaction action;
        memset(&action, 0, sizeof(action));
        action.sa_handler = onEndSignal;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        sigaction(SIGTERM, &action, nullptr);
        sigaction(SIGINT, &action, nullptr);
        // SIGHUP comes when the terminal the game was started from closes,
        // and right after SIGTERM when a desktop session ends. A game
        // started to outlive its terminal (nohup) keeps it ignored.
        struct sigaction hangUp;
        if (sigaction(SIGHUP, nullptr, &hangUp) == 0 && hangUp.sa_handler != SIG_IGN) {
            sigaction(SIGHUP, &action, nullptr);
        }
    });
}

bool sessionEndAsked() { return gEndAsked.load(); }

bool takeSessionEndRequest() { return gEndPending.exchange(false); }

void boxStarting() {
    if (gBoxChild) {
        gBoxChild->pid.store(0);
    }
}

void boxChildForked() {
    if (!gBoxChild) {
        return;
    }
    gBoxChild->pid.store(getpid());
    // A signal that came between the parent's check and this store found
    // no child to end: the child ends itself.
    if (gBoxChild->ending.load()) {
        _exit(1);
    }
}

void boxEnded() {
    if (gBoxChild) {
        gBoxChild->pid.store(0);
    }
}

} // namespace KXP
