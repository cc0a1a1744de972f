#include "xml_cached_files_manager.h"

#include "log_system.h"
#include "xml_data_reader.h"

namespace KX {

XmlCachedFilesManager::~XmlCachedFilesManager() {
    for (Entry* entry : mEntries) {
        delete entry->reader;
        delete entry;
    }
    mEntries.clear();
}

std::string XmlCachedFilesManager::fileNameFor(const std::string& name) {
    size_t cut = name.rfind("_sprites");
    std::string base = cut == std::string::npos ? name : name.substr(0, cut);
    return base + "_sxml";
}

XmlDataReader* XmlCachedFilesManager::get(const char* package, const char* name) {
    std::string packageText = package ? package : "";
    std::string nameText = name ? name : "";
    Entry* found = nullptr;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (Entry* entry : mEntries) {
            if (!entry->lent && entry->name == nameText && entry->package == packageText) {
                entry->lent = true;
                found = entry;
                break;
            }
        }
    }
    if (found) {
        // The entry is lent now: only this thread touches its reader.
        found->reader->rewind();
        return found->reader;
    }

    // Parsing runs outside the lock so that other threads are not held up by
    // a large document; the new copy is lent from the start, so nobody else
    // can take it.
    Entry* entry = new Entry;
    entry->name = nameText;
    entry->package = packageText;
    entry->reader = new XmlDataReader;
    entry->lent = true;
    // A missing file leaves the reader empty; it is cached all the same.
    entry->reader->load(packageText, fileNameFor(nameText));

    int before = 0;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        before = int(mEntries.size());
        mEntries.push_back(entry);
    }
    writeLog(">>> XML Cache %s: %s (%i)", packageText.c_str(), nameText.c_str(), before);
    return entry->reader;
}

void XmlCachedFilesManager::release(XmlDataReader* reader) {
    std::lock_guard<std::mutex> lock(mMutex);
    for (Entry* entry : mEntries) {
        if (entry->reader == reader) {
            entry->lent = false;
        }
    }
}

void XmlCachedFilesManager::releaseUnused() {
    std::lock_guard<std::mutex> lock(mMutex);
    size_t i = 0;
    while (i < mEntries.size()) {
        Entry* entry = mEntries[i];
        if (entry->lent) {
            ++i;
            continue;
        }
        delete entry->reader;
        delete entry;
        mEntries.erase(mEntries.begin() + long(i));
    }
}

size_t XmlCachedFilesManager::entryCount() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mEntries.size();
}

} // namespace KX
