// A package archive: the header and name table, then every file it lists
// opened and read to its end.
#include "fuzz_support.h"

#include "kxp_reader.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KXFuzz::setUp();
    std::string path = KXFuzz::writeContentFile("fuzz", "fuzz.kxp", data, size);
    KXFuzz::guarded([&] {
        KX::KXPReader reader(path);
        const KX::KXPReader::HashTable* table = reader.getTable();
        if (!table) {
            return;
        }
        char buffer[4096];
        uint32_t count = table->count() < 64 ? table->count() : 64;
        for (uint32_t i = 0; i < count; ++i) {
            std::unique_ptr<KX::File> file(reader.open(table->entries()[i].name));
            if (!file) {
                continue;
            }
            file->size();
            while (file->read(buffer, sizeof(buffer)) > 0) {
                file->tell();
            }
        }
        reader.open("missing/name.png");
    });
    return 0;
}
