// The settings the blue and the red totem share: phase lengths, where the
// fireballs start and how far their paths bend.
#pragma once

#include "game/shell/save_game_serializer.h"
#include "vector2.h"

namespace M3 {

struct FireballTotemParameters : public ISaveGameRecord {
    virtual ~FireballTotemParameters() = default;
    int save(SaveGameOutputSerializer& out) override;
    int load(SaveGameInputSerializer& in) override;
    // The stored members in stored order, for save() and load() alike.
    template <class Io> int fields(Io& io);

    float mPreparationStateDuration = 0.5f;
    // Also the flight time of every fireball.
    float mThrowFireballsStateDuration = 0.3f;
    float mDestroyTokensStateDuration = 0.25f;
    KX::Vector2<float> mFireballFXStartPosition{918.0f, 976.0f};
    float mFireballFXWaveLength = 256.0f;
};

} // namespace M3
