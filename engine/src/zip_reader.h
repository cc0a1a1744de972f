// Entries of the zip archive "data.zip". The archive's directory is walked once
// into a name cache; files borrow open archive handles from a pool so that an
// entry is reached by one map lookup and one jump, never by a name search.
#pragma once

#include "file.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace KX {

// The archive every zip reader opens: set on the first request to the content
// folder followed by "data.zip", unless someone set it before.
extern std::string zipArchivePath;

class ZipReader : public FileReader {
public:
    // minizip's place of an entry in the central directory.
    struct Position {
        unsigned long directoryOffset = 0;
        unsigned long fileNumber = 0;
    };

    ZipReader() = default;
    ~ZipReader() override;

    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    File* open(const std::string& path) override;

    void cacheFileLocationInfo(void* handle);
    // An open archive handle for one file: the one returned last, or a new one.
    void* takeHandle();
    void returnHandle(void* handle);
    void closeHandles();

    // The cached place of an entry; false when the archive has no such name.
    bool findPosition(const std::string& name, Position& position) const;
    size_t pooledHandles();

private:
    std::string mArchivePath;
    bool mOpened = false;
    std::map<std::string, Position> mCache;
    std::vector<void*> mPool;
    std::recursive_mutex mPoolMutex;
};

} // namespace KX
