// The engine's package archive "data.kxp": files back to back behind a table
// of their names, hashed for linear probing. The table is read once; every
// file of the archive reads through the one open archive file.
#pragma once

#include "file.h"
#include "local_file.h"

#include <cstdint>
#include <mutex>

namespace KX {

class KXPReader : public FileReader {
public:
    static constexpr int kNameSize = 128;
    static constexpr int kHeaderSize = 12;

    struct TableEntry {
        char name[kNameSize];
        uint32_t offset;
        uint32_t size;
    };
    static_assert(sizeof(TableEntry) == 136, "the archive's table entries are 136 bytes");

    class HashTable {
    public:
        // Takes the entries; their names must be terminated.
        HashTable(TableEntry* entries, uint32_t count);
        ~HashTable() {
            delete[] mEntries;
            delete[] mHashes;
        }
        HashTable(const HashTable&) = delete;
        HashTable& operator=(const HashTable&) = delete;

        const TableEntry* find(const char* key) const;
        uint32_t count() const { return mCount; }
        const TableEntry* entries() const { return mEntries; }

    private:
        TableEntry* mEntries;
        // Each slot's name hash: a probe walk over a full table passes many
        // slots, and most of them are ruled out without touching their names.
        uint32_t* mHashes;
        uint32_t mCount;
    };

    // The hash every slot is placed by: h * 31 + each byte taken as signed.
    static uint32_t hashName(const char* name);

    // Over the content folder's "data.kxp".
    KXPReader();
    // Over any archive file.
    explicit KXPReader(const std::string& archivePath);
    ~KXPReader() override;

    KXPReader(const KXPReader&) = delete;
    KXPReader& operator=(const KXPReader&) = delete;

    File* open(const std::string& path) override;

    const HashTable* getTable() const { return mTable; }
    uint32_t getHeaderWord(int index) const { return index == 0 ? mHeader0 : mHeader1; }

private:
    void openArchive(const std::string& archivePath);
    void initHashTable();

    HashTable* mTable = nullptr;
    uint32_t mHeader0 = 0;
    uint32_t mHeader1 = 0;
    uint32_t mCount = 0;
    LocalFile mArchive;
    int64_t mArchiveSize = 0;
    std::recursive_mutex mMutex;
};

} // namespace KX
