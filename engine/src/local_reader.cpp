#include "local_reader.h"

#include "file_system.h"
#include "local_file.h"

namespace KX {

namespace {

// Content names never climb out of a folder; a ".." segment would let an index
// entry (or a patch list) reach any file the process can read.
bool climbsOut(const std::string& path) {
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos) {
            end = path.size();
        }
        if (end - start == 2 && path.compare(start, 2, "..") == 0) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

} // namespace

File* LocalReader::open(const std::string& path) {
    if (path.empty() || climbsOut(path)) {
        return nullptr;
    }
    LocalFile* file = new LocalFile;
    // Under the content folder, or at a full path the index was given (a
    // patch in the player's own folder). Never relative to the current
    // folder: that may be anyone's, and what lies there is not our content.
    if (file->open(contentDirectory + path) || (path[0] == '/' && file->open(path))) {
        return file;
    }
    delete file;
    return nullptr;
}

} // namespace KX
