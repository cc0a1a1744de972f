// The plain level: the board as it is, camera fixed.
#pragma once

#include "game/core/level_mode.h"
#include "game/shell/game_message_listener.h"

namespace M3 {

class Match3GameExtension;

class ClassicLevelMode : public ILevelMode, public IGameMessageListener {
public:
    explicit ClassicLevelMode(Match3GameExtension* game) : mGame(game) {}
    const char* getName() const override { return "ClassicLevelMode"; }
    void start() override;
    void onGameMessage(GameMessage& message) override { (void)message; }

    Match3GameExtension* mGame;
};

} // namespace M3
