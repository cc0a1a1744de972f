// What the blue and the red totem share: their settings, three timed phases
// (pick targets, throw the fireballs, destroy what they hit) and the throw.
#pragma once

#include "game/powerups/fireball_totem_parameters.h"
#include "game/powerups/totem.h"

#include <vector>

namespace M3 {

class FireballTotem : public ITotem {
public:
    typedef FireballTotemParameters Parameters;
    enum Phase { Preparation = 0, ThrowFireballs = 1, DestroyTokens = 2, End = 3 };

    Parameters mParameters;

protected:
    // Reads the settings from the named resource and node, then queues the phases.
    FireballTotem(Match3GameExtension* game, int index, const char* resource, const char* node);

    void onPhase(int phase) final;
    virtual void prepare() = 0;
    virtual void throwFireballs() = 0;
    virtual void destroyTokens() = 0;

    // One fireball a target from the shared start point to its aim on screen,
    // bending as the targets' cells ask, then the throw sound.
    void throwFireballsAt(int key, const std::vector<TokenCell>& cells, const std::vector<KX::Vector2<float>>& aims,
                          const char* sound);
};

} // namespace M3
