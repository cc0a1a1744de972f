// The endless plain level: no natural end, a panel scene over the board.
#pragma once

#include "game/core/level_mode.h"
#include "game/shell/game_message_listener.h"

namespace AE {
class ISceneNode;
}

namespace M3 {

class Match3GameExtension;

class TolvaroClassicLevelMode : public ILevelMode, public IGameMessageListener {
public:
    explicit TolvaroClassicLevelMode(Match3GameExtension* game) : mGame(game) {}
    ~TolvaroClassicLevelMode() override;
    const char* getName() const override { return "TolvaroClassicLevelMode"; }
    void start() override;
    void update(float dt) override;
    void drawOverTokens() override;
    void onGameMessage(GameMessage& message) override { (void)message; }

    Match3GameExtension* mGame;
    AE::ISceneNode* mPanel = nullptr;
};

} // namespace M3
