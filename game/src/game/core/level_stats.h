// The score, moves and play time of the level being played. Destroyed
// components and game elements become points; every addition is announced
// (message 34) so that goals, popups and the interface can follow the score.
#pragma once

#include "game/shell/game_message_listener.h"

#include <cstdint>

namespace M3 {

class LevelStats : public IGameMessageListener {
public:
    LevelStats() = default;
    ~LevelStats() override = default;

    void onGameMessage(GameMessage& message) override;
    // Numbers back to 0 for the next level; scoring stays on.
    virtual int reset();
    virtual int getScoreMultiplier() const { return 1; }

    void addScore(int points);

    int32_t mMoves = 0;
    float mPlayTime = 0.0f;
    int32_t mTotalScore = 0;
    // Set by the first level start and never cleared.
    uint8_t mCounting = 0;
    // While set, the crystals taken from the board go to the player's purse
    // and the crystal column only: they score no points, count for no
    // crystal goal and hit no element or neighbour. The crystal magnet
    // gathers crystals no line was made for.
    bool mGatheringCrystals = false;
};

} // namespace M3
