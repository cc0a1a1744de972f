// The bonuses that ride on tokens. This is the level controller's link to
// them: until the bonuses exist no token carries one, so there is nothing to
// start, stop, update or draw.
#pragma once

#include "game/shell/game_message_listener.h"

namespace M3 {

class GameFieldToken;
class Match3GameExtension;

class BonusManager : public IGameMessageListener {
public:
    explicit BonusManager(Match3GameExtension* game) : mGame(game) {}

    void onGameMessage(GameMessage& message) override { (void)message; }
    // Every running bonus stops and goes back to its pool.
    void stopAll() {}
    void update(float dt) { (void)dt; }
    void render() {}
    // The name of the bonus the token carries, or null.
    const char* findBonusInMatch(const GameFieldToken* token) const {
        (void)token;
        return nullptr;
    }

    Match3GameExtension* mGame;
};

} // namespace M3
