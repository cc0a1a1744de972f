// The per-user folder: the roaming data folder, the company folders and the
// product folder, created on the way.
#include "file_system.h"

#include "log_system.h"
#include "string_helpers.h"

#include "win32.h"

#include <cstring>
#include <cwchar>

namespace KX {

namespace {

constexpr DWORD kPathBufferSize = 4096;
const char* const kCompanyFolder = "PextonEntertainment/Dunmark";
const char* const kProductFolder = "Glintmoor";

} // namespace

int FileSystem::getUserDataFolder(std::string& folder) { return userDataFolder(folder); }

int FileSystem::userDataFolder(std::string& folder) {
    wchar_t dataFolder[kPathBufferSize] = {};
    bool found = SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, dataFolder) == S_OK;

    std::string base;
    if (found) {
        DWORD needed = GetShortPathNameW(dataFolder, nullptr, 0);
        if (needed >= kPathBufferSize) {
            assertFailed("KX", "", "src\\file_system_win", 65);
            breakpointTrap();
        }
        wchar_t shortPath[kPathBufferSize] = {};
        if (GetShortPathNameW(dataFolder, shortPath, kPathBufferSize) == 0) {
            wcsncpy(shortPath, dataFolder, kPathBufferSize - 1);
        }
        base = toNarrow(shortPath);
    } else {
        // Without a data folder the saves go beside the current folder; the
        // result says so and no folders are made.
        base = ".";
    }

    std::string company = kCompanyFolder;
    for (char& c : company) {
        if (c == '\\') {
            c = '/';
        }
    }
    if (company.empty() || company.front() != '/') {
        company.insert(company.begin(), '/');
    }
    if (company.back() != '/') {
        company.push_back('/');
    }
    folder = base + company + kProductFolder + "/";

    if (!found) {
        return 1;
    }
    for (size_t i = base.size() + 1; i < folder.size(); ++i) {
        if (folder[i] == '/') {
            CreateDirectoryA(folder.substr(0, i).c_str(), nullptr);
        }
    }
    return 0;
}

int FileSystem::getUserDataFolder(char* buffer, size_t bufferSize) {
    if (!buffer || bufferSize == 0) {
        return 1;
    }
    std::string folder;
    int result = getUserDataFolder(folder);
    if (folder.size() + 1 > bufferSize) {
        writeLog("ERROR: The user data folder '%s' does not fit in %i bytes", folder.c_str(), int(bufferSize));
        buffer[0] = '\0';
        return 1;
    }
    memcpy(buffer, folder.c_str(), folder.size() + 1);
    return result;
}

} // namespace KX
