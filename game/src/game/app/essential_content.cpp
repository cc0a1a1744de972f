#include "game/app/essential_content.h"

#include "fatal_error.h"
#include "file_system.h"

namespace M3 {

void checkEssentialContent() {
    // The first level of the campaign stands for them all.
    if (!KX::FileSystem::checkInstance()->isRegistered("default", "level_1_1_lvl")) {
        KX::assertFailed("M3",
                         "The package script /packages/levels.lua could not be loaded (or lists no level_1_1_lvl): "
                         "the game cannot run without the levels it lists",
                         "essential_content", 12);
        KX::breakpointTrap();
    }
}

} // namespace M3
