// Files and folders: the module path, short paths, the roaming data folder and
// folder creation, on POSIX.
#include "kx_files.h"
#include "kx_platform.h"
#include "win32.h"

#include <utf8.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <string>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The home folder in this account's password entry; empty when there is none.
std::string accountHome() {
    struct passwd entry;
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir) {
        return std::string();
    }
    return found->pw_dir;
}

std::wstring widen(const std::string& text) {
    std::string valid;
    utf8::replace_invalid(text.begin(), text.end(), std::back_inserter(valid));
    std::wstring out;
    utf8::utf8to32(valid.begin(), valid.end(), std::back_inserter(out));
    return out;
}

std::string narrow(const wchar_t* text) {
    std::string out;
    for (; *text; ++text) {
        uint32_t c = uint32_t(*text);
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            c = '?';
        }
        utf8::append(char32_t(c), std::back_inserter(out));
    }
    return out;
}

// Copies text with its NUL when it fits; returns what the Win32 call returns.
DWORD copyOut(const std::wstring& text, LPWSTR out, DWORD size) {
    DWORD needed = DWORD(text.size()) + 1;
    if (!out || size < needed) {
        return needed;
    }
    wmemcpy(out, text.c_str(), needed);
    return needed - 1;
}

} // namespace

DWORD GetModuleFileNameW(HMODULE, LPWSTR fileName, DWORD size) {
    char buffer[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0 || !fileName || size == 0) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return 0;
    }
    buffer[length] = '\0';
    std::wstring wide = widen(buffer);
    // Like Windows: a short buffer gets the truncated, terminated path and the size.
    if (wide.size() + 1 > size) {
        wmemcpy(fileName, wide.c_str(), size - 1);
        fileName[size - 1] = L'\0';
        return size;
    }
    wmemcpy(fileName, wide.c_str(), wide.size() + 1);
    return DWORD(wide.size());
}

BOOL PathRemoveFileSpecW(LPWSTR path) {
    if (!path) {
        return FALSE;
    }
    wchar_t* slash = wcsrchr(path, L'/');
    if (!slash) {
        if (path[0] == L'\0') {
            return FALSE;
        }
        path[0] = L'\0';
        return TRUE;
    }
    // The root keeps its separator.
    if (slash == path) {
        if (path[1] == L'\0') {
            return FALSE;
        }
        path[1] = L'\0';
        return TRUE;
    }
    *slash = L'\0';
    return TRUE;
}

DWORD GetShortPathNameW(LPCWSTR longPath, LPWSTR shortPath, DWORD bufferLength) {
    if (!longPath) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return 0;
    }
    struct stat info;
    if (stat(narrow(longPath).c_str(), &info) != 0) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return 0;
    }
    return copyOut(longPath, shortPath, bufferLength);
}

HRESULT SHGetFolderPathW(HWND, int folder, HANDLE, DWORD, LPWSTR path) {
    if (folder != CSIDL_APPDATA || !path) {
        return E_FAIL;
    }
    // $XDG_DATA_HOME, else ~/.local/share, the home folder taken from $HOME
    // or else from the account itself. A relative value is invalid and
    // ignored, as the XDG rules ask, and so is one the buffer cannot hold:
    // the next is taken, never the current folder.
    std::vector<std::string> candidates;
    const char* dataHome = getenv("XDG_DATA_HOME");
    if (dataHome && dataHome[0] == '/') {
        candidates.push_back(dataHome);
    }
    const char* home = getenv("HOME");
    const std::string homeFolder = home && home[0] == '/' ? std::string(home) : accountHome();
    if (!homeFolder.empty() && homeFolder[0] == '/') {
        candidates.push_back(homeFolder + "/.local/share");
    }
    for (std::string& base : candidates) {
        while (base.size() > 1 && base.back() == '/') {
            base.pop_back();
        }
        const std::wstring wide = widen(base);
        if (wide.size() + 1 > MAX_PATH) {
            continue;
        }
        // The folder may not exist yet on a fresh account. It is made only
        // inside a folder of the user's own: nothing of the game's goes into
        // one that others may write to.
        struct stat info;
        for (size_t i = 1; i <= base.size(); ++i) {
            if (i == base.size() || base[i] == '/') {
                const std::string folderPath = base.substr(0, i);
                const size_t slash = folderPath.find_last_of('/');
                const std::string parent = slash == 0 ? std::string("/") : folderPath.substr(0, slash);
                if (lstat(folderPath.c_str(), &info) != 0 &&
                    (!KXP::isOwnFolder(parent, false) ||
                     mkdir(folderPath.c_str(), KXP::kOwnerOnlyFolderMode) != 0)) {
                    break;
                }
            }
        }
        wmemcpy(path, wide.c_str(), wide.size() + 1);
        return S_OK;
    }
    return E_FAIL;
}

BOOL CreateDirectoryA(LPCSTR path, void*) {
    if (!path) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    if (mkdir(path, KXP::kOwnerOnlyFolderMode) == 0) {
        return TRUE;
    }
    SetLastError(errno == EEXIST ? ERROR_ALREADY_EXISTS : ERROR_PATH_NOT_FOUND);
    return FALSE;
}

BOOL CharToOemA(LPCSTR source, LPSTR destination) {
    if (!source || !destination) {
        return FALSE;
    }
    if (source != destination) {
        memmove(destination, source, strlen(source) + 1);
    }
    return TRUE;
}
