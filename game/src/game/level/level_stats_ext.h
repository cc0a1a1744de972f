// The statistics of a level played by the level controller: the board's
// score, moves and play time, plus the crystals gathered in the level, the
// points each crystal earns and the multiplier every score is taken by.
#pragma once

#include "game/core/level_stats.h"

namespace M3 {

class Match3GameExtension;

class LevelStatsExt : public LevelStats {
public:
    // Crystal points by the profile's upgrade level 1..4.
    static int basePointsPerCrystal(int upgradeLevel);

    explicit LevelStatsExt(Match3GameExtension* game) : mGame(game) {}

    // The bus hands every message on to this listener's own handler.
    void onGameMessage(GameMessage& message) override { onMessage(message); }
    void onMessage(GameMessage& message);
    int reset() override;
    // (min(crystals / 5, 9) + 1), doubled while super mode runs.
    int getScoreMultiplier() const override;
    void addCrystal();

    Match3GameExtension* mGame;
    int32_t mCrystalCount = 0;
    // Set by the crystal points booster for one level.
    int32_t mCrystalPointsBonus = 0;
};

} // namespace M3
