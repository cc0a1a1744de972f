// Reads a level file by resource name and builds the board from it in a
// fixed order: size, elements, cells and pre-placed tokens, spawn rules, the
// random fill, statistics, camera, entry cells, level mode, goals, and last
// the message that the level has started.
#pragma once

#include "game/core/level_info.h"

#include <string>

namespace M3 {

class Match3GameBase;
struct TokenPrototype;

class GameFieldLevelLoader {
public:
    explicit GameFieldLevelLoader(Match3GameBase* owner) : mOwner(owner) {}

    // 0 when the level was built; 1 for a null name, a size below 1 by 1 or
    // beyond what the board can hold, or a token it places or spawns whose
    // scene could not be loaded; otherwise the failed read's code.
    // Nothing of the board changes unless it returns 0.
    int loadLevel(const char* name);
    // A prototype whose top layer can spawn, or null when there is none.
    const TokenPrototype* getRandomSpawnablePrototype();

    Match3GameBase* mOwner;
    LevelInfo mLevelInfo;
    std::string mLevelName;
};

} // namespace M3
