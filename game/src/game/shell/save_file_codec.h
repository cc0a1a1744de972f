// The container every save file uses: an 8-byte version, an 8-byte checksum
// (the sum of the plain text bytes taken as signed 8-bit values) and the XML
// text with every byte b stored as 127 - b, all integers little-endian.
#pragma once

#include <cstdint>
#include <string>

class SaveFileCodec {
public:
    static constexpr size_t kHeaderSize = 16;
    // Accepted by every reader whatever version it expects.
    static constexpr int64_t kCommonVersion = 11;

    // Far above anything the game writes: a larger file is damaged, and is
    // refused without being read whole.
    static constexpr size_t kMaxFileSize = 16 * 1024 * 1024;

    enum class Status { Ok, WrongSize, WrongVersion, WrongChecksum };

    // The sum of the bytes as signed 8-bit values.
    static int64_t checksum(const std::string& plain);
    // The whole file for the plain text.
    static std::string encode(const std::string& plain, int64_t version);
    // Checks size, version and checksum in that order; on Ok, plain holds the text.
    static Status decode(const std::string& file, int64_t expectedVersion, std::string& plain);

    // The per-user data folder followed by the file name; empty when there
    // is no folder of the player's own to save in, and then nothing is read
    // or written.
    static std::string fullPath(const char* fileName);
    // Where the previous good generation of a save file is kept (empty for
    // an empty path).
    static std::string backupPath(const std::string& path);
    // Replaces the file at the path so that a kill at any moment leaves the
    // old or the new file whole; a file there that passes its checksum is kept
    // first as the backup (a damaged one is not, so the backup stays the last
    // good one). A file there that exists but cannot be read is never
    // replaced. False (and nothing changed at the path) on failure.
    [[nodiscard]] static bool writeAtomically(const std::string& path, const std::string& bytes);
    // Reads a whole file: 0 on success, 2 when it does not exist, 1 when it
    // exists but cannot be opened or read whole, 3 when it is over
    // kMaxFileSize.
    [[nodiscard]] static int readWhole(const std::string& path, std::string& bytes);
};
