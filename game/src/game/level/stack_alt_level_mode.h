// A stack that refills: the camera follows its top edge as in the stack
// mode, but new tokens keep entering.
#pragma once

#include "game/core/level_mode.h"
#include "game/shell/game_message_listener.h"

namespace M3 {

class Match3GameExtension;

class StackAltLevelMode : public ILevelMode, public IGameMessageListener {
public:
    explicit StackAltLevelMode(Match3GameExtension* game) : mGame(game) {}
    const char* getName() const override { return "StackAltLevelMode"; }
    void start() override;
    void onGameMessage(GameMessage& message) override { (void)message; }

    Match3GameExtension* mGame;
};

} // namespace M3
