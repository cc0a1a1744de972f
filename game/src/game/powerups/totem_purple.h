// Puts random bonuses on random plain tokens, one per upgrade level.
#pragma once

#include "game/powerups/totem.h"
#include "game/shell/save_game_serializer.h"

#include <vector>

namespace M3 {

class GameFieldToken;

class TotemPurple : public ITotem {
public:
    enum Phase { Preparation = 0, ThrowBonuses = 1, AddBonuses = 2, End = 3 };
    enum Key { FlyingThingKey = 8, ActionKey = 9 };

    struct Parameters : public ISaveGameRecord {
        virtual ~Parameters() = default;
        int save(SaveGameOutputSerializer& out) override;
        int load(SaveGameInputSerializer& in) override;
        // The stored members in stored order, for save() and load() alike.
        template <class Io> int fields(Io& io);

        float mPreparationStateDuration = 0.5f;
        // Also the flight time.
        float mThrowBonusesStateDuration = 0.3f;
        float mAddBonusesStateDuration = 0.25f;
        KX::Vector2<float> mFlyingThingStartPosition{918.0f, 976.0f};
        float mFlyingThingWaveLength = 256.0f;
    };

    explicit TotemPurple(Match3GameExtension* game);

    Parameters mParameters;
    std::vector<GameFieldToken*> mCandidates;
    std::vector<TokenCell> mTargets;

protected:
    void onPhase(int phase) override;

private:
    void prepare();
    void throwBonuses();
    void addBonuses();
};

} // namespace M3
