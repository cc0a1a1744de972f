// Adds score when its flying coins land and, from upgrade level 2 on,
// starts super mode.
#pragma once

#include "game/powerups/totem.h"
#include "game/shell/save_game_serializer.h"

namespace M3 {

class TotemYellow : public ITotem {
public:
    enum Phase { Preparation = 0, ThrowCoins = 1, AddScores = 2, End = 3 };
    enum Key { FlyingThingKey = 10, ActionKey = 11 };

    struct Parameters : public ISaveGameRecord {
        virtual ~Parameters() = default;
        int save(SaveGameOutputSerializer& out) override;
        int load(SaveGameInputSerializer& in) override;
        // The stored members in stored order, for save() and load() alike.
        template <class Io> int fields(Io& io);

        float mPreparationStateDuration = 0.5f;
        // Also the flight time.
        float mThrowCoinsStateDuration = 0.3f;
        float mAddScoresStateDuration = 0.25f;
        KX::Vector2<float> mFlyingThingStartPosition{918.0f, 976.0f};
        KX::Vector2<float> mFlyingThingEndPosition{1024.0f, 1024.0f};
        float mFlyingThingWaveLength = 256.0f;
    };

    explicit TotemYellow(Match3GameExtension* game);

    // Points given at an upgrade level; none outside 1..4.
    static int pointsForLevel(int level);

    Parameters mParameters;

protected:
    void onPhase(int phase) override;
};

} // namespace M3
