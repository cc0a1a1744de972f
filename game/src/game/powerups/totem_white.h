// Repaints random plain tokens into one randomly drawn colour that none of
// them had.
#pragma once

#include "game/powerups/totem.h"
#include "game/shell/save_game_serializer.h"

#include <vector>

namespace M3 {

class GameFieldToken;
class GameFieldTokenComponent;

class TotemWhite : public ITotem {
public:
    enum Phase { Preparation = 0, ThrowThing = 1, RepaintTokens = 2, End = 3 };
    enum Key { FlyingThingKey = 12, ActionKey = 13 };

    struct Parameters : public ISaveGameRecord {
        virtual ~Parameters() = default;
        int save(SaveGameOutputSerializer& out) override;
        int load(SaveGameInputSerializer& in) override;
        // The stored members in stored order, for save() and load() alike.
        template <class Io> int fields(Io& io);

        float mPreparationStateDuration = 0.5f;
        // Also the flight time.
        float mThrowThingStateDuration = 0.3f;
        float mRepaintTokensStateDuration = 0.25f;
        KX::Vector2<float> mFlyingThingStartPosition{918.0f, 976.0f};
        float mFlyingThingWaveLength = 256.0f;
    };

    explicit TotemWhite(Match3GameExtension* game);

    // Tokens repainted at an upgrade level; none outside 1..4.
    static int repaintsForLevel(int level);
    // The plain token component of a colour group; null for none.
    static const char* colourName(int colour);

    Parameters mParameters;
    int mColour = 1;
    std::vector<GameFieldToken*> mCandidates;
    std::vector<TokenCell> mTargets;

protected:
    void onPhase(int phase) override;

private:
    void prepare();
    void throwThings();
    void repaint();
    const GameFieldTokenComponent* findColourPrototype() const;
    void repaintToken(GameFieldToken* token, const GameFieldTokenComponent* prototype) const;
};

} // namespace M3
