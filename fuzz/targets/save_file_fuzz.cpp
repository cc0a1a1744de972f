// Save files and profiles: the input is the plain XML text of a save file.
// Stored through the save container (so that its checksum holds) as the
// profile list and as the files of the first profiles, it is read the way
// the game reads them at start: the list, then the current profile's
// settings, achievements and tutorials. The raw input is also handed to the
// container's own checks.
#include "fuzz_support.h"

#include "game/shell/save_file_codec.h"
#include "game/shell/tolvaro_profile_system.h"

#include <cstdlib>
#include <filesystem>

namespace {

void writeSave(const char* name, const std::string& bytes) {
    std::string path = SaveFileCodec::fullPath(name);
    FILE* file = fopen(path.c_str(), "wb");
    if (file) {
        fwrite(bytes.data(), 1, bytes.size(), file);
        fclose(file);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KXFuzz::setUp();
    static const std::string userFolder = KXFuzz::contentFolder() + "user";
    setenv("XDG_DATA_HOME", userFolder.c_str(), 1);
    std::error_code ignored;
    std::filesystem::remove_all(userFolder, ignored);

    std::string input(reinterpret_cast<const char*>(data), size);
    KXFuzz::guarded([&] {
        std::string plain;
        SaveFileCodec::decode(input, M3::TolvaroProfileSystem::kSaveVersion, plain);

        std::string file = SaveFileCodec::encode(input, M3::TolvaroProfileSystem::kSaveVersion);
        for (const char* name : {"profiles_list.dat", "profile0_settings.dat", "profile1_settings.dat",
                                 "profile0_achivments.dat", "profile0_tutorials.dat"}) {
            writeSave(name, file);
        }
        delete new M3::TolvaroProfileSystem;
    });
    return 0;
}
