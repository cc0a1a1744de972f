// Whole-file reads and crash-safe file replacement for the game's save files,
// with a hook that lets tests make the underlying calls fail.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>

namespace KXP {

// What the file calls below give for a path that holds something other than
// a regular file (a FIFO, a device, a socket, a folder): such a path is never
// waited on, read or written.
constexpr int kNotARegularFile = EINVAL;

// Reads a whole regular file: 0 on success, otherwise the errno of the call
// that failed (ENOENT or ENOTDIR when the file does not exist),
// kNotARegularFile, or EFBIG for a file of more than maxSize bytes, of which
// at most maxSize + 1 are read.
[[nodiscard]] int readWholeFile(const std::string& path, std::string& bytes, size_t maxSize = SIZE_MAX);
// True for the errors that mean "there is no such file".
bool isMissingFileError(int error);
// The system's text for an error.
std::string fileErrorText(int error);

// Replaces the file at path so that a crash or a kill at any moment leaves
// either the old or the new contents there: the bytes go to "<path>.tmp",
// which is flushed to the disk and renamed over the path, and the folder is
// flushed after the rename. With a backup path, the file that was at the path
// then takes the backup's name (through a hard link, or a flushed copy where
// links are not possible), so the previous generation survives beside the new
// one; were that last step to fail, the older backup stays. 0 on success,
// otherwise the errno of the call that failed; on failure the path and the
// backup are as they were and no temporary file is left.
[[nodiscard]] int replaceFile(const std::string& path, const std::string& bytes, const std::string& backupPath);

// rename(2) and unlink(2) with their errno (0 on success).
int renameFile(const std::string& from, const std::string& to);
int removeFile(const std::string& path);
bool fileExists(const std::string& path);

// Creates (or empties) a file for writing that only its owner may read or
// write, whatever the umask; null with errno set when it cannot be opened.
FILE* createOwnerOnlyFile(const std::string& path);
// The mode of every file and folder the game makes: its owner's alone.
constexpr unsigned kOwnerOnlyFileMode = 0600;
constexpr unsigned kOwnerOnlyFolderMode = 0700;

// Removes the "*.tmp" files a killed writer left in a folder.
void removeTemporaryFiles(const std::string& folder);

// Fault injection for tests: the next calls of the given kind whose path
// ends with pathPart fail with the given errno (after `skip` calls that
// succeed; `count` failures, or every one when count is negative).
enum class FileCall { Open, Read, Write, Sync, Rename, Link };
void injectFileFault(FileCall call, int error, const std::string& pathPart = std::string(), int skip = 0,
                     int count = -1);
void clearFileFaults();

} // namespace KXP
