// The level's background: the scene file the level names, drawn in layers
// around the board. The background scene classes belong to level play;
// until they exist the board keeps only the file name.
#pragma once

#include <string>

namespace M3 {

class Match3GameBase;

class LevelBackground {
public:
    explicit LevelBackground(Match3GameBase* owner) : mOwner(owner) {}

    Match3GameBase* mOwner;
    std::string mFileName;
};

} // namespace M3
