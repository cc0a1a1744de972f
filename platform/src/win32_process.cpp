// Process services: error codes, the error mode, process exit and the crash
// handler's signal plumbing.
#include "kx_platform.h"
#include "win32.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

thread_local DWORD gLastError = 0;
KXP::CrashCallback gCrashCallback = nullptr;
UINT gErrorMode = 0;

const int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP};

void onCrashSignal(int signal, siginfo_t* info, void* context) {
    // SA_RESETHAND has already restored the default action, so a second fault
    // inside the callback ends the process instead of looping.
    if (gCrashCallback) {
        gCrashCallback(signal, info ? info->si_addr : nullptr, context);
    }
    raise(signal);
}

} // namespace

UINT SetErrorMode(UINT mode) {
    UINT previous = gErrorMode;
    gErrorMode = mode;
    return previous;
}

DWORD GetLastError() { return gLastError; }

void SetLastError(DWORD error) { gLastError = error; }

void ExitProcess(UINT exitCode) {
    fflush(stdout);
    fflush(stderr);
    _exit(int(exitCode & 0xFF));
}

namespace KXP {

void installCrashHandler(CrashCallback callback) {
    gCrashCallback = callback;

    // The handler must run even when the fault is a stack overflow.
    static char alternateStack[64 * 1024];
    stack_t ss;
    memset(&ss, 0, sizeof(ss));
    ss.ss_sp = alternateStack;
    ss.ss_size = sizeof(alternateStack);
    sigaltstack(&ss, nullptr);

    struct sigaction action;
    memset(&action, 0, sizeof(action));
    action.sa_sigaction = onCrashSignal;
    action.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signal : kCrashSignals) {
        sigaction(signal, &action, nullptr);
    }
}

} // namespace KXP
