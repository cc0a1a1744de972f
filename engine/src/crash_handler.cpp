// The crash handler: our own small text dump "KX.dmp" in the current folder
// (signal, address, backtrace, mapped modules), the "Dump" box, and the crash
// report written line by line to the log.
#include "fatal_error.h"
#include "log_system.h"

#include "kx_platform.h"
#include "win32.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <execinfo.h>
#include <pthread.h>
#include <string>
#include <ucontext.h>
#include <vector>

namespace KX {

namespace {

struct ModuleRange {
    std::string path;
    uintptr_t begin = 0;
    uintptr_t end = 0;
};

// The loaded modules, one range per mapped file, in load order.
std::vector<ModuleRange> readModules() {
    std::vector<ModuleRange> modules;
    FILE* maps = fopen("/proc/self/maps", "r");
    if (!maps) {
        return modules;
    }
    char line[1024];
    while (fgets(line, sizeof(line), maps) && modules.size() < 1024) {
        unsigned long begin = 0;
        unsigned long end = 0;
        int pathOffset = 0;
        if (sscanf(line, "%lx-%lx %*s %*s %*s %*s %n", &begin, &end, &pathOffset) < 2 || pathOffset <= 0) {
            continue;
        }
        std::string path(line + pathOffset);
        while (!path.empty() && (path.back() == '\n' || path.back() == ' ')) {
            path.pop_back();
        }
        if (path.empty() || path[0] != '/') {
            continue;
        }
        if (!modules.empty() && modules.back().path == path) {
            modules.back().end = end;
        } else {
            modules.push_back({path.substr(0, 260), begin, end});
        }
    }
    fclose(maps);
    return modules;
}

bool writeDump(FILE* file, int signal, void* address) {
    bool ok = fprintf(file, "KX crash dump\nsignal: %d (%s)\naddress: %p\n\nbacktrace:\n", signal, strsignal(signal),
                      address) > 0;
    void* frames[64];
    int count = backtrace(frames, 64);
    for (int i = 0; i < count; ++i) {
        ok = ok && fprintf(file, "  %p\n", frames[i]) > 0;
    }
    ok = ok && fputs("\nmodules:\n", file) >= 0;
    for (const ModuleRange& module : readModules()) {
        ok = ok && fprintf(file, "  %p-%p %s\n", reinterpret_cast<void*>(module.begin),
                           reinterpret_cast<void*>(module.end), module.path.c_str()) > 0;
    }
    return ok;
}

void logRegisters(void* context) {
#if defined(__x86_64__)
    if (!context) {
        return;
    }
    const greg_t* r = static_cast<const ucontext_t*>(context)->uc_mcontext.gregs;
    writeLog("%s", "");
    writeLog("Registers:");
    writeLog("RDI: %016llX RSI: %016llX RBX: %016llX", (unsigned long long)r[REG_RDI], (unsigned long long)r[REG_RSI],
             (unsigned long long)r[REG_RBX]);
    writeLog("RDX: %016llX RCX: %016llX RAX: %016llX", (unsigned long long)r[REG_RDX], (unsigned long long)r[REG_RCX],
             (unsigned long long)r[REG_RAX]);
    writeLog("RBP: %016llX RIP: %016llX RSP: %016llX", (unsigned long long)r[REG_RBP], (unsigned long long)r[REG_RIP],
             (unsigned long long)r[REG_RSP]);
#else
    (void)context;
#endif
}

void logStack(void* context) {
    uintptr_t sp = 0;
#if defined(__x86_64__)
    if (context) {
        sp = uintptr_t(static_cast<const ucontext_t*>(context)->uc_mcontext.gregs[REG_RSP]);
    }
#else
    (void)context;
#endif
    pthread_attr_t attr;
    void* bottom = nullptr;
    size_t size = 0;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) {
        return;
    }
    pthread_attr_getstack(&attr, &bottom, &size);
    pthread_attr_destroy(&attr);
    uintptr_t top = uintptr_t(bottom) + size;
    writeLog("%s", "");
    writeLog("Stack (top: 0x%p bottom: 0x%p size: 0x%08X):", reinterpret_cast<void*>(top), bottom, unsigned(size));
    if (sp == 0 || sp > top || sp < uintptr_t(bottom)) {
        writeLog("ERROR: Failed to dump stack");
        return;
    }
    const uint32_t* word = reinterpret_cast<const uint32_t*>(sp);
    while (uintptr_t(word + 7) <= top) {
        writeLog("0x%p: 0x%08x 0x%08x 0x%08x 0x%08x 0x%08x 0x%08x 0x%08x", static_cast<const void*>(word), word[0],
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
    std::vector<ModuleRange> modules = readModules();
    uintptr_t imageBase = modules.empty() ? 0 : modules.front().begin;
    writeLog("ExceptionAddress:              0x%p", address);
    writeLog("ExceptionCode:                 %p", reinterpret_cast<void*>(intptr_t(signal)));
    writeLog("ExceptionFlags:                %p", nullptr);
    writeLog("ExceptionAddress (0x00400000): 0x%p",
             reinterpret_cast<void*>(uintptr_t(address) - imageBase + 0x400000));
    logRegisters(context);
    logStack(context);
    writeLog("%s", "");
    writeLog("Modules: ");
    for (const ModuleRange& module : modules) {
        writeLog("%s Handle (0x%p) Address (0x%p-0x%p)", module.path.c_str(), reinterpret_cast<void*>(module.begin),
                 reinterpret_cast<void*>(module.begin), reinterpret_cast<void*>(module.end));
    }
}

} // namespace

void crashHandler(int signal, void* address, void* context) {
    FILE* dump = fopen("KX.dmp", "w");
    if (dump) {
        bool written = writeDump(dump, signal, address);
        written = (fclose(dump) == 0) && written;
        if (written) {
            printf("KX dump created.\n");
        } else {
            printf("KX MiniDumpWriteDump failed. Error: %u \n", unsigned(errno));
        }
    } else {
        printf("CreateFile failed. Error: %u \n", unsigned(errno));
    }
    fflush(stdout);

    char text[kFormatBufferSize];
    formatToBuffer(text, "Unhandled exception at 0x%p. Exception code 0x%p", address,
                   reinterpret_cast<void*>(intptr_t(signal)));
    MessageBoxA(nullptr, text, "Dump", MB_OKCANCEL);

    // Without a log system there is nowhere to write the report.
    if (LogSystem::instance()) {
        logCrashReport(signal, address, context);
    }
}

void installCrashHandler() { KXP::installCrashHandler(&crashHandler); }

} // namespace KX
