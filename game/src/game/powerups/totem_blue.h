// Throws fireballs at random cells of the whole field, holes included; each
// destroys a plus, cross or diamond of cells around its landing point.
#pragma once

#include "game/powerups/fireball_totem.h"

#include <vector>

namespace M3 {

class TotemBlue : public FireballTotem {
public:
    enum Key { FireballKey = 4, ImpactAKey = 5, ImpactBKey = 6, ImpactCKey = 7 };
    // Pattern masks are this many cells square, centred on the target.
    static constexpr int kPatternSize = 5;

    explicit TotemBlue(Match3GameExtension* game);

    // The pattern of an upgrade level as rows of '1' and '0' (null for a
    // level without one), the fireballs it throws and its impact key (0: none).
    static const char* const* patternForLevel(int level);
    static int fireballsForLevel(int level);
    static int impactKeyForLevel(int level);

    std::vector<TokenCell> mTargets;

protected:
    void onEnd() override { mTargets.clear(); }
    void prepare() override;
    void throwFireballs() override;
    void destroyTokens() override;
};

} // namespace M3
