// A level file: read by the level loader into a board built over the shipped
// board configuration, then played for a few frames so that the cells,
// tokens, spawn rules and goals it gave are all used.
#include "config_manager.h"
#include "fuzz_support.h"

#include "game/core/game_field_level_loader.h"
#include "game/core/match3_game_base.h"
#include "game/shell/game_message_dispatcher.h"

#include <fstream>
#include <iterator>

namespace {

void registerConfiguration() {
    static bool registered = false;
    if (registered) {
        return;
    }
    registered = true;
    const std::string folder = GLINTMOOR_SOURCE_DIR "/content/media/config/";
    for (const char* name : {"game_field_config", "token_prototypes", "game_elements"}) {
        std::ifstream in(folder + name + ".xml", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        KXFuzz::writeContentFile(std::string(name) + "_xml", std::string(name) + ".xml",
                                 reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    new KX::ConfigManager;
    new M3::GameMessageDispatcher;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KXFuzz::setUp();
    registerConfiguration();
    KXFuzz::writeContentFile("fuzz_level_xml", "fuzz_level.xml", data, size);
    KXFuzz::guarded([&] {
        M3::Match3GameBase game;
        game.init();
        if (game.mLevelLoader->loadLevel("fuzz_level_xml") != 0) {
            return;
        }
        for (int frame = 0; frame < 30; ++frame) {
            game.update(1.0f / 15.0f);
        }
    });
    return 0;
}
