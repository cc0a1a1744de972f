// The crash handler: our own small text dump "KX.dmp" in the per-user folder
// (signal, address, backtrace, mapped modules), the "Dump" box, and the crash
// report written line by line to the log.
#include "fatal_error.h"
#include "file_system.h"
#include "log_system.h"

#include "kx_crash_report.h"
#include "kx_platform.h"
#include "win32.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// An address written as Windows writes %p: the pointer's full width in
// upper-case hex with no prefix, so that the texts' own "0x" is the only one
// (glibc's %p adds another and writes null as "(nil)").
#if UINTPTR_MAX > 0xFFFFFFFFu
#define KX_ADDRESS "%016" PRIXPTR
#else
#define KX_ADDRESS "%08" PRIXPTR
#endif

namespace KX {

namespace {

void logRegisters(void* context) {
    const KXP::SavedRegisters r = KXP::savedRegisters(context);
    if (!r.valid) {
        return;
    }
    writeLog("%s", "");
    writeLog("Registers:");
    writeLog("RDI: %016llX RSI: %016llX RBX: %016llX", (unsigned long long)r.rdi, (unsigned long long)r.rsi,
             (unsigned long long)r.rbx);
    writeLog("RDX: %016llX RCX: %016llX RAX: %016llX", (unsigned long long)r.rdx, (unsigned long long)r.rcx,
             (unsigned long long)r.rax);
    writeLog("RBP: %016llX RIP: %016llX RSP: %016llX", (unsigned long long)r.rbp, (unsigned long long)r.rip,
             (unsigned long long)r.rsp);
}

// The dump reads the raw words of the stack from the saved pointer up,
// whatever frames lie there: the address sanitizer's guard bytes between
// locals are words like any other to it.
__attribute__((no_sanitize("address"))) void logStack(void* context) {
    const uintptr_t sp = uintptr_t(KXP::savedRegisters(context).rsp);
    uintptr_t bottom = 0;
    uintptr_t top = 0;
    if (!KXP::threadStack(bottom, top)) {
        return;
    }
    writeLog("%s", "");
    writeLog("Stack (top: 0x" KX_ADDRESS " bottom: 0x" KX_ADDRESS " size: 0x%08X):", top, bottom,
             unsigned(top - bottom));
    if (sp == 0 || sp > top || sp < bottom) {
        writeLog("ERROR: Failed to dump stack");
        return;
    }
    const uint32_t* word = reinterpret_cast<const uint32_t*>(sp);
    while (uintptr_t(word + 7) <= top) {
        writeLog("0x" KX_ADDRESS ": 0x%08x 0x%08x 0x%08x 0x%08x 0x%08x 0x%08x 0x%08x", uintptr_t(word), word[0],
                 word[1], word[2], word[3], word[4], word[5], word[6]);
        word += 7;
    }
}

void logCrashReport(int signal, void* address, void* context) {
    writeLog("%s", "");
    writeLog("***************************************");
    writeLog("* ERROR: Unhandled exception occured! *");
    writeLog("***************************************");
    writeLog("%s", "");
    const std::vector<KXP::LoadedModule> modules = KXP::loadedModules();
    const uintptr_t imageBase = modules.empty() ? 0 : modules.front().begin;
    writeLog("ExceptionAddress:              0x" KX_ADDRESS, uintptr_t(address));
    writeLog("ExceptionCode:                 " KX_ADDRESS, uintptr_t(signal));
    writeLog("ExceptionFlags:                " KX_ADDRESS, uintptr_t(0));
    writeLog("ExceptionAddress (0x00400000): 0x" KX_ADDRESS, uintptr_t(address) - imageBase + 0x400000);
    logRegisters(context);
    logStack(context);
    writeLog("%s", "");
    writeLog("Modules: ");
    for (const KXP::LoadedModule& module : modules) {
        writeLog("%s Handle (0x" KX_ADDRESS ") Address (0x" KX_ADDRESS "-0x" KX_ADDRESS ")", module.path.c_str(),
                 module.begin, module.begin, module.end);
    }
}

// A start from the desktop has the home folder (or "/") as its current
// folder, not the program's folder as on Windows; the per-user folder is the
// one place that is the player's and writable.
std::string dumpPath() {
    std::string folder;
    // Without a folder of the player's own there is no dump: the bare name
    // would land in whatever folder the game was started from.
    if (FileSystem::userDataFolder(folder) != 0 || folder.empty()) {
        return std::string();
    }
    return folder + "KX.dmp";
}

void writeDumpFile(int signal, void* address) {
    const int error = KXP::writeCrashDump(dumpPath(), signal, address);
    if (error == 0) {
        printf("KX dump created.\n");
    } else {
        printf("CreateFile failed. Error: %u \n", unsigned(error));
    }
    fflush(stdout);
}

} // namespace

void crashHandler(int signal, void* address, void* context) {
    writeDumpFile(signal, address);
    char text[kFormatBufferSize];
    formatToBuffer(text, "Unhandled exception at 0x" KX_ADDRESS ". Exception code 0x" KX_ADDRESS, uintptr_t(address),
                   uintptr_t(signal));
    MessageBoxA(nullptr, text, "Dump", MB_OKCANCEL);
    if (LogSystem::instance()) {
        logCrashReport(signal, address, context);
    }
}

void installCrashHandler() { KXP::installCrashHandler(&crashHandler); }

} // namespace KX
