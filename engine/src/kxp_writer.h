// Builds package archives in the layout KXPReader reads: header, a table of one
// slot per entry placed by linear probing from the name hash, then the data.
// Used by the packer tool and by tests that need archives.
#pragma once

#include <string>
#include <vector>

namespace KX {

class KXPWriter {
public:
    // The two header words the reader keeps but never interprets: "KXP1" and
    // the layout version.
    static constexpr unsigned kMagic = 0x3150584Bu;
    static constexpr unsigned kVersion = 1;

    // False (and nothing added) for an empty name, a name of 128 bytes or
    // more, or a name added before.
    bool addEntry(const std::string& name, const std::string& bytes);
    size_t entryCount() const { return mEntries.size(); }

    // The whole archive; empty when there are no entries or the data would
    // not fit the 32-bit offsets.
    std::string build() const;
    // Writes build() to a temporary file beside path and renames it over.
    bool write(const std::string& path) const;

private:
    struct Entry {
        std::string name;
        std::string bytes;
    };
    std::vector<Entry> mEntries;
};

} // namespace KX
