// Process services: error codes, the error mode, process exit, the crash
// handler's signal plumbing and the single-instance mutex.
#include "kx_files.h"
#include "kx_platform.h"
#include "win32.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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

// ---- The single-instance mutex: lock files held for the life of the handle ----
//
// One copy of the game a user, whatever the environment it starts in: the
// lock is taken beside the saves, which every copy on those saves shares,
// and also in the session's runtime folder when that is the user's own, so
// that copies pointed at other saves in one session see each other too. A
// folder that is not the user's own is never used: anyone who could write
// there could take the lock first, or put a link in its place.

namespace {

// The folder of the saves in the roaming data folder, as the file system
// names it.
const char* const kSaveSubfolder = "/PextonEntertainment/Dunmark/Glintmoor";

std::string gRuntimeFolder;

void warnOnce(const std::string& text) {
    static std::set<std::string> told;
    if (told.insert(text).second) {
        std::fprintf(stderr, "Glintmoor: %s\n", text.c_str());
    }
}

// $XDG_RUNTIME_DIR when it is this user's own and closed to others.
std::string sessionFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !runtime[0]) {
        return std::string();
    }
    if (!KXP::isOwnFolder(runtime, true)) {
        warnOnce(std::string("XDG_RUNTIME_DIR ") + runtime +
                 " is not a folder of this user's own closed to others; it is not used");
        return std::string();
    }
    return runtime;
}

std::string narrowName(LPCWSTR name) {
    std::string out;
    for (; name && *name; ++name) {
        out += (*name > 0 && *name < 0x80) ? char(*name) : '_';
    }
    return out;
}

struct NamedMutex {
    std::vector<int> fds;
};

} // namespace

namespace KXP {

bool isOwnFolder(const std::string& path, bool closed) {
    // Others may write to a folder open to all, or to a group other than
    // the user's own (a desktop account's group is often the user alone).
    const auto othersWrite = [](const struct stat& info) {
        return (info.st_mode & 002) != 0 || ((info.st_mode & 020) != 0 && info.st_gid != getegid());
    };
    struct stat info;
    if (path.empty() || path[0] != '/' || lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != geteuid() || (closed ? (info.st_mode & 077) != 0 : othersWrite(info))) {
        return false;
    }
    // Whoever may write to a folder above it could move it away and put
    // another in its place: each one above is this user's or the system's,
    // and others write only into one whose sticky bit keeps them from moving
    // what is not theirs.
    for (size_t slash = path.find_last_of('/'); slash != std::string::npos;
         slash = slash == 0 ? std::string::npos : path.find_last_of('/', slash - 1)) {
        const std::string above = slash == 0 ? std::string("/") : path.substr(0, slash);
        if (lstat(above.c_str(), &info) != 0 || (info.st_uid != geteuid() && info.st_uid != 0) ||
            (S_ISDIR(info.st_mode) && othersWrite(info) && (info.st_mode & S_ISVTX) == 0)) {
            return false;
        }
    }
    return true;
}

std::string saveFolder() {
    wchar_t wide[MAX_PATH];
    if (SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, wide) != S_OK) {
        return std::string();
    }
    std::string folder;
    for (const wchar_t* c = wide; *c; ++c) {
        // The roaming folder comes from the environment as UTF-8 bytes.
        const uint32_t code = uint32_t(*c);
        if (code < 0x80) {
            folder += char(code);
        } else if (code < 0x800) {
            folder += char(0xC0 | (code >> 6));
            folder += char(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            folder += char(0xE0 | (code >> 12));
            folder += char(0x80 | ((code >> 6) & 0x3F));
            folder += char(0x80 | (code & 0x3F));
        } else {
            folder += char(0xF0 | (code >> 18));
            folder += char(0x80 | ((code >> 12) & 0x3F));
            folder += char(0x80 | ((code >> 6) & 0x3F));
            folder += char(0x80 | (code & 0x3F));
        }
    }
    // Nothing is made in a data folder that is not the user's own; the
    // callers then find no folder of the user's own here either.
    const bool own = isOwnFolder(folder, false);
    const size_t start = folder.size();
    folder += kSaveSubfolder;
    for (size_t i = start + 1; own && i <= folder.size(); ++i) {
        if (i == folder.size() || folder[i] == '/') {
            mkdir(folder.substr(0, i).c_str(), KXP::kOwnerOnlyFolderMode);
        }
    }
    return folder;
}

std::vector<std::string> singleInstanceLockFolders() {
    std::vector<std::string> folders;
    const std::string session = sessionFolder();
    if (!session.empty()) {
        folders.push_back(session);
    }
    const std::string saves = saveFolder();
    if (isOwnFolder(saves, false)) {
        if (saves != session) {
            folders.push_back(saves);
        }
    } else if (!saves.empty()) {
        warnOnce("the save folder " + saves + " is not this user's own; no lock is taken there");
    }
    return folders;
}

const char* runtimeFolder() {
    gRuntimeFolder = sessionFolder();
    if (gRuntimeFolder.empty()) {
        const std::string saves = saveFolder();
        if (isOwnFolder(saves, false)) {
            gRuntimeFolder = saves;
        }
    }
    return gRuntimeFolder.c_str();
}

} // namespace KXP

HANDLE CreateMutexW(void*, BOOL, LPCWSTR name) {
    SetLastError(0);
    NamedMutex* mutex = new NamedMutex;
    if (!name) {
        return mutex;
    }
    const std::string file = "/" + narrowName(name) + ".lock";
    std::string failures;
    for (const std::string& folder : KXP::singleInstanceLockFolders()) {
        const std::string path = folder + file;
        // The folder is the user's own, so a link in the lock's place is
        // the user's own doing; it is still not followed.
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, KXP::kOwnerOnlyFileMode);
        if (fd < 0) {
            failures += "; " + path + ": " + std::strerror(errno);
            continue;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            mutex->fds.push_back(fd);
            continue;
        }
        const int error = errno;
        close(fd);
        if (error == EWOULDBLOCK) {
            // Another copy holds it: the mutex already exists. What this
            // copy took is let go at once, so that two copies starting
            // together never both hold half and both give up.
            for (int held : mutex->fds) {
                close(held);
            }
            mutex->fds.clear();
            SetLastError(ERROR_ALREADY_EXISTS);
            return mutex;
        }
        failures += "; " + path + ": " + std::strerror(error);
    }
    if (mutex->fds.empty()) {
        // Not another instance, but never silently so.
        warnOnce("the single-instance lock cannot be held" +
                 (failures.empty() ? std::string(": there is no folder of this user's own for it") : failures) +
                 "; another copy of the game could run on the same saves");
        delete mutex;
        SetLastError(ERROR_OPEN_FAILED);
        return nullptr;
    }
    return mutex;
}

BOOL CloseHandle(HANDLE handle) {
    NamedMutex* mutex = static_cast<NamedMutex*>(handle);
    if (!mutex) {
        return FALSE;
    }
    for (int fd : mutex->fds) {
        close(fd);
    }
    delete mutex;
    return TRUE;
}
