// The per-user folder: the roaming data folder, the company folders and the
// product folder, created on the way.
#include "file_system.h"

#include "log_system.h"
#include "string_helpers.h"

#include "kx_platform.h"
#include "win32.h"

#include <cstring>
#include <cwchar>

namespace KX {

namespace {

constexpr DWORD kPathBufferSize = 4096;
const char* const kCompanyFolder = "PextonEntertainment/Dunmark";
const char* const kProductFolder = "Glintmoor";

// Logged once, however often the saves ask; the crash handler may ask
// before there is a log.
void refuseUserDataFolder(const std::string& folder, const char* why) {
    if (LogSystem::instance()) {
        writeLogOnce("ERROR: No progress can be saved in '%s': %s", folder.c_str(), why);
    }
}

} // namespace

int FileSystem::getUserDataFolder(std::string& folder) { return userDataFolder(folder); }

int FileSystem::userDataFolder(std::string& folder) {
    folder.clear();
    wchar_t dataFolder[kPathBufferSize] = {};
    if (SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, dataFolder) != S_OK) {
        // Never the current folder instead: it may be anyone's.
        refuseUserDataFolder("", "there is no data folder for this user");
        return 1;
    }
    DWORD needed = GetShortPathNameW(dataFolder, nullptr, 0);
    if (needed >= kPathBufferSize) {
        assertFailed("KX", "", "file_system_win", 65);
        breakpointTrap();
    }
    wchar_t shortPath[kPathBufferSize] = {};
    if (GetShortPathNameW(dataFolder, shortPath, kPathBufferSize) == 0) {
        wcsncpy(shortPath, dataFolder, kPathBufferSize - 1);
    }
    const std::string base = toNarrow(shortPath);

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
    const std::string path = base + company + kProductFolder + "/";

    // Saves in a folder that another account can write to are theirs to
    // read, change or swap: nothing is made below one, and the game runs on
    // without saving.
    if (!KXP::isOwnFolder(base, false)) {
        refuseUserDataFolder(base, "it is missing, not this user's own, or others may write to it");
        return 1;
    }
    for (size_t i = base.size() + 1; i < path.size(); ++i) {
        if (path[i] == '/') {
            CreateDirectoryA(path.substr(0, i).c_str(), nullptr);
        }
    }
    if (!KXP::isOwnFolder(path, false)) {
        refuseUserDataFolder(path, "it is missing, not this user's own, or others may write to it");
        return 1;
    }
    folder = path;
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
