#include "file_system.h"

#include "fatal_error.h"

#include "config_manager.h"
#include "file.h"
#include "kxp_reader.h"
#include "local_file.h"
#include "local_reader.h"
#include "log_system.h"
#include "lua_script_2.h"
#include "string_helpers.h"
#include "wtimer.h"
#include "zip_reader.h"

#include "win32.h"

namespace KX {

std::string contentDirectory;

namespace {

constexpr DWORD kPathBufferSize = 4096;

[[noreturn]] void fail(const std::string& description, int line) {
    assertFailed("KX", description, "file_system", line);
    breakpointTrap();
}

File* openAtFullPath(const std::string& path) {
    LocalFile* file = new LocalFile;
    if (file->open(path)) {
        return file;
    }
    delete file;
    return nullptr;
}

} // namespace

void initContentDirectory() {
    std::wstring path(kPathBufferSize, L'\0');
    DWORD length = GetModuleFileNameW(nullptr, path.data(), kPathBufferSize);
    if (length == 0) {
        path[0] = L'\0';
    }
    PathRemoveFileSpecW(path.data());

    DWORD needed = GetShortPathNameW(path.c_str(), nullptr, 0);
    if (needed >= kPathBufferSize) {
        assertFailed("KX", "", "..\\src\\system\\win32\\main_win", 712);
        breakpointTrap();
    }
    std::wstring shortPath(kPathBufferSize, L'\0');
    if (GetShortPathNameW(path.c_str(), shortPath.data(), kPathBufferSize) == 0) {
        // The folder vanished under us; the long form is as good a name.
        shortPath = path;
    }
    shortPath.resize(wcslen(shortPath.c_str()));
    contentDirectory = toNarrow(shortPath) + "/media/";
}

FileSystem::FileSystem() { init(); }

FileSystem::~FileSystem() {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    for (FileReader* reader : mReaders) {
        delete reader;
    }
    mReaders.clear();
    mIndex.clear();
}

void FileSystem::init() {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    addReader(new KXPReader);
    addReader(new ZipReader);
    addReader(new LocalReader);
    enterDefaults();
}

void FileSystem::enterDefaults() {
    registerFile("default", "config", "/config.lua");
    registerFile("default", "filelist.lua", "/filelist.lua");
}

void FileSystem::addReader(FileReader* reader) {
    if (!reader) {
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mReaders.push_back(reader);
}

bool FileSystem::isRegistered(const std::string& package, const std::string& name) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    auto found = mIndex.find(package);
    return found != mIndex.end() && found->second.count(name) != 0;
}

void FileSystem::registerFile(const std::string& package, const std::string& name, const std::string& path) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mIndex[package][name] = IndexEntry{path, false};
}

void FileSystem::registerFullPath(const std::string& package, const std::string& name, const std::string& path) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mIndex[package][name] = IndexEntry{path, true};
}

File* FileSystem::openFile(const std::string& requestedPackage, const std::string& name) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);

    const std::string* package = &requestedPackage;
    if (requestedPackage == "localization") {
        package = &ConfigManager::checkInstance()->mCurrentLanguage;
    }

    auto packageEntry = mIndex.find(*package);
    NameMap::const_iterator nameEntry;
    bool found = false;
    if (packageEntry != mIndex.end()) {
        nameEntry = packageEntry->second.find(name);
        found = nameEntry != packageEntry->second.end();
    }
    if (!found) {
        packageEntry = mIndex.find("default");
        if (packageEntry == mIndex.end()) {
            return nullptr;
        }
        nameEntry = packageEntry->second.find(name);
        if (nameEntry == packageEntry->second.end()) {
            return nullptr;
        }
    }

    const std::string& path = nameEntry->second.path;
    // Only a file the game entered by its full path is opened as one; every
    // other path is a content name, which the readers look up in the content.
    if (nameEntry->second.fullPath) {
        if (File* file = openAtFullPath(path)) {
            noteContentFile(name, packageEntry->first);
            return file;
        }
    } else {
        for (FileReader* reader : mReaders) {
            File* file = reader->open(path);
            if (file) {
                // Content that turns out broken stops the program in its reader;
                // the fatal report then names the file.
                noteContentFile(name, packageEntry->first);
                return file;
            }
        }
    }
    writeLog("WARNING: Failed to find '%s' in package '%s'. Content directory: %s", name.c_str(),
             packageEntry->first.c_str(), contentDirectory.c_str());
    return nullptr;
}

int FileSystem::readFile(const char* name, char*& buffer) {
    if (buffer) {
        delete[] buffer;
        buffer = nullptr;
    }
    if (!name) {
        return 1;
    }
    File* file = openFile("default", name);
    if (!file) {
        return 1;
    }
    int size = file->size();
    if (size <= 0) {
        delete file;
        return 1;
    }
    char* bytes = new char[size_t(size) + 1];
    // A file may hand out its bytes in pieces; a damaged one stops short, and
    // half a file is no file.
    int total = 0;
    while (total < size) {
        int got = file->read(bytes + total, size - total);
        if (got <= 0) {
            break;
        }
        total += got;
    }
    delete file;
    if (total != size) {
        writeLog("ERROR: Failed to read '%s': %i of %i bytes", name, total, size);
        delete[] bytes;
        return 1;
    }
    bytes[size] = '\0';
    buffer = bytes;
    return 0;
}

void FileSystem::loadFilesLocationInfo() {
    WTimer timer;
    std::lock_guard<std::recursive_mutex> lock(mMutex);

    mIndex.clear();
    enterDefaults();

    const std::vector<std::string>* directories =
        ConfigManager::checkInstance()->getCurrentPlatformDirectories();
    if (!directories) {
        return;
    }
    // The list belongs to the configuration; copy it in case a script reload
    // ever changes it while we walk.
    std::vector<std::string> names = *directories;
    for (const std::string& directory : names) {
        loadDirectoryFileList(directory);
    }
    writeLog("Filesystem:: load files location info in %.2f msec", double(timer.getElapsed()) * 1000.0);
}

void FileSystem::loadDirectoryFileList(const std::string& directory) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    LuaScript script;
    if (!script.load("filelist.lua", "default")) {
        fail("Failed to load filelist.lua", 115);
    }
    // Every failure names the file, so that the one who broke it knows where.
    if (!script.openTable("directories")) {
        fail("filelist.lua has no table \"directories\"", 116);
    }
    if (!script.openTable(directory.c_str())) {
        fail("filelist.lua has no list for the content folder \"" + directory + "\"", 117);
    }
    for (LuaScript::TableIteration walk = script.beginTableIteration(); walk.hasElement(); walk.next()) {
        if (!script.openElementTable()) {
            fail("filelist.lua: an entry of \"" + directory + "\" is not a table", 121);
        }
        std::string name;
        if (!script.getArrayString(1, name)) {
            fail("filelist.lua: an entry of \"" + directory + "\" names no package script", 123);
        }
        script.closeTable();
        // The package script is found like any other file, by its own name.
        mIndex["default"][name] = IndexEntry{name, false};
        loadPackageScript(name);
    }
    script.closeTable();
    script.closeTable();
}

void FileSystem::loadPackageScript(const std::string& scriptName) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    LuaScript script;
    if (!script.load(scriptName.c_str(), "default")) {
        const std::string problem =
            "ERROR: The package script '" + scriptName + "' could not be loaded; the files it lists are missing";
        // One that is there but cannot be read or run is damaged: going on
        // would stop later on a file it lists, and that report would blame
        // the wrong file.
        if (File* file = openFile("default", scriptName)) {
            delete file;
            fail(problem, __LINE__);
        }
        // Skipped, as a package that is not there; but never in silence:
        // what it lists will be missing.
        writeLog("%s", problem.c_str());
        return;
    }
    std::string package;
    if (!script.getString("name", &package)) {
        fail("The package script " + scriptName + " has no package \"name\"", 145);
    }
    if (!script.openTable("filelist")) {
        fail("The package script " + scriptName + " has no table \"filelist\"", 146);
    }
    for (LuaScript::TableIteration walk = script.beginTableIteration(); walk.hasElement(); walk.next()) {
        if (!script.openElementTable()) {
            fail("The package script " + scriptName + ": an entry of \"filelist\" is not a table", 152);
        }
        std::string name;
        std::string fileName;
        if (!script.getString("name", &name)) {
            fail("The package script " + scriptName + ": an entry of \"filelist\" has no \"name\"", 153);
        }
        if (!script.getString("filename", &fileName)) {
            fail("The package script " + scriptName + ": the entry \"" + name + "\" has no \"filename\"", 154);
        }
        script.closeTable();
        mIndex[package][name] = IndexEntry{fileName, false};
    }
    script.closeTable();
}

} // namespace KX
