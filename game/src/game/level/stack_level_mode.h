// A stack of tokens to clear without refill; the camera follows the top of
// the stack as it shrinks.
#pragma once

#include "game/core/level_mode.h"
#include "game/shell/game_message_listener.h"

namespace M3 {

class Match3GameExtension;

class StackLevelMode : public ILevelMode, public IGameMessageListener {
public:
    explicit StackLevelMode(Match3GameExtension* game) : mGame(game) {}
    const char* getName() const override { return "StackLevelMode"; }
    void start() override;
    void onGameMessage(GameMessage& message) override { (void)message; }

    // The camera viewport used when the configured one is degenerate: 10 by 8
    // cells centred on the screen, the 10 along the longer side.
    static void centredViewport(float screenW, float screenH, float cellW, float cellH, float out[4]);

    Match3GameExtension* mGame;
};

} // namespace M3
