// Crystals, crystal points and the score multiplier of a played level.
#include "level_test_support.h"

#include "game/level/level_stats_ext.h"
#include "game/level/super_mode_controller.h"

#include <gtest/gtest.h>

namespace {

// Tests the extended level statistics: how the score multiplier follows from the crystal count and
// the super mode state, what points a crystal earns, what reset and a level's end clear, and that
// the level controller creates these statistics itself. The fixture subscribes its own statistics
// object to the level's bus and dispatches a level start. It then clears the log, so each test
// sees only the messages it causes, and lastPoints reads the newest PointsAdded message from that
// log.
class LevelStatsExtTest : public testing::Test {
protected:
    LevelStatsExtTest() {
        level.mBus.subscribe(&stats);
        M3::GameMessage start;
        start.mType = M3::LevelStarted;
        level.mBus.dispatch(start);
        level.mLog.clear();
    }
    // Unsubscribing here, before any member is destroyed, leaves the bus holding no pointer to
    // stats once stats is gone.
    ~LevelStatsExtTest() override { level.mBus.unsubscribe(&stats); }
    void setUpgrade(int value) { level.upgrades().mEntityScoresPerCrystal = value; }
    int lastPoints() const {
        for (auto it = level.messages().rbegin(); it != level.messages().rend(); ++it) {
            if (it->mType == M3::PointsAdded) {
                return static_cast<int>(it->mParam0);
            }
        }
        // -1 means no points were added since the fixture cleared the log.
        return -1;
    }

    LevelTest::Level level;
    // Declared after level so it is built from level's game and destroyed before it.
    M3::LevelStatsExt stats{level.mGame.get()};
};

// The table steps the multiplier once per five crystals: 4 gives 1, 5 gives 2, 44 gives 9, and 45
// or 200 stay at the cap of 10. Super states 1 and 2 both double it, so 7 crystals give 2 × 2 = 4.
TEST_F(LevelStatsExtTest, TheMultiplierStepsEveryFiveCrystalsUpToTenAndDoublesInSuperMode) {
    const struct {
        int crystals;
        int superState;
        int multiplier;
    } cases[] = {{0, 0, 1},  {4, 0, 1},  {5, 0, 2},  {9, 0, 2},   {10, 0, 3}, {44, 0, 9},
                 {45, 0, 10}, {200, 0, 10}, {0, 1, 2}, {7, 1, 4}, {7, 2, 4},  {45, 2, 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.crystals << " crystals, super " << c.superState);
        stats.mCrystalCount = c.crystals;
        level.superMode().mState = c.superState;
        EXPECT_EQ(stats.getScoreMultiplier(), c.multiplier);
    }
}

TEST_F(LevelStatsExtTest, CrystalsEarnPointsByUpgradeBonusAndTheNewMultiplier) {
    setUpgrade(4);
    stats.mCrystalPointsBonus = 2;
    stats.addCrystal();
    // With upgrade 4 a crystal is worth 1200, so the bonus of 2 makes it 1200 × 3 = 3600 at
    // multiplier 1.
    EXPECT_EQ(lastPoints(), 3600);
    for (int i = 0; i < 3; ++i) {
        stats.addCrystal();
    }
    // The fifth crystal already counts at the next step.
    stats.addCrystal();
    // 3600 doubled by the multiplier of 2 that five crystals reach.
    EXPECT_EQ(lastPoints(), 7200);
    EXPECT_EQ(stats.mCrystalCount, 5);

    // Base points of one crystal per upgrade level, checked with no bonus at multiplier 1.
    const int expected[] = {0, 500, 700, 1000, 1200, 0};
    for (int upgrade = 0; upgrade <= 5; ++upgrade) {
        SCOPED_TRACE(upgrade);
        stats.mCrystalCount = 0;
        stats.mCrystalPointsBonus = 0;
        setUpgrade(upgrade);
        stats.addCrystal();
        EXPECT_EQ(lastPoints(), expected[upgrade]);
        EXPECT_EQ(stats.mCrystalCount, 1);
    }
}

TEST_F(LevelStatsExtTest, ResetKeepsTheBoosterBonusWhichTheResultClears) {
    stats.mCrystalCount = 12;
    stats.mTotalScore = 900;
    stats.mMoves = 4;
    stats.mPlayTime = 3.0f;
    stats.mCrystalPointsBonus = 2;
    stats.reset();
    EXPECT_EQ(stats.mCrystalCount, 0);
    EXPECT_EQ(stats.mTotalScore, 0);
    EXPECT_EQ(stats.mMoves, 0);
    EXPECT_FLOAT_EQ(stats.mPlayTime, 0.0f);
    EXPECT_EQ(stats.mCrystalPointsBonus, 2);
    EXPECT_EQ(stats.mCounting, 1);
    // Both a win and a loss clear the bonus that reset keeps.
    for (int kind : {M3::LevelWon, M3::LevelLost}) {
        stats.mCrystalPointsBonus = 2;
        level.send(kind);
        EXPECT_EQ(stats.mCrystalPointsBonus, 0);
    }
}

TEST(LevelStatsExtInLevel, TheControllerCreatesItAndTheLevelStartClearsTheBonus) {
    LevelTest::Level level;
    auto* stats = dynamic_cast<M3::LevelStatsExt*>(level.mGame->mLevelStats);
    ASSERT_NE(stats, nullptr);
    EXPECT_EQ(stats->mGame, level.mGame.get());
    stats->mCrystalPointsBonus = 3;
    stats->mCrystalCount = 9;
    // Loading the level dispatches the start that clears the values set just above.
    ASSERT_EQ(level.load("start_xml", LevelTest::levelXml("", 5, 5, LevelTest::goalXml("LevelGoalScoreNPoints",
                                                                                       "mTargetPoints", 1000000))),
              0);
    EXPECT_EQ(stats->mCrystalPointsBonus, 0);
    EXPECT_EQ(stats->mCrystalCount, 0);
}

} // namespace
