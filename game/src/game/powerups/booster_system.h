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

    static constexpr int kBoosterKinds = 7;
    // Crystals a booster kind costs (0 to 6); an unknown kind costs nothing.
    // Until the boosters read their configuration every kind costs 100.
    int getBoosterPrice(int kind) const { return kind >= 0 && kind < kBoosterKinds ? mPrices[kind] : 0; }

    int mPrices[kBoosterKinds] = {100, 100, 100, 100, 100, 100, 100};

    Match3GameExtension* mGame = nullptr;
};

} // namespace M3
