// The seven totem powers on small boards: what each one hits, at the field's
// edges and holes, and what it gives the level.
#include "totem_test_support.h"

#include "game/core/level_stats.h"
#include "game/level/super_mode_controller.h"
#include "game/level/token_crystals_controller.h"
#include "game/powerups/totem_blue.h"
#include "game/powerups/totem_green.h"
#include "game/powerups/totem_orange.h"
#include "game/powerups/totem_purple.h"
#include "game/powerups/totem_red.h"
#include "game/powerups/totem_white.h"
#include "game/powerups/totem_yellow.h"
#include "kx_crt_rand.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using M3::TotemsManager;
using TotemTest::Fixture;
using Cells = std::set<std::pair<int, int>>;

// Collects every (x, y) that the fixture reports as being destroyed, scanning the whole field row
// by row. Because a set is returned, tests can compare it with an expected set regardless of scan
// order, and a cell hit twice still appears once.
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

// Counts crystal components across the whole field. Empty cells and cells without a token add
// nothing. Layer 0 is skipped, so only layers above the base are examined, and a token carrying
// two crystal layers counts twice.
int crystalTokens(Fixture& f) {
    int count = 0;
    for (int y = 0; y < f.field().getHeight(); ++y) {
        for (int x = 0; x < f.field().getWidth(); ++x) {
            const M3::GameFieldCell* cell = f.field().getCell(x, y);
            const M3::GameFieldToken* token = cell ? cell->mToken : nullptr;
            for (int layer = 1; token && layer < token->mComponentCount; ++layer) {
                count += M3::TokenCrystalsController::isCrystalComponent(token->mComponents[layer]) ? 1 : 0;
            }
        }
    }
    return count;
}

// Builds a default Levels and sets only the member named by the pointer-to-member. For example,
// only(&Levels::blue, 2) gives blue level 2 and leaves every other totem at the Levels defaults.
TotemTest::Levels only(int TotemTest::Levels::*member, int level) {
    TotemTest::Levels levels;
    levels.*member = level;
    return levels;
}

// Blue: the pattern of its level around a chosen target cell.
struct BlueCase {
    // Becomes the suffix of the generated test name through the lambda in the instantiation, so
    // gtest requires it to be unique and made of letters, digits or underscores.
    const char* name;
    int level;
    // x and y give the single target cell the fireball is forced onto; expected lists the cells
    // that must then be destroyed, already clipped to the 7 by 7 field.
    int x;
    int y;
    Cells expected;
};

class BlueTotem : public ::testing::TestWithParam<BlueCase> {};

TEST_P(BlueTotem, DestroysThePatternCellsThatLieOnTheField) {
    const BlueCase& c = GetParam();
    Fixture f(only(&TotemTest::Levels::blue, c.level));
    f.load(7, 7);
    f.fill();
    M3::TotemBlue& blue = f.totem<M3::TotemBlue>(TotemsManager::Blue);
    blue.tryActivate();
    // Activation must draw exactly as many targets as the level has fireballs before the test
    // overwrites them with one fixed cell, which makes the destroyed pattern deterministic.
    ASSERT_EQ(blue.mTargets.size(), static_cast<size_t>(M3::TotemBlue::fireballsForLevel(c.level)));
    blue.mTargets.assign(1, M3::TokenCell{c.x, c.y});
    // Advancing 0.8 seconds takes the totem past its earlier phases, so it is in DestroyTokens
    // when the destroyed cells are read.
    f.frames(0.5f + 0.3f);
    EXPECT_EQ(blue.getCurrent(), M3::TotemBlue::DestroyTokens);
    EXPECT_EQ(destroyedCells(f), c.expected);
    // Another 0.25 seconds ends the run, after which the totem is inactive and its targets are
    // cleared.
    f.frames(0.25f);
    EXPECT_FALSE(blue.isActive());
    EXPECT_TRUE(blue.mTargets.empty());
}

// Worked cases: level 1 is a plus of 5 cells and level 2 a cross of reach 2 with 9 cells. The
// level 4 diamond at (0,0) keeps only the 6 cells with x + y ≤ 2 inside the field. The plus at x =
// 6 loses (7, 3) and keeps 4 cells.
INSTANTIATE_TEST_SUITE_P(
    Patterns, BlueTotem,
    ::testing::Values(
        BlueCase{"PlusInTheMiddle", 1, 3, 3, {{3, 2}, {2, 3}, {3, 3}, {4, 3}, {3, 4}}},
        BlueCase{"CrossInTheMiddle",
                 2,
                 3,
                 3,
                 {{3, 1}, {3, 2}, {1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}, {3, 4}, {3, 5}}},
        BlueCase{"DiamondInTheCorner", 4, 0, 0, {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {0, 2}}},
        BlueCase{"PlusOnTheLastColumn", 1, 6, 3, {{6, 2}, {5, 3}, {6, 3}, {6, 4}}}),
    [](const ::testing::TestParamInfo<BlueCase>& paramInfo) { return std::string(paramInfo.param.name); });

TEST(BlueTotemBoard, ATargetOnAHoleDestroysItsNeighbours) {
    Fixture f(only(&TotemTest::Levels::blue, 1));
    // The third argument lists cells without a field cell, so the centre (2, 2) is a hole and only
    // its four neighbours are destroyed.
    f.load(5, 5, {{2, 2}});
    f.fill();
    M3::TotemBlue& blue = f.totem<M3::TotemBlue>(TotemsManager::Blue);
    blue.tryActivate();
    blue.mTargets.assign(1, M3::TokenCell{2, 2});
    f.frames(0.8f);
    EXPECT_EQ(destroyedCells(f), (Cells{{2, 1}, {1, 2}, {3, 2}, {2, 3}}));
}

TEST(BlueTotemBoard, TwoFireballsOnOneCellDestroyEachTokenOnce) {
    Fixture f(only(&TotemTest::Levels::blue, 3));
    f.load(7, 7);
    f.fill();
    M3::TotemBlue& blue = f.totem<M3::TotemBlue>(TotemsManager::Blue);
    blue.tryActivate();
    // Two fireballs share one target; the log must show 9 destroy starts, not 18, so a token
    // already being destroyed is not started again.
    blue.mTargets.assign(2, M3::TokenCell{3, 3});
    f.frames(0.8f);
    EXPECT_EQ(destroyedCells(f).size(), 9u);
    EXPECT_EQ(f.mLevel.mLog.count(M3::TokenDestroyStarted), 9);
}

TEST(BlueTotemBoard, PreparationDrawsTargetsAnywhereOnTheField) {
    Fixture f(only(&TotemTest::Levels::blue, 4));
    // The board is loaded but not filled, so targets may fall on empty cells and must still lie
    // within 0 ≤ x < 3 and 0 ≤ y < 2.
    f.load(3, 2);
    M3::TotemBlue& blue = f.totem<M3::TotemBlue>(TotemsManager::Blue);
    for (int round = 0; round < 20; ++round) {
        blue.tryActivate();
        ASSERT_EQ(blue.mTargets.size(), 2u);
        for (const M3::TokenCell& cell : blue.mTargets) {
            EXPECT_GE(cell.x, 0);
            EXPECT_LT(cell.x, 3);
            EXPECT_GE(cell.y, 0);
            EXPECT_LT(cell.y, 2);
        }
        // Each round waits 1.1 seconds so the totem has finished before the next tryActivate draws
        // fresh targets.
        f.frames(1.1f);
        ASSERT_FALSE(blue.isActive());
    }
}

TEST(BlueTotemBoard, ABoardWithoutCellsGetsNoTarget) {
    Fixture f(only(&TotemTest::Levels::blue, 4));
    // Without load the field is 0 wide, so target drawing has no cell to choose; the totem still
    // becomes active.
    ASSERT_EQ(f.field().getWidth(), 0) << "no level loaded yet";
    M3::TotemBlue& blue = f.totem<M3::TotemBlue>(TotemsManager::Blue);
    blue.tryActivate();
    EXPECT_TRUE(blue.isActive());
    EXPECT_TRUE(blue.mTargets.empty());
}

TEST(BlueTotemBoard, AnUnknownLevelRunsItsPhasesButThrowsNothing) {
    // Level 6 has no pattern: no targets, no effects and nothing destroyed, yet the phases still
    // run to the end after 1.05 seconds.
    Fixture f(only(&TotemTest::Levels::blue, 6));
    f.load(5, 5);
    f.fill();
    M3::TotemBlue& blue = f.totem<M3::TotemBlue>(TotemsManager::Blue);
    blue.tryActivate();
    EXPECT_TRUE(blue.mTargets.empty());
    f.frames(0.8f);
    EXPECT_TRUE(f.totems().getEffectPool().mInUse.empty());
    EXPECT_TRUE(destroyedCells(f).empty());
    f.frames(0.25f);
    EXPECT_FALSE(blue.isActive());
}

TEST(FireballSides, UpperHalfTargetsAlternateAndTheRestBendOneWay) {
    const std::vector<M3::TokenCell> targets = {{0, 0}, {1, 1}, {2, 5}, {3, 2}, {4, 0}};
    std::vector<uint8_t> sides;
    // With a field height of 6, the upper-half targets (0,0), (1,1), (3,2) and (4,0) alternate 1,
    // 0, 1, 0 in order. The lower-half (2,5) gets 0.
    M3::ITotem::assignSideFlags(targets, 6, sides);
    EXPECT_EQ(sides, (std::vector<uint8_t>{1, 0, 0, 1, 0}));
}

TEST(RedTotemBoard, FewerCandidatesThanFireballsThrowOnePerToken) {
    Fixture f(only(&TotemTest::Levels::red, 2));
    f.load(5, 5);
    f.place(0, 0, TotemTest::Red);
    f.place(2, 2, TotemTest::Blue);
    f.place(4, 4, TotemTest::Green);
    M3::TotemRed& red = f.totem<M3::TotemRed>(TotemsManager::Red);
    // Level 2 would throw more fireballs than the 3 placed tokens allow, so exactly one small
    // fireball goes to each token.
    red.tryActivate();
    ASSERT_EQ(red.mTargets.size(), 3u);
    Cells targets;
    for (const M3::TotemRed::Target& target : red.mTargets) {
        EXPECT_EQ(target.big, 0);
        targets.insert({target.x, target.y});
    }
    EXPECT_EQ(targets, (Cells{{0, 0}, {2, 2}, {4, 4}}));
    f.frames(0.5f);
    // After 0.5 seconds, one effect is in flight per target.
    EXPECT_EQ(f.totems().getEffectPool().mInUse.size(), 3u);
}

TEST(RedTotemBoard, SmallFireballsHitABlockAndBigOnesAPlusWithinTheField) {
    Fixture f(only(&TotemTest::Levels::red, 3));
    f.load(6, 6);
    f.fill();
    M3::TotemRed& red = f.totem<M3::TotemRed>(TotemsManager::Red);
    red.tryActivate();
    ASSERT_EQ(red.mTargets.size(), 4u);
    // Of the 4 targets level 3 draws, index 1 is small and index 2 is big.
    EXPECT_EQ(red.mTargets[1].big, 0);
    EXPECT_EQ(red.mTargets[2].big, 1);
    // A small fireball at corner (5, 5) of the 6 by 6 field keeps only that cell of its block. A
    // big one at (2, 2) destroys the 5-cell plus.
    red.mTargets = {{5, 5, 0}, {2, 2, 1}};
    f.frames(0.8f);
    EXPECT_EQ(destroyedCells(f), (Cells{{5, 5}, {2, 1}, {1, 2}, {2, 2}, {3, 2}, {2, 3}}));
    f.frames(0.25f);
    EXPECT_TRUE(red.mTargets.empty());
}

TEST(GreenTotemBoard, GathersEveryCrystalAndAtLevelOneStopsThere) {
    Fixture f(only(&TotemTest::Levels::green, 1));
    f.load(5, 5);
    f.fill();
    M3::TokenCrystalsController& crystals = *f.game()->mCrystalsController;
    // Two tokens are given crystals by hand so the green totem has exactly two cells to gather.
    ASSERT_TRUE(crystals.attachCrystal(f.field().getCell(1, 1)->mToken));
    ASSERT_TRUE(crystals.attachCrystal(f.field().getCell(4, 3)->mToken));
    M3::TotemGreen& green = f.totem<M3::TotemGreen>(TotemsManager::Green);
    green.tryActivate();
    f.frames(0.5f);
    EXPECT_EQ(green.mCells.size(), 2u);
    EXPECT_EQ(f.totems().getEffectPool().mInUse.size(), 2u);
    // Gathering, then the zero-length collect phase and, below level 2, the end.
    f.frames(0.3f + 0.25f);
    EXPECT_FALSE(green.isActive());
    // At level 1 gathering destroys exactly the crystal-bearing tokens and adds nothing more.
    EXPECT_EQ(destroyedCells(f), (Cells{{1, 1}, {4, 3}}));
}

TEST(GreenTotemBoard, AtLevelFourNewCrystalsLandOnEveryPlainToken) {
    Fixture f(only(&TotemTest::Levels::green, 4));
    f.load(5, 5);
    for (int x = 0; x < 5; ++x) {
        // Five plain tokens alternate Red and Yellow, with no crystals, so every one is a target
        // for a new crystal.
        f.place(x, 2, x % 2 == 0 ? TotemTest::Red : TotemTest::Yellow);
    }
    M3::TotemGreen& green = f.totem<M3::TotemGreen>(TotemsManager::Green);
    green.tryActivate();
    f.frames(0.5f + 0.3f + 0.25f);
    ASSERT_EQ(green.getCurrent(), M3::TotemGreen::ThrowCrystals);
    EXPECT_EQ(green.mCells.size(), 5u);
    // Targets are chosen in ThrowCrystals, but no crystal exists until the phase's next 0.25
    // seconds land them.
    EXPECT_EQ(crystalTokens(f), 0);
    f.frames(0.25f);
    EXPECT_FALSE(green.isActive());
    EXPECT_EQ(crystalTokens(f), 5);
}

TEST(GreenTotemBoard, ATokenThatChangedDuringTheThrowGetsNoCrystal) {
    Fixture f(only(&TotemTest::Levels::green, 2));
    f.load(4, 1);
    for (int x = 0; x < 4; ++x) {
        f.place(x, 0, TotemTest::Blue);
    }
    M3::TotemGreen& green = f.totem<M3::TotemGreen>(TotemsManager::Green);
    green.tryActivate();
    f.frames(0.5f + 0.3f + 0.25f);
    ASSERT_EQ(green.mCells.size(), 4u);
    // One target is being destroyed, one now carries a bonus layer.
    f.field().destroyToken(f.field().getCell(0, 0)->mToken, M3::DestroyByBonus, false, -1.0f);
    f.manager().giveBonus(f.field().getCell(1, 0)->mToken, f.prototypeOf("token_bonus_dynamite"));
    // Only the totems are advanced here, for the one step that lands the crystals.
    f.totems().update(0.25f);
    EXPECT_FALSE(green.isActive());
    // Of the 4 chosen tokens, only the 2 left unchanged receive a crystal.
    EXPECT_EQ(crystalTokens(f), 2);
}

TEST(PurpleTotemBoard, GivesOneBonusPerLevelWhileCandidatesLast) {
    BonusTest::Upgrades bonuses;
    bonuses.dynamite = 1;
    bonuses.lightning = 1;
    Fixture f(only(&TotemTest::Levels::purple, 3), bonuses);
    f.load(4, 4);
    f.place(0, 0, TotemTest::Green);
    f.place(3, 3, TotemTest::White);
    M3::TotemPurple& purple = f.totem<M3::TotemPurple>(TotemsManager::Purple);
    purple.tryActivate();
    // Level 3 would give three bonuses, but only two tokens exist, so targets are capped at two.
    EXPECT_EQ(purple.mTargets.size(), 2u);
    f.frames(0.5f + 0.3f);
    EXPECT_EQ(f.countBonusTokens(), 2);
}

TEST(PurpleTotemBoard, TheBonusGoesToWhateverTokenNowLiesInTheCell) {
    BonusTest::Upgrades bonuses;
    bonuses.dynamite = 1;
    Fixture f(only(&TotemTest::Levels::purple, 1), bonuses);
    f.load(3, 1);
    f.place(1, 0, TotemTest::Green);
    M3::TotemPurple& purple = f.totem<M3::TotemPurple>(TotemsManager::Purple);
    purple.tryActivate();
    ASSERT_EQ(purple.mTargets.size(), 1u);
    // The target moves away and another token takes its cell.
    M3::GameFieldToken* moved = f.field().getCell(1, 0)->mToken;
    // The token is moved by hand. The old cell is cleared first and mCell is updated so that cell
    // and token agree on where it lies.
    f.field().getCell(1, 0)->mToken = nullptr;
    f.field().getCell(0, 0)->mToken = moved;
    moved->mCell = M3::TokenCell{0, 0};
    M3::GameFieldToken* newcomer = f.place(1, 0, TotemTest::Orange);
    f.frames(0.8f);
    // The moved token keeps its single component; the newcomer in the targeted cell gains a second
    // one, the bonus.
    EXPECT_EQ(moved->mComponentCount, 1);
    EXPECT_EQ(newcomer->mComponentCount, 2);
}

TEST(WhiteTotemBoard, RepaintsEveryCandidateIntoANewColour) {
    Fixture f(only(&TotemTest::Levels::white, 4));
    f.load(7, 2);
    for (int x = 0; x < 7; ++x) {
        // Each cell gets its own colour index 0 to 6.
        f.place(x, 0, x);
    }
    M3::TotemWhite& white = f.totem<M3::TotemWhite>(TotemsManager::White);
    white.tryActivate();
    const int colour = white.mColour;
    ASSERT_GE(colour, 1);
    ASSERT_LE(colour, 7);
    // The one token of the drawn colour is no candidate.
    EXPECT_EQ(white.mTargets.size(), 6u);
    for (const M3::TokenCell& target : white.mTargets) {
        EXPECT_NE(f.colourAt(target.x, target.y), colour);
    }
    f.frames(0.5f + 0.3f);
    // After 0.8 seconds every token, targeted or already of that colour, shows the drawn colour.
    for (int x = 0; x < 7; ++x) {
        EXPECT_EQ(f.colourAt(x, 0), colour) << "cell " << x;
    }
    EXPECT_TRUE(white.mCandidates.empty());
}

TEST(WhiteTotemBoard, TheRepaintStopsAtTheFirstTargetThatWasDestroyed) {
    Fixture f(only(&TotemTest::Levels::white, 1));
    f.load(5, 1);
    for (int x = 0; x < 5; ++x) {
        f.place(x, 0, TotemTest::Blue);
    }
    M3::TotemWhite& white = f.totem<M3::TotemWhite>(TotemsManager::White);
    white.tryActivate();
    // Blue tokens only, repainted red.
    white.mColour = 4;
    white.mTargets = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}};
    f.field().destroyToken(f.field().getCell(1, 0)->mToken, M3::DestroyByBonus, false, -1.0f);
    f.frames(0.5f);
    const size_t flying = f.totems().getEffectPool().mInUse.size();
    // All five targets still get a flight effect, including the destroyed one.
    EXPECT_EQ(flying, 5u);
    f.frames(0.3f);
    EXPECT_EQ(f.colourAt(0, 0), white.mColour);
    // Cells beyond the destroyed target keep their original colour 1, so the repaint stops there.
    for (int x = 2; x < 5; ++x) {
        EXPECT_EQ(f.colourAt(x, 0), 1) << x;
    }
    EXPECT_EQ(f.totems().getEffectPool().mInUse.size(), flying + 5u);
}

TEST(OrangeTotemBoard, TakesTimeOffThePlayTimeButNotBelowZero) {
    const struct {
        int level;
        float before;
        float after;
    } cases[] = {{1, 10.0f, 7.0f}, {4, 2.0f, 0.0f}, {3, 7.0f, 0.0f}, {5, 4.0f, 4.0f}};
    for (const auto& c : cases) {
        Fixture f(only(&TotemTest::Levels::orange, c.level));
        f.load(3, 3);
        M3::TotemOrange& orange = f.totem<M3::TotemOrange>(TotemsManager::Orange);
        f.game()->mLevelStats->mPlayTime = c.before;
        orange.tryActivate();
        f.frames(0.5f);
        // The flight: an appearance burst and the flying thing.
        EXPECT_EQ(f.totems().getEffectPool().mInUse.size(), 2u);
        // During the flight at 0.5 seconds the play time is still untouched; it changes only by
        // 0.8 seconds.
        EXPECT_FLOAT_EQ(f.game()->mLevelStats->mPlayTime, c.before);
        f.frames(0.3f);
        EXPECT_FLOAT_EQ(f.game()->mLevelStats->mPlayTime, c.after) << "level " << c.level;
    }
}

TEST(YellowTotemBoard, AddsPointsAndFromLevelTwoStartsSuperMode) {
    const struct {
        int level;
        int points;
        bool superMode;
    } cases[] = {{1, 5000, false}, {2, 10000, true}, {4, 35000, true}, {7, 0, true}};
    for (const auto& c : cases) {
        Fixture f(only(&TotemTest::Levels::yellow, c.level));
        f.load(3, 3);
        M3::TotemYellow& yellow = f.totem<M3::TotemYellow>(TotemsManager::Yellow);
        const int before = f.game()->mLevelStats->mTotalScore;
        f.mLevel.messages().clear();
        yellow.tryActivate();
        f.frames(0.8f);
        EXPECT_EQ(f.game()->mLevelStats->mTotalScore - before, c.points) << "level " << c.level;
        EXPECT_EQ(f.mLevel.mLog.count(M3::SuperModeStarted), c.superMode ? 1 : 0) << "level " << c.level;
    }
}

TEST(TotemsOnTheBoard, ABlueFiringFromMatchesEndsWithTheTokensGone) {
    Fixture f(only(&TotemTest::Levels::blue, 1));
    f.load(5, 5);
    f.fill();
    // A fixed seed makes the randomly drawn blue targets, and so this run, repeatable.
    KX::crtSrand(7);
    // Two blue matches in successive frames are what make the blue totem active here.
    f.match(TotemTest::Blue, 0, 0);
    f.frame();
    f.match(TotemTest::Blue, 0, 0);
    f.frame();
    ASSERT_TRUE(f.totems().getTotem(TotemsManager::Blue)->isActive());
    f.frames(2.0f);
    EXPECT_FALSE(f.totems().getTotem(TotemsManager::Blue)->isActive());
    // At least 2 destroys are expected, since the random targets may overlap or lie at the edges.
    EXPECT_GE(f.mLevel.mLog.count(M3::TokenDestroyStarted), 2);
}

} // namespace
