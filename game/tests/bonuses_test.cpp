// What each bonus does on a small board: the cells the dynamite and the
// lightning take by upgrade level (edges, holes, blocking elements, the
// visible part of the board), the colour bomb's walk, the time and hint
// bonuses, and the timer and bolts they are built from.
#include "bonus_test_support.h"

#include "game/core/available_moves_visualizer.h"
#include "game/core/camera.h"
#include "game/core/game_field.h"
#include "game/core/level_stats.h"
#include "game/core/token_pool.h"
#include "game/powerups/bonus_color_bomb.h"
#include "game/powerups/bonus_dynamite.h"
#include "game/powerups/bonus_lightning.h"
#include "game/powerups/bonus_time.h"
#include "game/powerups/lightning_effect.h"
#include "game/shell/repeating_timer.h"
#include "kx_crt_rand.h"
#include "oriented_rect.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace {

using BonusTest::Cell;
using BonusTest::Fixture;
using BonusTest::Upgrades;

// Ordered set of (x, y) pairs, so two sets compare equal whatever order their cells were found in.
typedef std::set<std::pair<int, int>> Cells;

// Scans every cell of the field row by row and keeps those that `f.destroying` reports. Each
// pattern check in this file compares against a set built this way.
Cells destroyedCells(Fixture& f) {
    Cells cells;
    for (int y = 0; y < f.field().getHeight(); ++y) {
        for (int x = 0; x < f.field().getWidth(); ++x) {
            if (f.destroying(x, y)) {
                cells.insert({x, y});
            }
        }
    }
    return cells;
}

// Only the dynamite level is set; every other upgrade keeps the default that `Upgrades` gives it.
Upgrades dynamiteAt(int level) {
    Upgrades u;
    u.dynamite = level;
    return u;
}

// The dynamite's token has left the board when it goes off: its own cell is empty.
Cells blast(int level, int width, int height, int x, int y, const std::vector<Cell>& holes = {}) {
    // Each call builds its own fixture, so one blast's destroyed cells never carry over into the
    // next call.
    Fixture f(dynamiteAt(level));
    f.load(width, height, holes);
    f.fill();
    // The centre's token is removed silently and is not destroyed, so the centre never shows up in
    // the returned set. Every expected pattern below therefore leaves out the cell the dynamite
    // sits on.
    f.field().removeToken(f.field().getCell(x, y)->mToken, M3::DestroySilent);
    M3::IBonus* bonus = f.manager().startBonus("BonusDynamite", x, y);
    EXPECT_NE(bonus, nullptr);
    // Starting the bonus marks nothing; the cells are only marked by a later `step`.
    EXPECT_EQ(f.countDestroying(), 0) << "nothing goes before the throw";
    // One 0.05 s step is enough for the throw to land and mark the pattern on a 7 x 7 board.
    f.step(0.05f);
    return destroyedCells(f);
}

// Worked counts around (3, 3). Level 1 is the plus of 4. Level 2 is the 3 x 3 square minus its
// centre: 8. Level 3 is the diamond of Manhattan radius 2, 13 minus the centre: 12, so (3, 1) is
// in and (2, 1), at distance 3, is out. Level 4 is the 5 x 5 square minus its 4 corners and the
// centre: 25 - 4 - 1 = 20, so (2, 1) is in and the corners (1, 1) and (5, 5) are out.
TEST(Dynamite, ThePatternGrowsWithTheLevel) {
    EXPECT_TRUE(blast(0, 7, 7, 3, 3).empty());
    EXPECT_EQ(blast(1, 7, 7, 3, 3), (Cells{{3, 2}, {2, 3}, {4, 3}, {3, 4}}));
    EXPECT_EQ(blast(2, 7, 7, 3, 3).size(), 8u);
    const Cells diamond = blast(3, 7, 7, 3, 3);
    EXPECT_EQ(diamond.size(), 12u);
    EXPECT_TRUE(diamond.count({3, 1}) && diamond.count({1, 3}) && !diamond.count({2, 1}));
    const Cells big = blast(4, 7, 7, 3, 3);
    EXPECT_EQ(big.size(), 20u);
    EXPECT_TRUE(big.count({2, 1}) && !big.count({1, 1}) && !big.count({5, 5}));
    EXPECT_EQ(blast(9, 7, 7, 3, 3), big) << "levels above 4 act as 4";
}

// At corner (0, 0), level 2's 3 x 3 clips to a 2 x 2, minus the centre: 3. At (3, 3) on a 4 x 4
// board, level 4's 5 x 5 clips to x and y in 1..3, which is 9 cells. Taking away the centre and
// the corner (1, 1) at offset (-2, -2) leaves 7. On the holed board both holes lie in the level 2
// ring, so 8 - 2 = 6.
TEST(Dynamite, EdgesAndHolesOnlyLoseTheirCells) {
    EXPECT_EQ(blast(2, 4, 4, 0, 0), (Cells{{1, 0}, {0, 1}, {1, 1}}));
    EXPECT_EQ(blast(4, 4, 4, 3, 3).size(), 7u) << "a 3 x 3 corner of the 5 x 5 blast, minus its own cell and a corner";
    const Cells holed = blast(2, 5, 5, 2, 2, {{1, 1}, {3, 2}});
    EXPECT_EQ(holed.size(), 6u);
    EXPECT_FALSE(holed.count({1, 1}));
}

// At level 1 the plus around (2, 2) is (2, 1), (1, 2), (3, 2) and (2, 3). Three counters are set
// up: one on a cell of the plus with no token, one on a cell of the plus that still has its token,
// and one far outside.
TEST(Dynamite, ElementsAreHitOnlyOnEmptyCellsOfThePattern) {
    Fixture f(dynamiteAt(1));
    f.load(5, 5);
    f.fill();
    // (2, 1) is empty under a counter, (1, 2) has a token on its counter,
    // (0, 0) is outside the plus.
    f.field().removeToken(f.field().getCell(2, 1)->mToken, M3::DestroySilent);
    // The centre is emptied for the same reason as in `blast`.
    f.field().removeToken(f.field().getCell(2, 2)->mToken, M3::DestroySilent);
    BonusTest::HitCounter* empty = f.addCounter(2, 1);
    BonusTest::HitCounter* covered = f.addCounter(1, 2);
    BonusTest::HitCounter* outside = f.addCounter(0, 0);
    f.manager().startBonus("BonusDynamite", 2, 2);
    // One frame at 60 per second is enough for the hit to land.
    f.step(1.0f / 60.0f);
    EXPECT_EQ(empty->hits, 1);
    EXPECT_EQ(empty->lastReason, M3::DestroyByBonus);
    EXPECT_EQ(covered->hits, 0) << "its token is destroyed instead";
    EXPECT_TRUE(f.destroying(1, 2));
    EXPECT_EQ(outside->hits, 0);
    // Two more seconds would finish the bonus, and the empty cell's count still stays at 1.
    f.step(2.0f);
    EXPECT_EQ(empty->hits, 1) << "one throw, one hit";
}

// A level 1 dynamite at (1, 1) has (2, 1) in its plus, and (2, 1) carries a second dynamite. The
// second dynamite's own plus covers (3, 1), (1, 1), (2, 0) and (2, 2). So (3, 1) and (2, 0) can
// only be marked once the second dynamite has started.
TEST(Dynamite, ABlastThatReachesAnotherDynamiteGoesOnFromThere) {
    Fixture f(dynamiteAt(1));
    f.load(7, 3);
    f.fill();
    f.placeBonus(2, 1, 0, "token_bonus_dynamite");
    f.field().removeToken(f.field().getCell(1, 1)->mToken, M3::DestroySilent);
    f.manager().startBonus("BonusDynamite", 1, 1);
    f.step(0.05f);
    EXPECT_FALSE(f.destroying(3, 1)) << "the second waits for its token to leave";
    // The token leaves after the board's destroy delay; the second throws at once.
    f.step(0.5f);
    // Both dynamites are in the manager's running list at the same time.
    EXPECT_EQ(f.manager().getRunning().size(), 2u);
    EXPECT_TRUE(f.destroying(3, 1));
    EXPECT_TRUE(f.destroying(2, 0));
}

Upgrades lightningAt(int level) {
    Upgrades u;
    u.lightning = level;
    return u;
}

// Uses a 6 x 6 board. Unlike `blast`, the start cell's token is destroyed and not removed, so that
// cell is marked too and is erased from the result before it is returned.
Cells strike(int level, int x, int y) {
    Fixture f(lightningAt(level));
    f.load(6, 6);
    f.fill();
    // A big bonus starts while its own token is being destroyed.
    f.field().destroyToken(f.field().getCell(x, y)->mToken, M3::DestroyByMove, false, -1.0f);
    f.manager().startBonus("BonusLightning", x, y);
    f.step(1.0f / 60.0f);
    Cells cells = destroyedCells(f);
    cells.erase({x, y});
    return cells;
}

// All counts are from (2, 3) on the 6 x 6 board. Level 1 is the 3 cells above it, (2, 0) to (2,
// 2). Level 2 is the 5 other cells of row 3. Level 4 is the whole cross, 5 + 5 = 10, which matches
// the four bolts it shows in the bolts test below. Level 0 strikes nothing.
TEST(Lightning, TheLinesFollowTheLevel) {
    EXPECT_EQ(strike(1, 2, 3), (Cells{{2, 0}, {2, 1}, {2, 2}}));
    EXPECT_EQ(strike(2, 2, 3), (Cells{{0, 3}, {1, 3}, {3, 3}, {4, 3}, {5, 3}}));
    EXPECT_EQ(strike(3, 2, 3).size(), 8u);
    EXPECT_EQ(strike(4, 2, 3).size(), 10u);
    EXPECT_TRUE(strike(0, 2, 3).empty());
    EXPECT_TRUE(strike(1, 4, 0).empty()) << "on the top row only its own token is on the line";
}

// Level 2 strikes along row 1 of a 30 x 3 board. The assert makes sure part of the board is hidden
// before the strike.
TEST(Lightning, OnlyTheVisiblePartOfTheBoardIsStruck) {
    Fixture f(lightningAt(2));
    f.load(30, 3);
    f.fill();
    ASSERT_LT(f.field().getVisibleClusterCount(), f.field().getClusterCount());
    f.manager().startBonus("BonusLightning", 1, 1);
    f.step(1.0f / 60.0f);
    int struck = 0;
    for (int x = 0; x < 30; ++x) {
        if (!f.destroying(x, 1)) {
            continue;
        }
        ++struck;
        // Column x is looked up in cluster x / 3, so each cluster here spans three columns of the
        // only cluster row.
        const M3::CellCluster* cluster = f.field().getCluster(x / 3, 0);
        EXPECT_FALSE(cluster->mHidden) << x;
    }
    // More than 3 and fewer than 30 struck cells: the line went past its own cluster but stopped
    // before the hidden part.
    EXPECT_GT(struck, 3);
    EXPECT_LT(struck, 30);
}

TEST(Lightning, BoltsShowDuringTheThrowAndGoWithTheEffect) {
    Fixture f(lightningAt(4));
    f.load(5, 5);
    f.fill();
    // The corner cell is emptied so that a counter can sit there and record the hit on the bonus's
    // own cell.
    f.field().removeToken(f.field().getCell(4, 4)->mToken, M3::DestroySilent);
    BonusTest::HitCounter* counter = f.addCounter(4, 4);
    M3::IBonus* bonus = f.manager().startBonus("BonusLightning", 4, 4);
    f.step(1.0f / 60.0f);
    // The static_cast relies on the `BonusLightning` name having produced a `BonusLightning`.
    auto* lightning = static_cast<M3::BonusLightning*>(bonus);
    EXPECT_EQ(lightning->mBolts->getLayer(0).bolts.size(), 4u) << "all four sides at level 4, even from a corner";
    EXPECT_EQ(counter->hits, 1);
    // Within about half a second the throw is over and the bonus is in `Effect`, and by then the
    // bolts have been cleared.
    f.step(0.5f);
    EXPECT_EQ(bonus->getCurrent(), M3::IBonus::Effect);
    EXPECT_TRUE(lightning->mBolts->getLayer(0).bolts.empty());
    // 1.1 s more ends the effect, and the manager drops the bonus from its running list.
    f.step(1.1f);
    EXPECT_TRUE(f.manager().getRunning().empty());
}

// Dynamite is also set to 1, because at colour bomb level 3 the walk leaves a dynamite token on
// the board.
Upgrades bombAt(int level) {
    Upgrades u;
    u.colorBomb = level;
    u.dynamite = 1;
    return u;
}

// A 6 x 4 board of colours 0..2 with `targets` tokens of colour 3 in its
// first cells; the bomb rides a colour 3 token at (5, 3).
struct BombBoard {
    // Targets are placed row-major from (0, 0): i = 7 goes to (1, 1), and 10 targets fill row 0
    // and (0..3, 1). The colour 4 token at (4, 3) is placed before `fill`, so the bomb's left
    // neighbour is never of colour 3. This gives the level 4 test a fixed neighbour to expect.
    explicit BombBoard(int level, int targets) : f(bombAt(level)) {
        f.load(6, 4);
        for (int i = 0; i < targets; ++i) {
            f.place(i % 6, i / 6, 3);
        }
        bomb = f.placeBonus(5, 3, 3, "token_bonus_color_bomb");
        f.place(4, 3, 4);
        f.fill();
    }
    // Destroys the bomb's token: the bomb starts and walks its path.
    M3::BonusColorBomb* fire() {
        // Destroying the bomb's token with `DestroyByMove` is what starts it. Returns null if no
        // bonus started.
        f.field().destroyToken(bomb, M3::DestroyByMove, false, -1.0f);
        if (f.manager().getRunning().empty()) {
            return nullptr;
        }
        // The bomb is the first running bonus, since nothing else was started on this board.
        return static_cast<M3::BonusColorBomb*>(f.manager().getRunning()[0]);
    }
    // Counts the marked cells except the bomb's own cell, (5, 3).
    int targetsHit() {
        Cells cells = destroyedCells(f);
        cells.erase({5, 3});
        return static_cast<int>(cells.size());
    }

    Fixture f;
    M3::GameFieldToken* bomb = nullptr;
};

// Worked cases. Level 1 with 10 targets takes 6. Level 1 with a single target takes 0. Levels 2
// and 3 take every target. Level 3 also leaves a dynamite token behind.
TEST(ColorBomb, TheLevelDecidesHowManyOfTheGroupGo) {
    struct Case {
        int level;
        int targets;
        int destroyed;
    };
    for (const Case c : {Case{1, 10, 6}, Case{1, 1, 0}, Case{2, 10, 10}, Case{3, 7, 7}}) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << ", " << c.targets << " targets");
        // The seed is set again before each board, so each case's random choices do not depend on
        // the cases run before it.
        KX::crtSrand(7);
        BombBoard board(c.level, c.targets);
        M3::BonusColorBomb* bomb = board.fire();
        ASSERT_NE(bomb, nullptr);
        EXPECT_EQ(bomb->getGroup(), 3);
        // The path is the bomb's own cell followed by one entry for each destroyed target. For
        // example, 10 targets at level 2 give 11 entries.
        EXPECT_EQ(static_cast<int>(bomb->getPath().size()), c.destroyed + 1);
        EXPECT_EQ(bomb->getPath()[0].x, 5);
        EXPECT_FALSE(bomb->getPath()[0].hasToken);
        // Every hop of the walk is under one second on a board this size.
        board.f.stepBonuses(0.05f);
        // After the first 0.05 s part of the walk may still be ahead, so only an upper bound
        // holds.
        EXPECT_LE(board.targetsHit(), c.destroyed);
        // One second for each entry of the path is enough time, given that each hop takes under a
        // second.
        board.f.stepBonuses(1.0f * static_cast<float>(c.destroyed + 1));
        EXPECT_EQ(board.targetsHit(), c.destroyed);
        // The index ends one past the last entry, which is the length of the path.
        EXPECT_EQ(bomb->getPathIndex(), c.destroyed + 1) << "past the end of the walk";
        EXPECT_EQ(board.f.countBonusTokens("BonusDynamite"), c.level == 3 ? 1 : 0);
    }
}

TEST(ColorBomb, LevelFourAlsoTakesTheNeighboursOfEveryHop) {
    BombBoard board(4, 0);
    // With zero targets the path is only the bomb's own cell. Its neighbours (6, 3) and (5, 4) lie
    // off the board, so only (4, 3) and (5, 2) are added.
    ASSERT_NE(board.fire(), nullptr);
    // No other token of its colour: the only hop is its own cell.
    EXPECT_EQ(destroyedCells(board.f), (Cells{{5, 3}, {4, 3}, {5, 2}}));
}

// The bomb prototype is registered with a group of -1, so the bomb has no colour to look for.
TEST(ColorBomb, ATokenWithoutAGroupTargetsTheWholeBoard) {
    Upgrades u;
    u.colorBomb = 2;
    Fixture f(u, BoardTest::coloursWith({{"token_bonus_color_bomb", -1, false, ""}}, {}));
    f.load(4, 4);
    f.fill();
    M3::GameFieldToken* bomb = f.placeBonus(0, 0, 0, "token_bonus_color_bomb");
    ASSERT_EQ(M3::GameFieldToken::getGroup(bomb->mComponents, bomb->mComponentCount), -1);
    f.field().destroyToken(bomb, M3::DestroyByMove, false, -1.0f);
    // The walk over every cell of a 4 x 4 board is given 8 s to finish.
    f.stepBonuses(8.0f);
    EXPECT_EQ(destroyedCells(f).size(), 16u);
}

// The seed 3 with 3 targets gives a path of 4 entries: the bomb plus three hops.
TEST(ColorBomb, ATargetGoneBeforeItsHopStillGetsItsExplosion) {
    KX::crtSrand(3);
    BombBoard board(2, 3);
    M3::BonusColorBomb* bomb = board.fire();
    ASSERT_NE(bomb, nullptr);
    ASSERT_EQ(bomb->getPath().size(), 4u);
    const M3::BonusColorBomb::PathEntry last = bomb->getPath()[3];
    M3::GameFieldToken* token = board.f.field().getCell(last.x, last.y)->mToken;
    // The last target is removed silently before the walk reaches it, so its cell is never marked.
    board.f.field().removeToken(token, M3::DestroySilent);
    board.f.stepBonuses(3.0f);
    // Only the two targets still on the board count as hit, yet the index still runs to 4: the
    // walk still visits the cell that has been emptied.
    EXPECT_EQ(board.targetsHit(), 2);
    EXPECT_EQ(bomb->getPathIndex(), 4);
}

TEST(ColorBomb, ThePreparationLastsTheWalkAndASecond) {
    KX::crtSrand(11);
    BombBoard board(2, 4);
    M3::BonusColorBomb* bomb = board.fire();
    ASSERT_NE(bomb, nullptr);
    float walk = 0.0f;
    // There is one hop between each pair of consecutive path entries. With 4 targets the path has
    // 5 entries, so 4 hops are summed.
    for (int i = 0; i + 1 < static_cast<int>(bomb->getPath().size()); ++i) {
        const float hop = bomb->getSegmentDuration(i);
        EXPECT_GT(hop, 0.0f);
        EXPECT_LE(hop, M3::BonusColorBomb::kSegmentFactor);
        walk += hop;
    }
    // The Preparation state's duration is 1 s, plus the summed hops, plus one `kMinSegment`.
    EXPECT_FLOAT_EQ(bomb->mStates[M3::IBonus::Preparation].mDuration, 1.0f + walk + M3::BonusColorBomb::kMinSegment);
    // An index past the last hop gives `kMinSegment`.
    EXPECT_FLOAT_EQ(bomb->getSegmentDuration(99), M3::BonusColorBomb::kMinSegment);
    // Cells of no size: no diagonal to divide by, the hops take no time
    // (a NaN would make a preparation that never ends).
    board.f.field().mCellSize = KX::Vector2<float>(0.0f, 0.0f);
    EXPECT_EQ(bomb->getSegmentDuration(0), 0.0f);
}

// Worked cases. Level 1 takes 3 s off 10, leaving 7. Level 3 takes 7, leaving 3. Level 4 takes at
// least 6, and the 6 s played are clamped to 0. Level 0 gives back nothing.
TEST(TimeBonus, GivesBackPlayTimeButNeverBelowZero) {
    struct Case {
        int level;
        float played;
        float left;
    };
    for (const Case c : {Case{4, 6.0f, 0.0f}, Case{1, 10.0f, 7.0f}, Case{3, 10.0f, 3.0f}, Case{0, 10.0f, 10.0f}}) {
        SCOPED_TRACE(c.level);
        Upgrades u;
        u.time = c.level;
        Fixture f(u);
        f.load(3, 3);
        f.fill();
        f.game()->mLevelStats->mPlayTime = c.played;
        M3::IBonus* bonus = f.manager().startBonus("BonusTime", 1, 1);
        // The time is only changed once the flight lands. That happens after 0.45 s and by 0.55 s,
        // when the bonus is in `Effect`.
        f.step(0.45f);
        EXPECT_FLOAT_EQ(f.game()->mLevelStats->mPlayTime, c.played) << "given back when the flight lands";
        f.step(0.1f);
        EXPECT_EQ(bonus->getCurrent(), M3::IBonus::Effect);
        EXPECT_FLOAT_EQ(f.game()->mLevelStats->mPlayTime, c.left);
        // The time bonus destroys no token.
        EXPECT_EQ(f.countDestroying(), 0);
    }
}

TEST(AvailableMovesBonus, HintsForItsLevelsTimeAndASecondDuringTheShowChangesNothing) {
    Upgrades u;
    u.moves = 2;
    Fixture f(u);
    f.load(4, 4);
    f.fill();
    M3::AvailableMovesVisualizer* hints = f.game()->mMoveHints;
    ASSERT_EQ(hints->getCurrent(), M3::AvailableMovesVisualizer::PhaseIdle);
    f.manager().startBonus("BonusAvailableMoves", 1, 1);
    f.step(1.0f / 60.0f);
    EXPECT_EQ(hints->getCurrent(), M3::AvailableMovesVisualizer::PhaseShowAll);
    // At moves level 2 the show lasts 6 s.
    EXPECT_FLOAT_EQ(hints->mShowAllDuration, 6.0f);
    // Moves the running show 2.5 s in without stepping the game, so that a restart would show as a
    // reset elapsed time.
    hints->mStates[M3::AvailableMovesVisualizer::PhaseShowAll].mElapsed = 2.5f;
    // The profile's level is raised before the second bonus starts. That second bonus must still
    // leave the running show as it was.
    f.mLevel.upgrades().mBonusAvailableMoves = 4;
    f.manager().startBonus("BonusAvailableMoves", 2, 2);
    f.step(1.0f / 60.0f);
    EXPECT_EQ(hints->getCurrent(), M3::AvailableMovesVisualizer::PhaseShowAll);
    EXPECT_FLOAT_EQ(hints->mShowAllDuration, 6.0f) << "a second bonus during the show changes nothing";
    EXPECT_FLOAT_EQ(hints->mStates[M3::AvailableMovesVisualizer::PhaseShowAll].mDuration, 6.0f);
    EXPECT_FLOAT_EQ(hints->mStates[M3::AvailableMovesVisualizer::PhaseShowAll].mElapsed, 2.5f)
        << "the show already running is not started over";
}

// The end of a won level: bonuses the player can see go off, the level
// waits two seconds for them, and those out of view stay as they are.
class WonLevelFinale : public testing::Test {
protected:
    using Flow = M3::Match3GameExtension;

    // Both tests place coin bonus tokens, so the coins upgrade is set to 1.
    WonLevelFinale() : f(coinsOwned()) {}
    static Upgrades coinsOwned() {
        Upgrades u;
        u.coins = 1;
        return u;
    }
    // Advances the level clock and the game together in steps of dt. The 1e-5 margin stops float
    // drift from adding an extra frame. For example, ten additions of 0.1 can leave t just under
    // 1.0, which without the margin would run an eleventh step.
    void frames(float seconds, float dt = 0.1f) {
        for (float t = 0.0f; t < seconds - 1e-5f; t += dt) {
            f.mLevel.mClock.advance(dt);
            f.game()->update(dt);
        }
    }
    // Builds an unrotated box over the cell, with half-extents of half a cell, centred at the
    // cell's corner plus half its size. It then tests that box against the camera's visible area.
    bool inView(int x, int y) {
        const KX::Vector2<float> corner = f.field().cellToWorld(x, y);
        const KX::Vector2<float> size = f.field().mCellSize;
        const KX::Vector2<float> centre(corner.x + size.x / 2.0f, corner.y + size.y / 2.0f);
        return KX::OrientedRect::intersects(KX::OrientedRect(size.x / 2.0f, size.y / 2.0f, centre, 0.0f),
                                            f.field().getCamera()->getVisibleArea());
    }

    Fixture f;
};

TEST_F(WonLevelFinale, VisibleBonusesGoOffAndTheLevelWaitsForThem) {
    f.load(30, 3);
    f.fill();
    frames(2.6f);
    ASSERT_EQ(f.game()->getFlowState(), Flow::Playing);
    // Handles are kept, not pointers, because a destroyed token may be freed. After that,
    // `resolve` returns null.
    const M3::TokenHandle near = f.placeBonus(1, 1, 0, "token_bonus_coins")->mHandle;
    const M3::TokenHandle far = f.placeBonus(28, 1, 1, "token_bonus_coins")->mHandle;
    M3::TokenPool& pool = f.tokens().getPool();
    ASSERT_NE(pool.resolve(near), nullptr);
    ASSERT_NE(pool.resolve(far), nullptr);
    // (1, 1) must be in view and (28, 1) out of view, or the test's premise fails.
    ASSERT_TRUE(inView(pool.resolve(near)->mCell.x, pool.resolve(near)->mCell.y));
    ASSERT_FALSE(inView(pool.resolve(far)->mCell.x, pool.resolve(far)->mCell.y)) << "the board must reach out of view";

    f.mLevel.send(M3::GoalsReached);
    // One second after `GoalsReached`, the game is in its finale.
    frames(1.0f);
    ASSERT_EQ(f.game()->getFlowState(), Flow::Finale);
    EXPECT_FLOAT_EQ(f.game()->mStates[Flow::Finale].mDuration, Flow::kFinaleDuration);
    frames(0.1f);
    const M3::GameFieldToken* shown = pool.resolve(near);
    // The near bonus has either already gone from the pool or is still being destroyed.
    EXPECT_TRUE(shown == nullptr || shown->mState == M3::TokenDestroying) << "the bonus in view goes off";
    const M3::GameFieldToken* hidden = pool.resolve(far);
    ASSERT_NE(hidden, nullptr) << "the bonus out of view is left alone";
    EXPECT_NE(hidden->mState, M3::TokenDestroying);
    // The far bonus is still registered as a bonus in play.
    EXPECT_NE(f.manager().findBonusInMatch(hidden), nullptr);
    // 1.7 s later, 2.8 s after the goals, the game is still in the finale.
    frames(1.7f);
    EXPECT_EQ(f.game()->getFlowState(), Flow::Finale) << "two seconds for the bonuses";
    frames(4.0f);
    // Later the level ends and `LevelWon` is logged exactly once. The far bonus is never set off.
    EXPECT_EQ(f.game()->getFlowState(), Flow::Finished);
    EXPECT_EQ(f.mLevel.mLog.count(M3::LevelWon), 1);
    EXPECT_NE(pool.resolve(far), nullptr);
}

// Goals decided while the intro still holds the tokens: the finale's
// detonations leave holes that must refill and settle, or the level never
// reports its result.
TEST_F(WonLevelFinale, GoalsReachedDuringTheIntroStillSettleAfterTheFinale) {
    // No frames run before the goals, so the game is still in `Intro` when `GoalsReached` is sent.
    f.load(6, 6);
    f.fill();
    f.placeBonus(2, 2, 0, "token_bonus_coins");
    ASSERT_EQ(f.game()->getFlowState(), Flow::Intro);
    f.mLevel.send(M3::GoalsReached);
    frames(1.0f);
    ASSERT_EQ(f.game()->getFlowState(), Flow::Finale);
    EXPECT_FLOAT_EQ(f.game()->mStates[Flow::Finale].mDuration, Flow::kFinaleDuration);
    // Eight seconds cover the finale, the refill of the holes and the settling, after which the
    // result is reported.
    frames(8.0f);
    EXPECT_EQ(f.game()->getFlowState(), Flow::Finished);
    EXPECT_EQ(f.mLevel.mLog.count(M3::LevelWon), 1);
}

// The timer has a period of 0.25 s and stops itself on its third call.
TEST(RepeatingTimer, CallsBackOncePerWholePeriodUntilStopped) {
    struct Counter {
        int calls = 0;
        int stopAt = 3;
    } counter;
    M3::RepeatingTimer timer;
    timer.mPeriod = 0.25f;
    timer.mRunning = 1;
    timer.mUserData = &counter;
    timer.mCallback = [](M3::RepeatingTimer* t, void* data) {
        Counter* c = static_cast<Counter*>(data);
        if (++c->calls == c->stopAt) {
            t->mRunning = 0;
        }
    };
    // Exactly one period has elapsed, which does not exceed the period, so there is no call yet.
    timer.update(0.25f);
    EXPECT_EQ(counter.calls, 0) << "a whole period has to be exceeded";
    // Time carries over between updates: 0.25 + 0.3 = 0.55 exceeds two whole periods, so there are
    // two calls.
    timer.update(0.3f);
    EXPECT_EQ(counter.calls, 2);
    // Ten seconds would be 40 periods, but the third call clears `mRunning`, and the round stops
    // there with `mCount` at 3.
    timer.update(10.0f);
    EXPECT_EQ(counter.calls, 3) << "stopping inside the callback ends the round";
    EXPECT_EQ(timer.mCount, 3);
    // A stopped timer ignores further updates.
    timer.update(10.0f);
    EXPECT_EQ(counter.calls, 3);
}

TEST(RepeatingTimer, APeriodOfZeroNeverCallsBack) {
    int calls = 0;
    M3::RepeatingTimer timer;
    timer.mPeriod = 0.0f;
    timer.mRunning = 1;
    timer.mUserData = &calls;
    // Stops itself after many calls, so that a timer firing on a period of
    // 0 ends the test instead of hanging it.
    timer.mCallback = [](M3::RepeatingTimer* t, void* data) {
        if (++*static_cast<int*>(data) == 1000) {
            t->mRunning = 0;
        }
    };
    // With a zero period, half a second gives neither a callback nor a count.
    timer.update(0.5f);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(timer.mCount, 0);
}

TEST(LightningEffect, BoltsHaveNineToThirtyThreePointsAndFixedEnds) {
    // Asserted counts: 100 gives 9 points, 330 gives 10, and 2000 gives 33, which is the upper
    // bound.
    EXPECT_EQ(M3::LightningEffect::pointCount(100.0f), 9);
    EXPECT_EQ(M3::LightningEffect::pointCount(330.0f), 10);
    EXPECT_EQ(M3::LightningEffect::pointCount(2000.0f), 33);
    M3::LightningEffect effect{M3::LightningEffectDef()};
    // The seed makes the bolt's jitter repeat from run to run.
    KX::crtSrand(5);
    const KX::Vector2<float> start(10.0f, 20.0f);
    const KX::Vector2<float> end(810.0f, 20.0f);
    effect.addBolt(start, end);
    const M3::LightningEffect::Bolt& bolt = effect.getLayer(0).bolts[0];
    // A bolt 800 units long, from (10, 20) to (810, 20), has 24 points, indexed 0 to 23.
    ASSERT_EQ(bolt.count, 24);
    // One update shapes the bolt; the end points keep the given start and end.
    effect.update(0.1f);
    EXPECT_FLOAT_EQ(bolt.points[0].position.x, start.x);
    EXPECT_FLOAT_EQ(bolt.points[23].position.x, end.x);
    EXPECT_FLOAT_EQ(bolt.points[23].position.y, end.y);
    // The strip is closed at both ends and widest near the middle.
    EXPECT_FLOAT_EQ((bolt.points[0].edgeA - bolt.points[0].edgeB).length(), 0.0f);
    EXPECT_FLOAT_EQ((bolt.points[23].edgeA - bolt.points[23].edgeB).length(), 0.0f);
    const float middle = (bolt.points[12].edgeA - bolt.points[12].edgeB).length();
    // The width at point i follows 256 · t(1 - t) with t = i / 23. At i = 12 this is 256 · (12/23)
    // · (11/23) ≈ 63.88.
    EXPECT_NEAR(middle, 128.0f * 2.0f * (12.0f / 23.0f) * (11.0f / 23.0f), 0.01f);
    // Each inner point moves off its chord by at most the amplitude, and every
    // level down at most three quarters of the one above: 4 x 50 in all.
    float furthest = 0.0f;
    for (int i = 1; i < 23; ++i) {
        // The chord is horizontal at y = 20, so each point's offset is its distance in y from 20.
        furthest = std::max(furthest, std::fabs(bolt.points[i].position.y - 20.0f));
    }
    EXPECT_GT(furthest, 0.0f);
    EXPECT_LT(furthest, 800.0f * 0.0625f * 4.0f);
}

TEST(LightningEffect, BoltsAppearOneAfterAnotherAndReshapeAtThirtyAFrame) {
    M3::LightningEffect effect{M3::LightningEffectDef()};
    // Four bolts from the origin to (400, 0), (400, 100), (400, 200) and (400, 300).
    for (int i = 0; i < 4; ++i) {
        effect.addBolt(KX::Vector2<float>(0.0f, 0.0f), KX::Vector2<float>(400.0f, 100.0f * static_cast<float>(i)));
    }
    // The bolts are shown one after another: none at first, 1 after 0.015 s, 2 after 0.025 s, and
    // all 4 after 0.045 s.
    EXPECT_EQ(effect.getShownBoltCount(), 0);
    effect.update(0.015f);
    EXPECT_EQ(effect.getShownBoltCount(), 1);
    effect.update(0.01f);
    EXPECT_EQ(effect.getShownBoltCount(), 2);
    effect.update(0.02f);
    EXPECT_EQ(effect.getShownBoltCount(), 4);

    // A slow frame reshapes once, however long it was.
    const M3::LightningEffect::Bolt& bolt = effect.getLayer(1).bolts[0];
    // The seed is set so that the reshaping during the slow frame is repeatable.
    KX::crtSrand(1);
    const KX::Vector2<float> before = bolt.points[4].position;
    effect.update(0.2f);
    const KX::Vector2<float> once = bolt.points[4].position;
    EXPECT_NE(before.y, once.y);
    effect.update(0.01f);
    EXPECT_EQ(bolt.points[4].position.y, once.y) << "the slow frame left less than a period";

    // `clear` empties every layer and resets the shown count.
    effect.clear();
    EXPECT_TRUE(effect.getLayer(2).bolts.empty());
    EXPECT_EQ(effect.getShownBoltCount(), 0);
}

} // namespace

namespace {

// The whole board loop around a bonus: the fall waits for the blast, the
// destroyed tokens leave, the board refills and the bonus goes back.
TEST(BonusInPlay, ADynamiteInARunningLevelClearsItsBlastAndTheBoardRefills) {
    // The board's colours come from the shared generator: seeded here, the
    // level plays the same whichever tests ran before it.
    KX::crtSrand(2);
    // The level is a 7 x 7 board with dynamite at level 2.
    Upgrades u;
    u.dynamite = 2;
    Fixture f(u);
    f.mLevel.mContent.add("bonus_level_xml", BonusTest::levelXml(7, 7, {}));
    ASSERT_EQ(f.game()->loadLevel("bonus_level_xml"), 0);
    auto run = [&f](float seconds) {
        // Each frame advances the clock by 1/60 s, given as a double, and the game by the same
        // step as a float.
        for (float t = 0.0f; t < seconds; t += 1.0f / 60.0f) {
            f.mLevel.mClock.advance(1.0 / 60.0);
            f.game()->update(1.0f / 60.0f);
        }
    };
    // Past the start and any opening shuffle: every token at rest.
    auto settled = [&f] {
        // The board counts as settled when all 49 cells hold a token and all 49 tokens are
        // resting.
        M3::Match3GameExtension::TokenCensus census;
        f.game()->countTokens(census);
        return census.tokens == 49 && census.byState[M3::TokenResting] == 49;
    };
    run(3.0f);
    // The wait is capped at 600 frames, 10 s, so a board that never settles fails the assert
    // instead of hanging.
    for (int i = 0; i < 600 && !settled(); ++i) {
        run(1.0f / 60.0f);
    }
    ASSERT_TRUE(settled());
    ASSERT_EQ(f.game()->getFlowState(), M3::Match3GameExtension::Playing);
    M3::GameFieldToken* token = f.field().getCell(3, 3)->mToken;
    ASSERT_NE(token, nullptr);
    // Gives the centre token the dynamite component. Its component count goes from 1 to 2.
    f.manager().giveBonus(token, f.prototypeOf("token_bonus_dynamite"));
    ASSERT_EQ(token->mComponentCount, 2);
    // The log is cleared, so the counts below cover only this blast.
    f.mLevel.mLog.clear();
    f.field().destroyToken(token, M3::DestroyByMove, false, -1.0f);
    run(0.4f);
    EXPECT_EQ(f.field().getCell(3, 3)->mToken, nullptr) << "the whole token went, not only its bonus";
    ASSERT_EQ(f.manager().getRunning().size(), 1u) << "started when its token left";
    // The integrator's fall hold is set while the dynamite is thrown.
    EXPECT_TRUE(f.game()->mIntegrator->mFallHold) << "nothing falls into the blast while it is thrown";
    run(4.0f);
    EXPECT_TRUE(f.manager().getRunning().empty());
    // At least 9 destroys: the centre token plus the 8 cells of a level 2 blast, since (3, 3) is
    // far from every edge. Either kind of destroy message counts.
    EXPECT_GE(f.mLevel.mLog.count(M3::TokenComponentDestroyed) + f.mLevel.mLog.count(M3::TokenDestroyed), 9);
    // Every cell holds a token again, so the refill has finished.
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 7; ++x) {
            EXPECT_NE(f.field().getCell(x, y)->mToken, nullptr) << x << ", " << y;
        }
    }
}

} // namespace
