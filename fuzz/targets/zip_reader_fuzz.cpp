// A zip archive: the reader's directory walk, then every entry it names
// opened and read to its end.
#include "fuzz_support.h"

#include "zip_reader.h"

#include <unzip.h>

#include <memory>
#include <vector>

namespace {

// The entry names the archive's own directory gives (at most 64).
std::vector<std::string> entryNames(const std::string& path) {
    std::vector<std::string> names;
    // An archive minizip cannot open yields no names, so only the missing name below is tried.
    unzFile zip = unzOpen(path.c_str());
    if (!zip) {
        return names;
    }
    // The walk ends at the first status other than UNZ_OK or at 64 names, whichever comes first.
    for (int status = unzGoToFirstFile(zip); status == UNZ_OK && names.size() < 64; status = unzGoToNextFile(zip)) {
        char name[256];
        unz_file_info info;
        if (unzGetCurrentFileInfo(zip, &info, name, sizeof(name), nullptr, 0, nullptr, 0) != UNZ_OK) {
            break;
        }
        // The last byte is forced to zero, so push_back reads at most 255 characters even when a
        // long name fills the buffer.
        name[sizeof(name) - 1] = '\0';
        names.push_back(name);
    }
    unzClose(zip);
    return names;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KXFuzz::setUp();
    std::string path = KXFuzz::writeContentFile("fuzz", "fuzz.zip", data, size);
    std::vector<std::string> names = entryNames(path);
    // A name absent from every archive is added so the reader's not-found path runs on each input.
    names.push_back("missing/name.png");
    // The reader opens the global archive path, so it points at this input for the run and is put
    // back afterwards.
    std::string saved = KX::zipArchivePath;
    KX::zipArchivePath = path;
    KXFuzz::guarded([&] {
        KX::ZipReader reader;
        char buffer[4096];
        for (const std::string& name : names) {
            std::unique_ptr<KX::File> file(reader.open(name));
            if (!file) {
                continue;
            }
            file->size();
            // Each entry is read in 4096-byte chunks until read returns zero or less.
            while (file->read(buffer, sizeof(buffer)) > 0) {
                file->tell();
            }
        }
    });
    KX::zipArchivePath = saved;
    return 0;
}
