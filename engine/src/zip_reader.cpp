/*
 * Serves files from one zip archive whose path is fixed on first use. The first open call opens
 * the archive, walks its central directory once into mCache, and puts that same handle into mPool.
 * Each ZippedFile then borrows a handle with takeHandle and hands it back with returnHandle, with
 * mPoolMutex guarding the pool.
 */
#include "zip_reader.h"

#include "file_system.h"
#include "log_system.h"
#include "wtimer.h"
#include "zipped_file.h"

#include <unzip.h>

namespace KX {

std::string zipArchivePath;

ZipReader::~ZipReader() {
    closeHandles();
    mCache.clear();
}

File* ZipReader::open(const std::string& path) {
    if (zipArchivePath.empty()) {
        zipArchivePath = contentDirectory + "data.zip";
    }
    // When the archive cannot be opened, mOpened stays false, so every later call tries again and
    // returns null.
    if (!mOpened) {
        mArchivePath = zipArchivePath;
        unzFile handle = unzOpen(mArchivePath.c_str());
        if (handle) {
            mOpened = true;
            cacheFileLocationInfo(handle);
            returnHandle(handle);
        }
        if (!mOpened) {
            return nullptr;
        }
    }
    // takeHandle may yield null when a new unzOpen fails; ZippedFile::open then returns false and
    // the file is deleted.
    ZippedFile* file = new ZippedFile(this, takeHandle());
    if (file->open(path)) {
        return file;
    }
    delete file;
    return nullptr;
}

void ZipReader::cacheFileLocationInfo(void* handle) {
    WTimer timer;
    unzFile zip = static_cast<unzFile>(handle);
    int status = unzGoToFirstFile(zip);
    while (status == UNZ_OK) {
        char name[256];
        unz_file_info info;
        if (unzGetCurrentFileInfo(zip, &info, name, sizeof(name), nullptr, 0, nullptr, 0) != UNZ_OK) {
            break;
        }
        // Forces a terminator in case the name filled the buffer.
        name[sizeof(name) - 1] = '\0';
        unz_file_pos place;
        if (unzGetFilePos(zip, &place) == UNZ_OK) {
            Position position;
            position.directoryOffset = place.pos_in_zip_directory;
            position.fileNumber = place.num_of_file;
            // A name seen twice keeps the later entry's place.
            mCache[name] = position;
        }
        status = unzGoToNextFile(zip);
    }
    writeLog("ZipReader::cacheFileLocationInfo: done in %.2f msec", double(timer.getElapsed()) * 1000.0);
}

void* ZipReader::takeHandle() {
    std::lock_guard<std::recursive_mutex> lock(mPoolMutex);
    if (!mOpened) {
        return nullptr;
    }
    if (!mPool.empty()) {
        void* handle = mPool.back();
        mPool.pop_back();
        return handle;
    }
    // An empty pool opens a fresh handle, so the pool grows to the most files that were open at
    // once.
    return unzOpen(mArchivePath.c_str());
}

void ZipReader::returnHandle(void* handle) {
    if (!handle) {
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(mPoolMutex);
    mPool.push_back(handle);
}

void ZipReader::closeHandles() {
    std::lock_guard<std::recursive_mutex> lock(mPoolMutex);
    for (void* handle : mPool) {
        unzCloseCurrentFile(static_cast<unzFile>(handle));
        unzClose(static_cast<unzFile>(handle));
    }
    mPool.clear();
}

bool ZipReader::findPosition(const std::string& name, Position& position) const {
    auto found = mCache.find(name);
    if (found == mCache.end()) {
        return false;
    }
    position = found->second;
    return true;
}

size_t ZipReader::pooledHandles() {
    std::lock_guard<std::recursive_mutex> lock(mPoolMutex);
    return mPool.size();
}

} // namespace KX
