// The patch list: the input is the plain text of "patch_info.dat", stored
// through the save container in a per-user folder that holds a few files, and
// read and applied by the patch system as at start.
#include "fuzz_support.h"

#include "config_manager.h"
#include "game/shell/remote_patch_system.h"
#include "game/shell/save_file_codec.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

void writeUserFile(const char* name, const std::string& bytes) {
    std::string path = SaveFileCodec::fullPath(name);
    FILE* file = fopen(path.c_str(), "wb");
    if (file) {
        fwrite(bytes.data(), 1, bytes.size(), file);
        fclose(file);
    }
}

// Applying the list rebuilds the file index for the current platform, which
// the configuration names: a content folder of one platform and no files.
void setUpConfiguration() {
    if (KX::ConfigManager::instance()) {
        return;
    }
    const std::string config = "config = { platforms = { { name = \"pc\", directories = { \"common\" },\n"
                               "  resolution = { 1024, 768 } } }, currentPlatform = \"pc\",\n"
                               "  currentLanguage = \"en\", defaultLanguage = \"en\" }\n";
    const std::string filelist = "directories = { common = { } }\n";
    KXFuzz::writeContentFile("config", "config.lua", reinterpret_cast<const uint8_t*>(config.data()), config.size());
    KXFuzz::writeContentFile("filelist.lua", "filelist.lua", reinterpret_cast<const uint8_t*>(filelist.data()),
                             filelist.size());
    (new KX::ConfigManager)->load();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KXFuzz::setUp();
    setUpConfiguration();
    static const std::string userFolder = KXFuzz::contentFolder() + "user";
    setenv("XDG_DATA_HOME", userFolder.c_str(), 1);
    std::error_code ignored;
    std::filesystem::remove_all(userFolder, ignored);

    std::string input(reinterpret_cast<const char*>(data), size);
    KXFuzz::guarded([&] {
        writeUserFile("patch_info.dat", SaveFileCodec::encode(input, 0));
        writeUserFile("music.ogg", "OggS");
        writeUserFile("strings.xml", "<root/>");
        M3::RemotePatchSystem patches;
        patches.load();
    });
    return 0;
}
