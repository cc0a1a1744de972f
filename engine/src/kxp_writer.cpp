/*
 * Builds one archive image in memory and then writes it to disk. addEntry keeps names unique,
 * non-empty and short enough for the reader's 128-byte name field. build lays out the 12-byte
 * header, one table slot per entry and then the data back to back, placing each entry by the same
 * hash and wrap-around probe that the reader's find walks. write saves build()'s bytes to a
 * temporary file and renames it over the target only after a complete write.
 */
#include "kxp_writer.h"

#include "kxp_reader.h"

#include <climits>
#include <cstdio>
#include <cstring>

namespace KX {

namespace {

// Stores value little-endian in out[at] to out[at + 3]; the string must already cover them,
// because operator[] does not grow it.
void putWord(std::string& out, size_t at, unsigned value) {
    out[at + 0] = char(value & 0xFF);
    out[at + 1] = char((value >> 8) & 0xFF);
    out[at + 2] = char((value >> 16) & 0xFF);
    out[at + 3] = char((value >> 24) & 0xFF);
}

} // namespace

bool KXPWriter::addEntry(const std::string& name, const std::string& bytes) {
    // The length limit leaves the last byte of the field for the terminator, and an embedded zero
    // is refused because the reader compares only up to the first zero.
    if (name.empty() || name.size() >= size_t(KXPReader::kNameSize) || name.find('\0') != std::string::npos) {
        return false;
    }
    // The reader's probe stops at the first matching name, so a second entry with the same name
    // could never be found.
    for (const Entry& entry : mEntries) {
        if (entry.name == name) {
            return false;
        }
    }
    mEntries.push_back(Entry{name, bytes});
    return true;
}

std::string KXPWriter::build() const {
    const size_t count = mEntries.size();
    if (count == 0) {
        return std::string();
    }
    const size_t entrySize = sizeof(KXPReader::TableEntry);
    // For 3 entries: 12 + 3 * 136 = 420, so the first entry's data starts at byte 420.
    const size_t tableEnd = size_t(KXPReader::kHeaderSize) + count * entrySize;
    size_t total = tableEnd;
    for (const Entry& entry : mEntries) {
        total += entry.bytes.size();
    }
    // The reader's files count in signed 32-bit.
    if (total > size_t(INT_MAX)) {
        return std::string();
    }

    std::string out(total, '\0');
    putWord(out, 0, kMagic);
    putWord(out, 4, kVersion);
    putWord(out, 8, unsigned(count));

    std::vector<bool> taken(count, false);
    size_t offset = tableEnd;
    for (const Entry& entry : mEntries) {
        // There are exactly count slots for count entries, so this wrap-around walk always meets a
        // free slot and ends.
        size_t slot = KXPReader::hashName(entry.name.c_str()) % count;
        while (taken[slot]) {
            slot = slot + 1 == count ? 0 : slot + 1;
        }
        taken[slot] = true;
        size_t at = size_t(KXPReader::kHeaderSize) + slot * entrySize;
        // out starts zero-filled, so the bytes after the name already terminate it.
        memcpy(&out[at], entry.name.data(), entry.name.size());
        putWord(out, at + KXPReader::kNameSize, unsigned(offset));
        putWord(out, at + KXPReader::kNameSize + 4, unsigned(entry.bytes.size()));
        if (!entry.bytes.empty()) {
            memcpy(&out[offset], entry.bytes.data(), entry.bytes.size());
        }
        offset += entry.bytes.size();
    }
    return out;
}

bool KXPWriter::write(const std::string& path) const {
    std::string archive = build();
    if (archive.empty()) {
        return false;
    }
    std::string temporary = path + ".tmp";
    FILE* out = fopen(temporary.c_str(), "wb");
    if (!out) {
        return false;
    }
    bool ok = fwrite(archive.data(), 1, archive.size(), out) == archive.size();
    ok = fclose(out) == 0 && ok;
    if (!ok || rename(temporary.c_str(), path.c_str()) != 0) {
        remove(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace KX
