// Files and folders: the module path, short paths, the roaming data folder and
// folder creation, on POSIX.
#include "kx_files.h"
#include "win32.h"

#include <utf8.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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
    std::string base;
    const char* dataHome = getenv("XDG_DATA_HOME");
    // Relative values are invalid and ignored, as the XDG rules ask.
    if (dataHome && dataHome[0] == '/') {
        base = dataHome;
    } else {
        const char* home = getenv("HOME");
        if (!home || home[0] != '/') {
            return E_FAIL;
        }
        base = std::string(home) + "/.local/share";
    }
    while (base.size() > 1 && base.back() == '/') {
        base.pop_back();
    }
    std::wstring wide = widen(base);
    if (wide.size() + 1 > MAX_PATH) {
        return E_FAIL;
    }
    // The folder may not exist yet on a fresh account.
    for (size_t i = 1; i <= base.size(); ++i) {
        if (i == base.size() || base[i] == '/') {
            mkdir(base.substr(0, i).c_str(), KXP::kOwnerOnlyFolderMode);
        }
    }
    wmemcpy(path, wide.c_str(), wide.size() + 1);
    return S_OK;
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
