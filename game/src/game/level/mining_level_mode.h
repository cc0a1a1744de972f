// The mining level: the board is dug out of ground walls with gold in them.
// A border of ground pieces follows the remaining ground and is rebuilt on
// the frame after ground or gold goes.
#pragma once

#include "game/core/level_mode.h"
#include "game/shell/game_message_listener.h"

namespace M3 {

class GroundBordersCreator;
class Match3GameExtension;

class MiningLevelMode : public ILevelMode, public IGameMessageListener {
public:
    explicit MiningLevelMode(Match3GameExtension* game) : mGame(game) {}
    ~MiningLevelMode() override;
    const char* getName() const override { return "MiningLevelMode"; }
    void start() override;
    void update(float dt) override;
    void drawUnderTokens() override;
    void onGameMessage(GameMessage& message) override;

    GroundBordersCreator* mBorders = nullptr;
    Match3GameExtension* mGame;
    uint8_t mDirty = 0;
};

} // namespace M3
