// The boosters the player puts into the profile's slots before a level. The
// level controller binds itself here and asks for the selected boosters at
// every level start; the boosters themselves are not built yet, so applying
// them only resets what a booster may have set for the previous level.
#pragma once

#include "singleton.h"

namespace M3 {

class Match3GameExtension;

class BoosterSystem : public KX::Singleton<BoosterSystem> {
public:
    BoosterSystem() = default;

    void bind(Match3GameExtension* game) { mGame = game; }
    void initEffects() {}
    void applySelectedBoosters();
    void update(float dt) { (void)dt; }
    void render() {}

    Match3GameExtension* mGame = nullptr;
};

} // namespace M3
