/*
 * Builds and checks save files, and reads and replaces them on disk. encode() and decode() share
 * the byte transform and the checksum. writeAtomically() uses the same check to decide whether the
 * file it replaces is kept as the backup. fullPath() gives an empty path when there is no per-user
 * folder, and writeAtomically() then refuses to write.
 */
#include "game/shell/save_file_codec.h"

#include "file_system.h"

#include "kx_files.h"

#include <cerrno>

namespace {

void putInt64(std::string& out, size_t offset, int64_t value) {
    uint64_t bits = uint64_t(value);
    for (size_t i = 0; i < 8; ++i) {
        // Byte i holds bits 8i to 8i+7, so the lowest byte comes first.
        out[offset + i] = char(uint8_t(bits >> (8 * i)));
    }
}

int64_t getInt64(const std::string& in, size_t offset) {
    uint64_t bits = 0;
    for (size_t i = 0; i < 8; ++i) {
        bits |= uint64_t(uint8_t(in[offset + i])) << (8 * i);
    }
    return int64_t(bits);
}

// Undoes the byte transform of the text behind the header; returns its sum.
int64_t decodeText(const std::string& file, std::string& plain) {
    plain.resize(file.size() - SaveFileCodec::kHeaderSize);
    const char* text = file.data() + SaveFileCodec::kHeaderSize;
    int64_t sum = 0;
    for (size_t i = 0; i < plain.size(); ++i) {
        // The transform is its own inverse in 8 bits: 'A' (65) is stored as 62 and read back as
        // 65, and 200 is stored as 183.
        const uint8_t b = uint8_t(127 - uint8_t(text[i]));
        plain[i] = char(b);
        // Each byte is added as signed, so bytes above 127 subtract: 0xC3 adds -61.
        sum += int8_t(b);
    }
    return sum;
}

} // namespace

// Gives the same sum that encode() stores, so text can be checked against a header.
int64_t SaveFileCodec::checksum(const std::string& plain) {
    int64_t sum = 0;
    for (char c : plain) {
        sum += int8_t(c);
    }
    return sum;
}

std::string SaveFileCodec::encode(const std::string& plain, int64_t version) {
    std::string file(kHeaderSize + plain.size(), '\0');
    int64_t sum = 0;
    char* text = file.data() + kHeaderSize;
    for (size_t i = 0; i < plain.size(); ++i) {
        const uint8_t b = uint8_t(plain[i]);
        sum += int8_t(b);
        text[i] = char(uint8_t(127 - b));
    }
    putInt64(file, 0, version);
    putInt64(file, 8, sum);
    return file;
}

SaveFileCodec::Status SaveFileCodec::decode(const std::string& file, int64_t expectedVersion, std::string& plain) {
    plain.clear();
    if (file.size() < kHeaderSize) {
        return Status::WrongSize;
    }
    const int64_t version = getInt64(file, 0);
    if (version != expectedVersion && version != kCommonVersion) {
        return Status::WrongVersion;
    }
    // A file of exactly 16 bytes decodes to empty text with sum 0, so it passes only when the
    // stored checksum is 0.
    if (decodeText(file, plain) != getInt64(file, 8)) {
        plain.clear();
        return Status::WrongChecksum;
    }
    return Status::Ok;
}

std::string SaveFileCodec::fullPath(const char* fileName) {
    // Built as a string: a long per-user folder is never cut into another path.
    std::string folder;
    if (KX::FileSystem::checkInstance()->getUserDataFolder(folder) != 0 || folder.empty()) {
        // Without a folder of the player's own the name alone would be a
        // file in whatever folder the game was started from.
        return std::string();
    }
    return folder + fileName;
}

std::string SaveFileCodec::backupPath(const std::string& path) { return path.empty() ? path : path + ".bak"; }

bool SaveFileCodec::writeAtomically(const std::string& path, const std::string& bytes) {
    if (path.empty()) {
        return false;
    }
    std::string current;
    const int read = KXP::readWholeFile(path, current, kMaxFileSize);
    // A missing file is accepted: there is nothing to keep, and the new file goes in without a
    // backup.
    if (read != 0 && !KXP::isMissingFileError(read)) {
        // A file we cannot read may still hold the player's progress.
        return false;
    }
    std::string plain;
    // The current file counts as good only if it was read, is at least a header long and its text
    // matches its stored sum.
    const bool currentIsGood = read == 0 && current.size() >= kHeaderSize &&
                               decodeText(current, plain) == getInt64(current, 8);
    // An empty backup path is passed when there is no good current file.
    return KXP::replaceFile(path, bytes, currentIsGood ? backupPath(path) : std::string()) == 0;
}

int SaveFileCodec::readWhole(const std::string& path, std::string& bytes) {
    const int error = KXP::readWholeFile(path, bytes, kMaxFileSize);
    if (error == 0) {
        return 0;
    }
    if (error == EFBIG) {
        return 3;
    }
    // Any other read error on a file that exists gives 1, so callers can tell an unreadable file
    // from an absent one.
    return KXP::isMissingFileError(error) ? 2 : 1;
}
