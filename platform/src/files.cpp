// Whole-file reads and crash-safe replacement on POSIX, with the fault hook
// the save-file tests drive.
#include "kx_files.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace KXP {

namespace {

struct Fault {
    FileCall call;
    int error;
    std::string pathPart;
    int skip;
    int count;
};

std::mutex gFaultMutex;
std::vector<Fault> gFaults;

// The errno an injected fault gives this call, or 0.
int injected(FileCall call, const std::string& path) {
    std::lock_guard<std::mutex> lock(gFaultMutex);
    for (Fault& fault : gFaults) {
        const bool matches = path.size() >= fault.pathPart.size() &&
                             path.compare(path.size() - fault.pathPart.size(), fault.pathPart.size(), fault.pathPart) == 0;
        if (fault.call != call || fault.count == 0 || !matches) {
            continue;
        }
        if (fault.skip > 0) {
            --fault.skip;
            continue;
        }
        if (fault.count > 0) {
            --fault.count;
        }
        return fault.error;
    }
    return 0;
}

// Each wrapper returns 0 or an errno and leaves errno alone for the caller.
int openFile(const std::string& path, int flags, int& fd) {
    if (int error = injected(FileCall::Open, path)) {
        return error;
    }
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC, kOwnerOnlyFileMode);
    } while (fd < 0 && errno == EINTR);
    return fd < 0 ? errno : 0;
}

int writeAll(int fd, const std::string& path, const char* data, size_t size) {
    if (int error = injected(FileCall::Write, path)) {
        return error;
    }
    while (size > 0) {
        ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        data += written;
        size -= size_t(written);
    }
    return 0;
}

int syncFile(int fd, const std::string& path) {
    if (int error = injected(FileCall::Sync, path)) {
        return error;
    }
    return ::fsync(fd) == 0 ? 0 : errno;
}

int closeFile(int fd) { return ::close(fd) == 0 ? 0 : errno; }

// Opens a save file without waiting on it and keeps it only when it is a
// regular file: a FIFO in its place would hold the open, or every read, until
// some other program writes to it, and a device or a socket holds no save.
// The check is made on the open descriptor, so nothing can be swapped in
// between.
int openRegularFile(const std::string& path, int flags, int& fd) {
    if (int error = openFile(path, flags | O_NONBLOCK | O_NOCTTY, fd)) {
        return error;
    }
    struct stat info;
    const int error = ::fstat(fd, &info) != 0 ? errno : (S_ISREG(info.st_mode) ? 0 : kNotARegularFile);
    if (error) {
        closeFile(fd);
        fd = -1;
    }
    return error;
}

// Writes a new file and flushes it to the disk.
int writeNewFile(const std::string& path, const std::string& bytes) {
    int fd = -1;
    if (int error = openRegularFile(path, O_WRONLY | O_CREAT | O_TRUNC, fd)) {
        return error;
    }
    // A temporary left by an older run keeps the mode it was made with.
    ::fchmod(fd, kOwnerOnlyFileMode);
    int error = writeAll(fd, path, bytes.data(), bytes.size());
    // The rename that follows must not reach the disk before the data.
    if (!error) {
        error = syncFile(fd, path);
    }
    const int closed = closeFile(fd);
    return error ? error : closed;
}

int linkFile(const std::string& from, const std::string& to) {
    if (int error = injected(FileCall::Link, to)) {
        return error;
    }
    return ::link(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

int syncFolder(const std::string& path) {
    const std::string folder = folderOf(path);
    int fd = -1;
    if (int error = openFile(folder, O_RDONLY | O_DIRECTORY, fd)) {
        return error;
    }
    const int error = syncFile(fd, folder);
    closeFile(fd);
    return error;
}

// Gives the file at path a second name beside it: a hard link, or a flushed
// copy where the folder has no links.
int linkOrCopy(const std::string& path, const std::string& second) {
    ::unlink(second.c_str());
    int error = linkFile(path, second);
    if (error == EPERM || error == EXDEV || error == ENOTSUP || error == EMLINK) {
        std::string bytes;
        error = readWholeFile(path, bytes);
        if (!error) {
            error = writeNewFile(second, bytes);
        }
    }
    if (error) {
        ::unlink(second.c_str());
    }
    return error;
}

} // namespace

int readWholeFile(const std::string& path, std::string& bytes, size_t maxSize) {
    bytes.clear();
    int fd = -1;
    if (int error = openRegularFile(path, O_RDONLY, fd)) {
        return error;
    }
    int error = injected(FileCall::Read, path);
    // A file past the bound is refused before any of it is read; one that
    // grows while it is read, or whose size the system does not know, is
    // refused after one byte more than the bound.
    struct stat info;
    if (!error && ::fstat(fd, &info) == 0 && uint64_t(info.st_size) > maxSize) {
        error = EFBIG;
    }
    char buffer[65536];
    while (!error) {
        if (bytes.size() > maxSize) {
            error = EFBIG;
            break;
        }
        const size_t left = maxSize - bytes.size();
        ssize_t got = ::read(fd, buffer, left < sizeof(buffer) ? left + 1 : sizeof(buffer));
        if (got < 0) {
            if (errno != EINTR) {
                error = errno;
            }
            continue;
        }
        if (got == 0) {
            break;
        }
        bytes.append(buffer, size_t(got));
    }
    closeFile(fd);
    if (error) {
        bytes.clear();
    }
    return error;
}

bool isMissingFileError(int error) { return error == ENOENT || error == ENOTDIR; }

std::string fileErrorText(int error) { return strerror(error); }

int replaceFile(const std::string& path, const std::string& bytes, const std::string& backupPath) {
    const std::string temporary = path + ".tmp";
    const std::string backupTemporary = backupPath + ".tmp";
    const bool keepsBackup = !backupPath.empty() && fileExists(path);
    int error = writeNewFile(temporary, bytes);
    // The old file keeps a second name until the new one has taken its place.
    if (!error && keepsBackup) {
        error = linkOrCopy(path, backupTemporary);
    }
    if (!error) {
        error = renameFile(temporary, path);
    }
    if (error) {
        ::unlink(temporary.c_str());
        if (keepsBackup) {
            ::unlink(backupTemporary.c_str());
        }
        return error;
    }
    // The save itself is in place: a backup that cannot take its name leaves
    // the older backup, which is good as well.
    if (keepsBackup && renameFile(backupTemporary, backupPath) != 0) {
        ::unlink(backupTemporary.c_str());
    }
    // The new names must survive a power cut as well as the data under them.
    return syncFolder(path);
}

int renameFile(const std::string& from, const std::string& to) {
    if (int error = injected(FileCall::Rename, to)) {
        return error;
    }
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int removeFile(const std::string& path) { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

bool fileExists(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

FILE* createOwnerOnlyFile(const std::string& path) {
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kOwnerOnlyFileMode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return nullptr;
    }
    // The file may have been there before, made with another mode.
    ::fchmod(fd, kOwnerOnlyFileMode);
    FILE* file = ::fdopen(fd, "w");
    if (!file) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return file;
}

void removeTemporaryFiles(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        return;
    }
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    while (dirent* entry = ::readdir(dir)) {
        const size_t length = strlen(entry->d_name);
        if (length > 4 && strcmp(entry->d_name + length - 4, ".tmp") == 0) {
            ::unlink((prefix + entry->d_name).c_str());
        }
    }
    ::closedir(dir);
}

void injectFileFault(FileCall call, int error, const std::string& pathPart, int skip, int count) {
    std::lock_guard<std::mutex> lock(gFaultMutex);
    gFaults.push_back({call, error, pathPart, skip, count});
}

void clearFileFaults() {
    std::lock_guard<std::mutex> lock(gFaultMutex);
    gFaults.clear();
}

} // namespace KXP
