// An open file handed out by the file system, and the sources it asks for one.
#pragma once

#include <string>

namespace KX {

// The caller owns every file it is given and deletes it when done. Sizes,
// positions and counts are signed 32-bit: content files stay well under 2 GB.
class File {
public:
    virtual ~File() = default;

    // Reads at most count bytes at the current position: the number read, 0 at
    // the end, or a negative value on error (the file has then closed itself).
    virtual int read(void* buffer, int count) = 0;
    virtual int close() = 0;
    virtual int size() = 0;
    virtual int tell() = 0;
    virtual bool open(const std::string& path) = 0;
};

// Reads until count bytes are in, or until a read gives nothing or fails (a
// file may hand out its bytes in pieces): the number of bytes read.
inline int readWhole(File& file, char* buffer, int count) {
    int total = 0;
    while (total < count) {
        int got = file.read(buffer + total, count - total);
        if (got <= 0) {
            break;
        }
        total += got;
    }
    return total;
}

// One place files can come from: the package archive, the zip archive or the
// content folder. The file system asks its readers in order.
class FileReader {
public:
    virtual ~FileReader() = default;
    // A new open file the caller owns, or null when this source lacks the path.
    virtual File* open(const std::string& path) = 0;
};

} // namespace KX
