// The crash handler's view of the process on Linux: /proc/self/maps for the
// modules, backtrace() for the dump, the signal context for the registers.
#include "kx_crash_report.h"
#include "kx_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <execinfo.h>
#include <pthread.h>
#include <ucontext.h>

namespace KXP {

// Reads /proc/self/maps and keeps only mappings whose name is an absolute path. Consecutive lines
// with the same path become one module whose end grows, so a library mapped as several adjacent
// segments gives a single range. At most 1024 modules are kept.
std::vector<LoadedModule> loadedModules() {
    std::vector<LoadedModule> modules;
    FILE* maps = fopen("/proc/self/maps", "r");
    if (!maps) {
        return modules;
    }
    char line[1024];
    while (fgets(line, sizeof(line), maps) && modules.size() < 1024) {
        unsigned long begin = 0;
        unsigned long end = 0;
        int pathOffset = 0;
        // %n stores how far the range and the four skipped fields reached. It is not counted in
        // sscanf's result, so a line cut short before it leaves pathOffset at 0 and is skipped.
        if (sscanf(line, "%lx-%lx %*s %*s %*s %*s %n", &begin, &end, &pathOffset) < 2 || pathOffset <= 0) {
            continue;
        }
        std::string path(line + pathOffset);
        while (!path.empty() && (path.back() == '\n' || path.back() == ' ')) {
            path.pop_back();
        }
        // Anonymous mappings and bracketed names such as [heap] or [stack] are not files and are
        // dropped.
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

// Copies the general registers from the ucontext a signal handler receives. With a null context,
// or off x86-64, out is returned as default-constructed.
SavedRegisters savedRegisters(void* context) {
    SavedRegisters out;
#if defined(__x86_64__)
    if (context) {
        const greg_t* r = static_cast<const ucontext_t*>(context)->uc_mcontext.gregs;
        out.valid = true;
        out.rdi = uint64_t(r[REG_RDI]);
        out.rsi = uint64_t(r[REG_RSI]);
        out.rbx = uint64_t(r[REG_RBX]);
        out.rdx = uint64_t(r[REG_RDX]);
        out.rcx = uint64_t(r[REG_RCX]);
        out.rax = uint64_t(r[REG_RAX]);
        out.rbp = uint64_t(r[REG_RBP]);
        out.rip = uint64_t(r[REG_RIP]);
        out.rsp = uint64_t(r[REG_RSP]);
    }
#else
    (void)context;
#endif
    return out;
}

// pthread_attr_getstack gives the lowest address and the size, so the stack is [base, base +
// size).
bool threadStack(uintptr_t& bottom, uintptr_t& top) {
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) {
        return false;
    }
    void* base = nullptr;
    size_t size = 0;
    pthread_attr_getstack(&attr, &base, &size);
    pthread_attr_destroy(&attr);
    bottom = uintptr_t(base);
    top = bottom + size;
    return true;
}

// Writes the signal number and name, the address, up to 64 return addresses and the module ranges.
// It returns 0 or an errno, with EIO when errno is zero.
int writeCrashDump(const std::string& path, int signal, void* address) {
    FILE* file = KXP::createOwnerOnlyFile(path);
    if (!file) {
        return errno ? errno : EIO;
    }
    bool ok = fprintf(file, "KX crash dump\nsignal: %d (%s)\naddress: %p\n\nbacktrace:\n", signal, strsignal(signal),
                      address) > 0;
    void* frames[64];
    const int count = backtrace(frames, 64);
    for (int i = 0; i < count; ++i) {
        // Once a write fails, ok short-circuits every later write.
        ok = ok && fprintf(file, "  %p\n", frames[i]) > 0;
    }
    ok = ok && fputs("\nmodules:\n", file) >= 0;
    for (const LoadedModule& module : loadedModules()) {
        ok = ok && fprintf(file, "  %p-%p %s\n", reinterpret_cast<void*>(module.begin),
                           reinterpret_cast<void*>(module.end), module.path.c_str()) > 0;
    }
    // The write error is captured before fclose can change errno. A close failure is reported only
    // when every write succeeded.
    const int writeError = ok ? 0 : (errno ? errno : EIO);
    if (fclose(file) != 0 && ok) {
        return errno ? errno : EIO;
    }
    return writeError;
}

} // namespace KXP
