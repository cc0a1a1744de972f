// Gathers every crystal on the board and, from upgrade level 2 on, throws
// new crystals onto random plain tokens, which take them when they land.
#pragma once

#include "game/powerups/totem.h"
#include "game/shell/save_game_serializer.h"

#include <vector>

namespace M3 {

class GameFieldToken;

class TotemGreen : public ITotem {
public:
    enum Phase {
        Preparation = 0,
        ThrowThing = 1,
        GatheringCrystals = 2,
        CollectCrystals = 3,
        ThrowCrystals = 4,
        AttachCrystals = 5,
        End = 6,
    };
    enum Key {
        FlyingThingKey = 17,
        GatherCrystalKey = 18,
        CrystalRedKey = 19,
        CrystalBlueKey = 20,
        CrystalGreenKey = 21,
        CrystalPurpleKey = 22,
        CrystalYellowKey = 23,
        CrystalOrangeKey = 24,
        CrystalWhiteKey = 25,
    };

    struct Parameters : public ISaveGameRecord {
        virtual ~Parameters() = default;
        int save(SaveGameOutputSerializer& out) override;
        int load(SaveGameInputSerializer& in) override;
        // The stored members in stored order, for save() and load() alike.
        template <class Io> int fields(Io& io);

        float mPreparationStateDuration = 0.5f;
        float mThrowThingStateDuration = 0.3f;
        float mGatheringCrystalsStateDuration = 0.25f;
        // Also the flight time of the new crystals.
        float mThrowCrystalsStateDuration = 0.25f;
        // Not part of the configuration: the crystals attach as they land.
        float mAttachCrystalsStateDuration = 0.0f;
        KX::Vector2<float> mFlyingThingStartPosition{918.0f, 976.0f};
        float mFlyingThingWaveLength = 256.0f;
    };

    explicit TotemGreen(Match3GameExtension* game);

    // New crystals of an upgrade level: none at 1 (and below), none above 4.
    static int newCrystalsForLevel(int level);
    // The flying crystal of a colour group; 0 for none.
    static int crystalKeyForColour(int colour);

    Parameters mParameters;
    std::vector<TokenCell> mCells;
    std::vector<GameFieldToken*> mTokens;

protected:
    void onPhase(int phase) override;

private:
    void throwThings();
    void gather();
    void collect();
    void throwCrystals();
    void attachCrystals();
};

} // namespace M3
