// What the crash handler reads of the process: the loaded modules, the stack,
// the saved registers, and its small text dump.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace KXP {

// The code the crash output carries for the fatal box's OK (a breakpoint).
constexpr int kBreakpointSignal = 5;

struct LoadedModule {
    std::string path;
    uintptr_t begin = 0;
    uintptr_t end = 0;
};

// The mapped files of the process, one range per file, in load order (the
// program first), at most 1024.
std::vector<LoadedModule> loadedModules();

// The registers a crash saved, in the order the report prints them.
struct SavedRegisters {
    bool valid = false;
    uint64_t rdi = 0, rsi = 0, rbx = 0, rdx = 0, rcx = 0, rax = 0, rbp = 0, rip = 0, rsp = 0;
};
SavedRegisters savedRegisters(void* context);

// The calling thread's stack; false when it cannot be found.
bool threadStack(uintptr_t& bottom, uintptr_t& top);

// Writes "KX crash dump" text (signal, address, backtrace of the calling
// thread, modules) to the path: 0 on success, otherwise the error number.
int writeCrashDump(const std::string& path, int signal, void* address);

} // namespace KXP
