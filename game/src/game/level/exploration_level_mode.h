// A board larger than the screen: the camera glides to every match.
#pragma once

#include "game/core/level_mode.h"
#include "game/shell/game_message_listener.h"

namespace M3 {

class Match3GameExtension;

class ExplorationLevelMode : public ILevelMode, public IGameMessageListener {
public:
    explicit ExplorationLevelMode(Match3GameExtension* game) : mGame(game) {}
    const char* getName() const override { return "ExplorationLevelMode"; }
    void start() override;
    void onGameMessage(GameMessage& message) override { (void)message; }

    Match3GameExtension* mGame;
};

} // namespace M3
