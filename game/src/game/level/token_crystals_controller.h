// Keeps crystals, the game's currency, on the field: scatters them over plain
// tokens when a level starts, tops the field up on newly spawned tokens while
// it holds fewer than allowed, and lets the level statistics award every
// crystal that is destroyed.
#pragma once

#include "game/core/game_field_token_spawner.h"
#include "game/shell/game_message_listener.h"

#include <map>
#include <vector>

namespace M3 {

class GameFieldTokenComponent;
class Match3GameExtension;

class TokenCrystalsController : public TokenSpawnerEventListener, public IGameMessageListener {
public:
    explicit TokenCrystalsController(Match3GameExtension* game);
    ~TokenCrystalsController() override = default;

    void onTokenSpawned(GameFieldCell* cell, GameFieldToken* token, bool allowReserved, bool enter) override;
    // The bus hands every message on to this listener's own handler.
    void onGameMessage(GameMessage& message) override { onMessage(message); }
    void onMessage(GameMessage& message);

    void collectCrystalComponents();
    int getMaxCrystals() const;
    int countCrystals() const;
    void placeCrystals(int count);
    void collectSimpleTokens(std::vector<GameFieldToken*>& list) const;
    // False when the token has no colour with a crystal or no layer left.
    bool attachCrystal(GameFieldToken* token);

    // A token of one layer that is one of the seven plain colour tokens.
    static bool isSimpleToken(const GameFieldToken* token);
    static bool isCrystalComponent(const GameFieldTokenComponent* component);

    Match3GameExtension* mGame;
    // Colour group to the token manager's crystal component of that colour.
    std::map<int, GameFieldTokenComponent*> mCrystalComponents;
    // Allowed beyond the upgrade; set by the crystals count booster.
    int mExtraCrystals = 0;
};

} // namespace M3
