// Gives the player time: takes seconds off the level's elapsed play time
// when its flying thing lands.
#pragma once

#include "game/powerups/totem.h"
#include "game/shell/save_game_serializer.h"

namespace M3 {

class TotemOrange : public ITotem {
public:
    enum Phase { Preparation = 0, ThrowThing = 1, AddTime = 2, End = 3 };
    enum Key { FlyingThingKey = 14, AppearanceKey = 15, ActionKey = 16 };

    struct Parameters : public ISaveGameRecord {
        virtual ~Parameters() = default;
        int save(SaveGameOutputSerializer& out) override;
        int load(SaveGameInputSerializer& in) override;
        // The stored members in stored order, for save() and load() alike.
        template <class Io> int fields(Io& io);

        float mPreparationStateDuration = 0.5f;
        // Also the flight time.
        float mThrowThingStateDuration = 0.3f;
        float mAddTimeStateDuration = 0.25f;
        KX::Vector2<float> mFlyingThingStartPosition{918.0f, 976.0f};
        KX::Vector2<float> mFlyingThingEndPosition{2048.0f, 0.0f};
        float mFlyingThingWaveLength = 256.0f;
    };

    explicit TotemOrange(Match3GameExtension* game);

    // Seconds given at an upgrade level; none outside 1..4.
    static float secondsForLevel(int level);

    Parameters mParameters;

protected:
    void onPhase(int phase) override;
};

} // namespace M3
