// Every piece of content is asked for by a package and a logical name. The
// file system keeps the index that turns the pair into a path (built from
// "filelist.lua" and the package scripts it names) and asks its readers, in
// order, to open that path: the package archive, the zip archive, loose files.
// Those are the content's; a file outside it (a patch in the player's own
// folder) is entered by its full path with registerFullPath and opened there
// alone.
#pragma once

#include "singleton.h"

#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace KX {

class File;
class FileReader;

// The content folder: the program's folder followed by "/media/". Set once by
// initContentDirectory before the engine starts; empty until then.
extern std::string contentDirectory;
void initContentDirectory();

class FileSystem : public Singleton<FileSystem> {
public:
    // What callers of getUserDataFolder conventionally pass.
    static constexpr size_t kUserDataFolderBufferSize = 256;

    FileSystem();
    ~FileSystem() override;

    // Creates the three readers and enters the two default index entries.
    void init();
    // The file system owns the reader from here on; readers are asked in the
    // order they were added.
    void addReader(FileReader* reader);

    // A new file the caller deletes, or null. The package "localization"
    // means the current language; a name missing from its package is looked
    // up in "default". A name in no package gives null silently; a known name
    // no reader can open gives null and a warning.
    File* openFile(const std::string& package, const std::string& name);
    bool isRegistered(const std::string& package, const std::string& name);
    // Enters a content path, which the readers look up in the content only.
    void registerFile(const std::string& package, const std::string& name, const std::string& path);
    // Enters a file of the game's own outside the content (a patch in the
    // player's folder) by its full path: it is opened at that path, and the
    // content readers are not asked for it.
    void registerFullPath(const std::string& package, const std::string& name, const std::string& path);

    // Rebuilds the whole index from "filelist.lua" for the current platform.
    void loadFilesLocationInfo();

    // Reads a whole file of package "default" into a new[] buffer (the caller
    // delete[]s it) with a NUL after the bytes: 0 on success, 1 when the file
    // is missing, empty or cannot be read whole (buffer then null). A buffer
    // passed in set is freed first.
    int readFile(const char* name, char*& buffer);

    // Writes the per-user folder (ending with "/") into buffer and creates it:
    // 0 on success, 1 when the data folder cannot be found, when it or the
    // per-user folder is not the user's own or others may write to it (see
    // KXP::isOwnFolder), or when the path does not fit; an empty string is
    // written then, so that no save lands in the current folder.
    int getUserDataFolder(char* buffer, size_t bufferSize);
    template <size_t N>
    int getUserDataFolder(char (&buffer)[N]) {
        return getUserDataFolder(buffer, N);
    }
    // The same path as a string; folder creation, the result and the empty
    // path on failure as above.
    int getUserDataFolder(std::string& folder);
    // The same without a file system object (the crash handler may run before one exists).
    static int userDataFolder(std::string& folder);

private:
    void enterDefaults();
    void loadDirectoryFileList(const std::string& directory);
    void loadPackageScript(const std::string& script);

    struct IndexEntry {
        std::string path;
        bool fullPath = false; // entered by registerFullPath
    };
    typedef std::map<std::string, IndexEntry> NameMap;

    std::recursive_mutex mMutex;
    std::vector<FileReader*> mReaders;
    std::map<std::string, NameMap> mIndex;
};

} // namespace KX
