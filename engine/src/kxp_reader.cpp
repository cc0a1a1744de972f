#include "kxp_reader.h"

#include "file_system.h"
#include "kxp_file.h"
#include "log_system.h"
#include "wtimer.h"

#include <climits>
#include <cstring>

namespace KX {

namespace {

uint32_t littleEndian(const unsigned char* bytes) {
    return uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) | (uint32_t(bytes[2]) << 16) | (uint32_t(bytes[3]) << 24);
}

// The whole table comes in one read request; a file may still hand it out in
// pieces, so keep reading until it is complete or the file ends.
bool readFully(LocalFile& file, void* buffer, int64_t size) {
    char* out = static_cast<char*>(buffer);
    int64_t total = 0;
    while (total < size) {
        int64_t left = size - total;
        int got = file.read(out + total, left > INT_MAX ? INT_MAX : int(left));
        if (got <= 0) {
            return false;
        }
        total += got;
    }
    return true;
}

} // namespace

uint32_t KXPReader::hashName(const char* name) {
    uint32_t h = 0;
    for (const char* c = name; *c; ++c) {
        h = h * 31u + uint32_t(int32_t(static_cast<signed char>(*c)));
    }
    return h;
}

KXPReader::HashTable::HashTable(TableEntry* entries, uint32_t count)
    : mEntries(entries), mHashes(new uint32_t[count]), mCount(count) {
    for (uint32_t i = 0; i < count; ++i) {
        mHashes[i] = hashName(entries[i].name);
    }
}

const KXPReader::TableEntry* KXPReader::HashTable::find(const char* key) const {
    if (mCount == 0 || !key) {
        return nullptr;
    }
    const uint32_t hash = hashName(key);
    uint32_t slot = hash % mCount;
    // Walks every slot once (and the first twice), so an entry is found
    // wherever a writer put it.
    for (uint64_t tries = 0; tries <= uint64_t(mCount); ++tries) {
        if (mHashes[slot] == hash && strcmp(mEntries[slot].name, key) == 0) {
            return &mEntries[slot];
        }
        slot = slot + 1 == mCount ? 0 : slot + 1;
    }
    return nullptr;
}

KXPReader::KXPReader() { openArchive(contentDirectory + "/data.kxp"); }

KXPReader::KXPReader(const std::string& archivePath) { openArchive(archivePath); }

KXPReader::~KXPReader() {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mArchive.close();
    delete mTable;
    mTable = nullptr;
}

void KXPReader::openArchive(const std::string& archivePath) {
    writeLog("sizeof(TableEntry) = %i", int(sizeof(TableEntry)));
    if (!mArchive.open(archivePath)) {
        writeLog("ERROR: Failed to open KXP archive.");
        return;
    }
    mArchiveSize = mArchive.size();
    unsigned char header[kHeaderSize];
    if (!readFully(mArchive, header, kHeaderSize)) {
        writeLog("ERROR: KXP archive is shorter than its header.");
        mArchive.close();
        return;
    }
    mHeader0 = littleEndian(header);
    mHeader1 = littleEndian(header + 4);
    mCount = littleEndian(header + 8);
    initHashTable();
}

void KXPReader::initHashTable() {
    writeLog("KXP Archive total files: %i", int(mCount));
    writeLog("KXP Hash table size: %i", int(mCount * 140u));
    WTimer timer;

    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mArchive.seek(kHeaderSize);
    delete mTable;
    mTable = nullptr;

    if (mCount == 0) {
        assertFailed("KX", "KXP must contain at least one file", "kxp_reader", 54);
        breakpointTrap();
    }
    // A damaged count must not become a huge allocation or a read past the end.
    int64_t tableBytes = int64_t(mCount) * int64_t(sizeof(TableEntry));
    if (tableBytes > mArchiveSize - kHeaderSize) {
        writeLog("ERROR: KXP archive is damaged: %u entries do not fit in %lld bytes.", unsigned(mCount),
                 static_cast<long long>(mArchiveSize));
        mArchive.close();
        return;
    }
    TableEntry* entries = new TableEntry[mCount]();
    if (!readFully(mArchive, entries, tableBytes)) {
        writeLog("ERROR: KXP archive is damaged: its table cannot be read.");
        delete[] entries;
        mArchive.close();
        return;
    }
    for (uint32_t i = 0; i < mCount; ++i) {
        // A name that fills its field has lost its terminator; cut it there
        // so comparisons stay inside the entry.
        entries[i].name[kNameSize - 1] = '\0';
        const unsigned char* raw = reinterpret_cast<const unsigned char*>(&entries[i].offset);
        entries[i].offset = littleEndian(raw);
        entries[i].size = littleEndian(raw + 4);
    }
    mTable = new HashTable(entries, mCount);

    writeLog("hash table loaded in %.2f", double(timer.getElapsed()));
    writeLog("initHashTable done");
}

File* KXPReader::open(const std::string& path) {
    if (!mTable) {
        return nullptr;
    }
    const TableEntry* entry = mTable->find(path.c_str());
    if (!entry) {
        return nullptr;
    }
    // An entry must lie inside the archive; a damaged one would hand out
    // bytes that belong to nothing.
    if (int64_t(entry->offset) + int64_t(entry->size) > mArchiveSize || entry->size > uint32_t(INT_MAX)) {
        writeLog("ERROR: KXP entry '%s' lies outside the archive.", entry->name);
        return nullptr;
    }
    KXPFile* file = new KXPFile(&mArchive, &mMutex, int(entry->offset), int(entry->size));
    file->open(path);
    return file;
}

} // namespace KX
