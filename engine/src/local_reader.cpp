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
    // Without a content folder there are no loose files: the name alone would
    // be looked up at the root of the file system or in the current folder.
    if (path.empty() || contentDirectory.empty() || climbsOut(path)) {
        return nullptr;
    }
    // Under the content folder only. Content names begin with "/", but they
    // are never paths of the machine: a file the content folder lacks is
    // missing, not looked for at the root. Files the game enters by their
    // full path (patches) the file system opens itself.
    LocalFile* file = new LocalFile;
    if (file->open(contentDirectory + path)) {
        return file;
    }
    delete file;
    return nullptr;
}

} // namespace KX
