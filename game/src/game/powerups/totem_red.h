// Throws fireballs at random plain tokens: a small one destroys the 2 by 2
// block whose top-left cell it hits, a big one the plus around its target.
#pragma once

#include "game/powerups/fireball_totem_parameters.h"
#include "game/powerups/totem.h"

#include <vector>

namespace M3 {

class GameFieldToken;

class TotemRed : public ITotem {
public:
    typedef FireballTotemParameters Parameters;
    enum Phase { Preparation = 0, ThrowFireballs = 1, DestroyTokens = 2, End = 3 };
    enum Key { FireballKey = 1, SmallExplosionKey = 2, BigExplosionKey = 3 };

    struct Target {
        int32_t x = 0;
        int32_t y = 0;
        int32_t big = 0;
    };

    explicit TotemRed(Match3GameExtension* game);

    // Small and big fireballs of an upgrade level; none outside 1..4.
    static void fireballsForLevel(int level, int& small, int& big);

    Parameters mParameters;
    std::vector<GameFieldToken*> mCandidates;
    std::vector<Target> mTargets;

protected:
    void onPhase(int phase) override;
    void onEnd() override { mTargets.clear(); }

private:
    void prepare();
    void throwFireballs();
    void destroyTokens();
    // The world point the fireball aims at: the middle of its block.
    KX::Vector2<float> aimPoint(const Target& target) const;
};

} // namespace M3
