/*
 * Adds crystals to the level statistics. addCrystal counts each crystal and, unless crystals are
 * only being gathered, scores it. The score is the profile's per-crystal points times (booster
 * bonus + 1) times the score multiplier. The multiplier grows by one for every five crystals, up
 * to 10, and doubles while super mode runs. A won or lost level clears the booster bonus.
 */
#include "game/level/level_stats_ext.h"

#include "game/level/match3_game_extension.h"
#include "game/level/super_mode_controller.h"
#include "game/shell/game_message.h"
#include "game/shell/profile.h"
#include "game/shell/tolvaro_profile_system.h"

#include <algorithm>

namespace M3 {

// Upgrade level 0, or any level outside 1..4, gives 0 points, so such crystals score nothing.
int LevelStatsExt::basePointsPerCrystal(int upgradeLevel) {
    switch (upgradeLevel) {
    case 1:
        return 500;
    case 2:
        return 700;
    case 3:
        return 1000;
    case 4:
        return 1200;
    default:
        return 0;
    }
}

void LevelStatsExt::onMessage(GameMessage& message) {
    // The base statistics handle the message first. The booster bonus is cleared at the end of
    // every level, so it lasts for one.
    LevelStats::onGameMessage(message);
    if (message.mType == LevelWon || message.mType == LevelLost) {
        mCrystalPointsBonus = 0;
    }
}

// mCrystalPointsBonus is left as it is, so a bonus set before reset still counts.
int LevelStatsExt::reset() {
    mMoves = 0;
    mPlayTime = 0.0f;
    mTotalScore = 0;
    mCrystalCount = 0;
    return 0;
}

int LevelStatsExt::getScoreMultiplier() const {
    // With 12 crystals: 12 / 5 = 2, giving 3. From 45 crystals on the cap gives 10, and super mode
    // makes that 20.
    const int steps = std::min(mCrystalCount / 5, 9) + 1;
    const SuperModeController* superMode = mGame ? mGame->mSuperModeController : nullptr;
    const int superFactor = superMode && superMode->mState != 0 ? 2 : 1;
    return steps * superFactor;
}

void LevelStatsExt::addCrystal() {
    // Counted first, so the crystal that completes a step already earns it.
    ++mCrystalCount;
    // While gathering, a crystal is counted but earns no points.
    if (mGatheringCrystals) {
        return;
    }
    int upgrade = 0;
    if (TolvaroProfileSystem* profiles = TolvaroProfileSystem::instance()) {
        if (Profile* profile = profiles->getCurrentProfile()) {
            upgrade = profile->mGamePlayParams.mEntitiesUpgrades.mEntityScoresPerCrystal;
        }
    }
    // Upgrade 2 with a bonus of 1: 2 × 700 = 1400. With 7 crystals the multiplier is 2, so the
    // crystal adds 2800.
    const float base = static_cast<float>(mCrystalPointsBonus + 1) * static_cast<float>(basePointsPerCrystal(upgrade));
    addScore(static_cast<int>(base * static_cast<float>(getScoreMultiplier())));
}

} // namespace M3
