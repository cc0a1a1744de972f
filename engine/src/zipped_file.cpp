/*
 * Reads one archive entry through a handle borrowed from a ZipReader. open finds the entry by its
 * cached place and opens it, and read pulls decompressed bytes. close or the destructor hands the
 * handle back to the reader's pool, or closes it when there is no reader.
 */
#include "zipped_file.h"

#include "win32.h"
#include "zip_reader.h"

#include <climits>
#include <cstring>
#include <unzip.h>

namespace KX {

ZippedFile::ZippedFile(ZipReader* reader, void* handle) : mReader(reader), mHandle(handle) {}

ZippedFile::~ZippedFile() { giveBack(); }

void ZippedFile::giveBack() {
    if (!mHandle) {
        return;
    }
    // The entry is closed first so a pooled handle carries no open entry; clearing mHandle below
    // makes a second call do nothing.
    if (mEntryOpen) {
        unzCloseCurrentFile(static_cast<unzFile>(mHandle));
        mEntryOpen = false;
    }
    if (mReader) {
        mReader->returnHandle(mHandle);
    } else {
        unzClose(static_cast<unzFile>(mHandle));
    }
    mHandle = nullptr;
}

bool ZippedFile::open(const std::string& path) {
    mName = path;
    // "/data/a.xml" is looked up as "data/a.xml".
    if (!mName.empty() && mName[0] == '/') {
        mName.erase(0, 1);
    }
    if (!mHandle || !locate()) {
        return false;
    }
    if (unzOpenCurrentFile(static_cast<unzFile>(mHandle)) != UNZ_OK) {
        return false;
    }
    mEntryOpen = true;
    mOpen = true;
    return true;
}

bool ZippedFile::locate() {
    // Stored names are in the OEM code page and never longer than 255 bytes.
    if (mName.size() > 255) {
        return false;
    }
    char oemName[256];
    CharToOemA(mName.c_str(), oemName);

    ZipReader::Position position;
    if (!mReader || !mReader->findPosition(oemName, position)) {
        return false;
    }
    unz_file_pos place;
    place.pos_in_zip_directory = position.directoryOffset;
    place.num_of_file = position.fileNumber;
    unzFile zip = static_cast<unzFile>(mHandle);
    if (unzGoToFilePos(zip, &place) != UNZ_OK) {
        return false;
    }
    unz_file_info info;
    if (unzGetCurrentFileInfo(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
        return false;
    }
    // mSize is an int, so larger entries are refused.
    if (info.uncompressed_size > uLong(INT_MAX)) {
        return false;
    }
    mSize = int(info.uncompressed_size);
    return true;
}

int ZippedFile::read(void* buffer, int count) {
    if (!mOpen || !mHandle || !buffer || count <= 0) {
        return 0;
    }
    int got = unzReadCurrentFile(static_cast<unzFile>(mHandle), buffer, unsigned(count));
    // A negative result is minizip's error code: the file closes, returns its handle, and later
    // reads give 0.
    if (got < 0) {
        close();
        return got;
    }
    mRead += got;
    return got;
}

int ZippedFile::close() {
    if (mOpen) {
        mOpen = false;
        giveBack();
    }
    return 0;
}

} // namespace KX
