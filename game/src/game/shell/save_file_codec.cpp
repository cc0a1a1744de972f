#include "game/shell/save_file_codec.h"

#include "file_system.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

void putInt64(std::string& out, size_t offset, int64_t value) {
    uint64_t bits = uint64_t(value);
    for (size_t i = 0; i < 8; ++i) {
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

bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        size -= size_t(written);
    }
    return true;
}

} // namespace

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
    plain.resize(file.size() - kHeaderSize);
    const char* text = file.data() + kHeaderSize;
    int64_t sum = 0;
    for (size_t i = 0; i < plain.size(); ++i) {
        const uint8_t b = uint8_t(127 - uint8_t(text[i]));
        plain[i] = char(b);
        sum += int8_t(b);
    }
    if (sum != getInt64(file, 8)) {
        plain.clear();
        return Status::WrongChecksum;
    }
    return Status::Ok;
}

std::string SaveFileCodec::fullPath(const char* fileName) {
    // Built as a string: a long per-user folder is never cut into another path.
    std::string folder;
    KX::FileSystem::checkInstance()->getUserDataFolder(folder);
    return folder + fileName;
}

bool SaveFileCodec::writeAtomically(const std::string& path, const std::string& bytes) {
    const std::string temporary = path + ".tmp";
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    bool ok = writeAll(fd, bytes.data(), bytes.size());
    // The rename must not reach the disk before the data it points at.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (ok) {
        ok = std::rename(temporary.c_str(), path.c_str()) == 0;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
    }
    return ok;
}

int SaveFileCodec::readWhole(const std::string& path, std::string& bytes) {
    bytes.clear();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        return 2;
    }
    int result = 1;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        long length = std::ftell(file);
        if (length >= 0 && std::fseek(file, 0, SEEK_SET) == 0) {
            bytes.resize(size_t(length));
            if (length == 0 || std::fread(bytes.data(), 1, size_t(length), file) == size_t(length)) {
                result = 0;
            } else {
                bytes.clear();
            }
        }
    }
    std::fclose(file);
    return result;
}
