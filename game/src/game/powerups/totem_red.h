// Throws fireballs at random plain tokens: a small one destroys the 2 by 2
// block whose top-left cell it hits, a big one the plus around its target.
#pragma once

#include "game/powerups/fireball_totem.h"

#include <vector>

namespace M3 {

class GameFieldToken;

class TotemRed : public FireballTotem {
public:
    enum Key { FireballKey = 1, SmallExplosionKey = 2, BigExplosionKey = 3 };

    struct Target {
        int32_t x = 0;
        int32_t y = 0;
        int32_t big = 0;
    };

    explicit TotemRed(Match3GameExtension* game);

    // Small and big fireballs of an upgrade level; none outside 1..4.
    static void fireballsForLevel(int level, int& small, int& big);

    std::vector<GameFieldToken*> mCandidates;
    std::vector<Target> mTargets;

protected:
    void onEnd() override { mTargets.clear(); }
    void prepare() override;
    void throwFireballs() override;
    void destroyTokens() override;

private:
    // The world point the fireball aims at: the middle of its block.
    KX::Vector2<float> aimPoint(const Target& target) const;
};

} // namespace M3
