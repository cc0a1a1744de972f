// Boosters: their configuration, what each does to a small level, how the
// level start and the in-game bar fire them, and what buying them costs.
#include "level_test_support.h"

#include "game/core/game_field.h"
#include "game/core/game_field_token_component.h"
#include "game/core/game_field_token_component_def.h"
#include "game/core/level_stats.h"
#include "game/level/ingame_booster_panel.h"
#include "game/level/level_stats_ext.h"
#include "game/level/super_mode_controller.h"
#include "game/level/token_crystals_controller.h"
#include "game/powerups/bomb_booster.h"
#include "game/powerups/bomb_booster_fx.h"
#include "game/powerups/booster_fx.h"
#include "game/powerups/collect_cristals_booster_fx.h"
#include "game/powerups/crystal_collector_booster.h"
#include "game/powerups/rush_mode_activator_booster.h"
#include "game/powerups/rush_mode_booster.h"
#include "game/powerups/time_booster_fx.h"
#include "game/screens/start_level_ui.h"
#include "kx_crt_rand.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

namespace {

using M3::BoosterSystem;
using M3::IBooster;
using M3::IBoosterFX;

// The seven booster names, indexed by kind 0 to 6; the first test matches both `getName` and
// `findBooster` against them.
const char* const kNames[] = {"RushModeBooster", "CrystalsCountBooster",     "CrystalPointsBooster",
                              "TimeBooster",     "BombBooster",              "RushModeActivatorBooster",
                              "CrystalCollectorBooster"};

// The seven colours, the dynamite component and a red crystal.
std::string boardPrototypes() {
    // Adds the dynamite component and the red crystal component to the colour prototypes. The
    // fixture registers this text as `token_prototypes_xml`.
    return BoardTest::coloursWith({{"token_bonus_dynamite", -1, false, ""}, {"token_component_crystal_red", -1, false, ""}},
                                  {});
}

// A classic level whose only goal is a score far beyond what these short tests make, so the tests
// never meet it.
std::string quietLevel(int width, int height) {
    return LevelTest::levelXml("ClassicLevelMode", width, height,
                               LevelTest::goalXml("LevelGoalScoreNPoints", "mTargetPoints", 100000000));
}

class BoostersTest : public testing::Test {
protected:
    // The lambda runs with the fixture's content, and adds the board prototypes before anything
    // loads them.
    BoostersTest()
        : level(BoardTest::FieldConfig(),
                [](BoardTest::Content& content) { content.add("token_prototypes_xml", boardPrototypes()); }) {}

    // Passes the string's data and its size, so the XML needs no terminating null.
    void configure(const std::string& xml) { level.mBoosters.loadConfig(xml.data(), xml.size()); }
    M3::ProfileGameplayParams& params() { return level.profile()->mGamePlayParams; }
    // Fills the profile's three booster slots with booster kinds. The tests use -1 for an empty
    // slot.
    void setSlots(int a, int b, int c) {
        params().mBoosterSlots[0] = a;
        params().mBoosterSlots[1] = b;
        params().mBoosterSlots[2] = c;
    }
    // Because it is an ASSERT inside a helper, a failed load ends only this helper: the test
    // itself goes on unless it checks for the failure.
    void load(int width = 5, int height = 5) { ASSERT_EQ(level.load("booster_level_xml", quietLevel(width, height)), 0); }
    IBooster* booster(int kind) { return level.mBoosters.getBoosterByKind(kind); }
    // The bonuses a level offers are read from the profile when its controller
    // is built: a changed upgrade needs a new one.
    void rebuildController() {
        level.mGame.reset();
        level.mGame = std::make_unique<M3::Match3GameExtension>();
        level.mGame->init();
    }
    M3::GameField& field() { return *level.mGame->mField; }
    M3::GameFieldToken* tokenAt(int x, int y) { return field().getCell(x, y)->mToken; }
    // Names the def of the token's top component, the last of `mComponentCount`. Gives an empty
    // string when that component or its def is missing.
    const char* topName(const M3::GameFieldToken* token) {
        const M3::GameFieldTokenComponent* top = token->mComponents[token->mComponentCount - 1];
        return top && top->mDef ? top->mDef->mName.c_str() : "";
    }
    // Writes the crystal's def into the staged slot at the current count and raises the count.
    // Only then does it ask the token manager to acquire the components, so the crystal ends up on
    // top.
    void addCrystal(M3::GameFieldToken* token) {
        token->mStagedDefs[token->mComponentCount] = level.mGame->mTokenManager->findComponentDef("token_component_crystal_red");
        ++token->mComponentCount;
        level.mGame->mTokenManager->acquireComponents(token);
    }
    // The booster system's frame as the level controller runs it.
    void runBoosters(float seconds, float dt = 0.1f) {
        // Steps only the booster system, in steps of dt. The 1e-4 margin keeps float drift from
        // adding a step: `runBoosters(0.5f)` runs five steps of 0.1.
        for (float t = 0.0f; t < seconds - 1e-4f; t += dt) {
            level.mBoosters.update(dt);
        }
    }

    LevelTest::Level level;
};

// Defaults for every kind: a price of 100, a start flag on kinds 0 to 2 only, and binding to the
// level's controller.
TEST_F(BoostersTest, SevenBoostersByKindAndNameWithTheirDefaults) {
    for (int kind = 0; kind < 7; ++kind) {
        SCOPED_TRACE(kind);
        IBooster* found = booster(kind);
        ASSERT_NE(found, nullptr);
        EXPECT_STREQ(found->getName(), kNames[kind]);
        EXPECT_EQ(level.mBoosters.findBooster(kNames[kind]), found);
        EXPECT_EQ(found->mStartFlag, kind < 3 ? 1 : 0);
        EXPECT_EQ(found->mPrice, 100);
        EXPECT_EQ(found->mGame, level.mGame.get()) << "bound by the level controller";
    }
    // Kinds outside 0..6, a name that does not match, and a null name all give null.
    for (int kind : {-1, 7, 100}) {
        EXPECT_EQ(booster(kind), nullptr) << kind;
    }
    EXPECT_EQ(level.mBoosters.findBooster("NoSuchBooster"), nullptr);
    EXPECT_EQ(level.mBoosters.findBooster(nullptr), nullptr);
    EXPECT_FLOAT_EQ(static_cast<M3::RushModeBooster*>(booster(0))->mTimeIncrement, 5.0f);
    EXPECT_EQ(static_cast<M3::BombBooster*>(booster(4))->mBombCount, 2);
    // Only the three boosters with something to show have an effect.
    std::set<std::string> effects;
    for (const auto& entry : level.mBoosters.mEffects) {
        effects.insert(entry.first);
    }
    EXPECT_EQ(effects, (std::set<std::string>{"BombBooster", "CrystalCollectorBooster", "TimeBooster"}));
}

TEST_F(BoostersTest, TheConfigurationSetsPricesOwnValuesAndEffects) {
    // The Price '0x20' is read as hex. The unknown booster element is ignored.
    configure("<root>"
              "<RushModeBooster><Price value='0x20'/><TimeIncrement value='2.5'/></RushModeBooster>"
              "<BombBooster><Price value='70'/><BombCount value='3'/>"
              "<Effect><EffectName value='burst_fx'/><LifeTime value='0.75'/></Effect></BombBooster>"
              "<TimeBooster><Price value='45'/><TimeInc value='9'/>"
              "<Effect><EffectName value='sparkles_fx'/><LifeTime value='1.5'/><Position x='1200' y='80.5'/></Effect>"
              "</TimeBooster>"
              "<CrystalPointsBooster><AdditionalPoints value='7'/></CrystalPointsBooster>"
              "<UnknownBooster><Price value='1'/></UnknownBooster>"
              "</root>");
    // The hex price 0x20 is 32.
    EXPECT_EQ(booster(0)->mPrice, 32);
    EXPECT_FLOAT_EQ(static_cast<M3::RushModeBooster*>(booster(0))->mTimeIncrement, 2.5f);
    EXPECT_EQ(booster(4)->mPrice, 70);
    EXPECT_EQ(static_cast<M3::BombBooster*>(booster(4))->mBombCount, 3);
    // `CrystalPointsBooster` has an element with no Price, so its price becomes 0.
    // `CrystalsCountBooster` has no element at all and keeps 100.
    EXPECT_EQ(booster(2)->mPrice, 0) << "a missing key reads as 0, not as the default";
    EXPECT_EQ(booster(1)->mPrice, 100) << "a booster without an element keeps its defaults";

    IBoosterFX* bombFx = level.mBoosters.findEffect("BombBooster");
    EXPECT_EQ(bombFx->mEffectName, "burst_fx");
    EXPECT_FLOAT_EQ(bombFx->mLife, 0.75f);
    auto* timeFx = static_cast<M3::TimeBoosterFX*>(level.mBoosters.findEffect("TimeBooster"));
    EXPECT_EQ(timeFx->mEffectName, "sparkles_fx");
    EXPECT_FLOAT_EQ(timeFx->mLife, 1.5f);
    EXPECT_FLOAT_EQ(timeFx->mPosition.x, 1200.0f);
    EXPECT_FLOAT_EQ(timeFx->mPosition.y, 80.5f);

    // The start-level window charges the configured price.
    EXPECT_EQ(M3::StartLevelUI::boosterPrice(4), 70);
    EXPECT_EQ(M3::StartLevelUI::boosterPrice(9), 0);
}

TEST_F(BoostersTest, ABrokenConfigurationKeepsEveryValue) {
    // The root element is never closed, so the parse fails and the price stays at its default of
    // 100.
    configure("<root><TimeBooster><Price value='5'/></TimeBooster>");
    EXPECT_EQ(booster(3)->mPrice, 100);

    // Read from the package too: the file the test writes is the one read.
    level.mContent.add("boosters_config_xml", "<root><TimeBooster><Price value='55'/></TimeBooster></root>");
    // `loadConfig()` with no arguments reads `boosters_config_xml` from the content.
    level.mBoosters.loadConfig();
    EXPECT_EQ(booster(3)->mPrice, 55);
    // Text that does not parse leaves the last prices in place: 55 stays 55.
    level.mContent.add("boosters_config_xml", "not xml at all <");
    level.mBoosters.loadConfig();
    EXPECT_EQ(booster(3)->mPrice, 55);
}

TEST_F(BoostersTest, TheLevelStartFiresStartBoostersAndLeavesTheOthersInTheirSlots) {
    configure("<root><RushModeBooster><Price value='100'/><TimeIncrement value='4'/></RushModeBooster>"
              "<CrystalsCountBooster><AdditionalCristalsCount value='3'/></CrystalsCountBooster>"
              "<CrystalPointsBooster><AdditionalPoints value='2'/></CrystalPointsBooster></root>");
    // Slots 0 and 2 hold rush mode, a start booster, and slot 1 holds kind 4, the bomb, which has
    // no start flag.
    setSlots(0, 4, 0);
    load();
    // The second rush mode booster sets the same bonus again: they do not add up.
    EXPECT_FLOAT_EQ(level.superMode().mExtraDuration, 4.0f);
    // Each start booster that fires clears its slot to -1, and the bomb in slot 1 stays there.
    EXPECT_EQ(params().mBoosterSlots[0], -1);
    EXPECT_EQ(params().mBoosterSlots[1], 4);
    EXPECT_EQ(params().mBoosterSlots[2], -1);
    // One `BoosterUsed` message for each of the two rush boosters.
    EXPECT_EQ(level.mLog.count(M3::BoosterUsed), 2);

    // Kind 1 adds 3 crystals, kind 2 adds 2 points per crystal, and kind 9 is unknown.
    setSlots(1, 2, 9);
    load();
    EXPECT_FLOAT_EQ(level.superMode().mExtraDuration, 0.0f) << "a new level clears the last one's";
    EXPECT_EQ(level.crystals().mExtraCrystals, 3);
    M3::LevelStatsExt* stats = &level.statsExt();
    EXPECT_EQ(stats->mCrystalPointsBonus, 2);
    EXPECT_EQ(params().mBoosterSlots[2], 9) << "an unknown kind is left alone";

    // With every slot empty, loading the level resets the allowances to 0.
    setSlots(-1, -1, -1);
    load();
    EXPECT_EQ(level.crystals().mExtraCrystals, 0);
    EXPECT_EQ(stats->mCrystalPointsBonus, 0);

    // A finished level ends the allowances too.
    level.crystals().mExtraCrystals = 3;
    level.superMode().mExtraDuration = 4.0f;
    // Losing the level also clears the allowances.
    level.send(M3::LevelLost);
    EXPECT_EQ(level.crystals().mExtraCrystals, 0);
    EXPECT_FLOAT_EQ(level.superMode().mExtraDuration, 0.0f);
}

TEST_F(BoostersTest, TheTimeBoosterGivesBackPlayTimeButNotBelowZero) {
    // The booster gives back 5 s and its effect lives 0.5 s. The level is loaded only once, and
    // the cases run one after another on it.
    configure("<root><TimeBooster><TimeInc value='5'/><Effect><LifeTime value='0.5'/></Effect></TimeBooster></root>");
    load();
    const struct {
        float played;
        float left;
    } cases[] = {{3.0f, 0.0f}, {12.0f, 7.0f}, {5.0f, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.played);
        level.stats().mPlayTime = c.played;
        level.mBoosters.activateBooster(booster(3));
        EXPECT_FLOAT_EQ(level.stats().mPlayTime, c.left) << "acts as its effect starts";
        ASSERT_EQ(level.mBoosters.mRunning.size(), 1u);
        // Four steps of 0.1 s are short of the 0.5 s life; the fifth step, below, ends the effect.
        runBoosters(0.4f);
        EXPECT_EQ(level.mBoosters.mRunning.size(), 1u) << "its effect still runs";
        runBoosters(0.1f);
        EXPECT_TRUE(level.mBoosters.mRunning.empty());
        EXPECT_EQ(level.mBoosters.findEffect("TimeBooster")->mState, IBoosterFX::Finished);
    }
}

TEST_F(BoostersTest, TheBombBoosterPutsDynamiteOnDistinctPlannedPlainTokens) {
    configure("<root><BombBooster><BombCount value='3'/><Effect><LifeTime value='1'/></Effect></BombBooster></root>");
    // The dynamite upgrade only counts once the controller has been rebuilt, since the controller
    // reads it when it is built.
    params().mEntitiesUpgrades.mBonusDynamite = 1;
    rebuildController();
    load(4, 4);
    // The seed makes the random choice of cells repeatable.
    KX::crtSrand(7);
    level.mBoosters.activateBooster(booster(4));

    auto* bomb = static_cast<M3::BombBooster*>(booster(4));
    ASSERT_EQ(bomb->mPlannedCells.size(), 3u);
    std::set<std::pair<int, int>> planned;
    for (const M3::TokenCell& cell : bomb->mPlannedCells) {
        planned.insert({cell.x, cell.y});
    }
    EXPECT_EQ(planned.size(), 3u) << "a candidate is drawn once";
    auto* effect = static_cast<M3::BombBoosterFX*>(level.mBoosters.findEffect("BombBooster"));
    EXPECT_EQ(effect->mCells.size(), 3u) << "the effect shows on every planned cell";
    EXPECT_EQ(effect->mGame, level.mGame.get());
    int armed = 0;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            const M3::GameFieldToken* token = tokenAt(x, y);
            const bool isPlanned = planned.count({x, y}) != 0;
            ASSERT_NE(token, nullptr);
            // Planned tokens carry two components with dynamite on top; every other token still
            // has only its own.
            EXPECT_EQ(token->mComponentCount, isPlanned ? 2 : 1) << x << "," << y;
            if (isPlanned) {
                EXPECT_STREQ(topName(token), "token_bonus_dynamite");
                ++armed;
            }
        }
    }
    EXPECT_EQ(armed, 3);

    // The effect lets go of the board when its life is over.
    runBoosters(1.0f);
    EXPECT_EQ(effect->mGame, nullptr);
    EXPECT_TRUE(level.mBoosters.mRunning.empty());

    // Armed tokens are no candidates: the next bomb picks other tokens.
    bomb->mBombCount = 20;
    level.mBoosters.activateBooster(bomb);
    // 16 cells minus the 3 that already carry dynamite leaves 13 candidates, fewer than the 20
    // bombs asked for.
    EXPECT_EQ(bomb->mPlannedCells.size(), 13u) << "fewer candidates than bombs";
}

TEST_F(BoostersTest, WithoutDynamiteTheBombPlansButPlacesNothing) {
    params().mEntitiesUpgrades.mBonusDynamite = 0;
    load(3, 3);
    level.mBoosters.activateBooster(booster(4));
    // The default bomb count is 2: two cells are planned even though dynamite is locked.
    EXPECT_EQ(static_cast<M3::BombBooster*>(booster(4))->mPlannedCells.size(), 2u);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(tokenAt(x, y)->mComponentCount, 1);
        }
    }
    // A token that changed since the planning is left alone.
    params().mEntitiesUpgrades.mBonusDynamite = 2;
    rebuildController();
    load(3, 3);
    auto* bomb = static_cast<M3::BombBooster*>(booster(4));
    // Planning and placing are run as separate calls, so a token can be changed between them.
    bomb->planTargets();
    ASSERT_EQ(bomb->mPlannedCells.size(), 2u);
    const M3::TokenCell first = bomb->mPlannedCells[0];
    const M3::TokenCell second = bomb->mPlannedCells[1];
    addCrystal(tokenAt(first.x, first.y));
    // The first planned token got a crystal after planning, so apply leaves it as it is. The
    // second still gets its dynamite.
    bomb->apply();
    EXPECT_STREQ(topName(tokenAt(first.x, first.y)), "token_component_crystal_red");
    EXPECT_STREQ(topName(tokenAt(second.x, second.y)), "token_bonus_dynamite");
}

TEST_F(BoostersTest, TheCrystalCollectorGathersEveryCrystalWhenItsEffectEnds) {
    configure("<root><CrystalCollectorBooster><Effect><LifeTime value='0.5'/></Effect></CrystalCollectorBooster></root>");
    load(4, 4);
    // Crystals are placed at (1, 1) and (3, 2).
    addCrystal(tokenAt(1, 1));
    addCrystal(tokenAt(3, 2));
    level.mBoosters.activateBooster(booster(6));
    auto* effect = static_cast<M3::CollectCristalsBoosterFX*>(level.mBoosters.findEffect("CrystalCollectorBooster"));
    ASSERT_EQ(effect->mCells.size(), 2u);
    // The effect lists the two crystal cells, (1, ...) first and then (3, ...).
    EXPECT_EQ(effect->mCells[0].x, 1);
    EXPECT_EQ(effect->mCells[1].x, 3);
    EXPECT_NE(tokenAt(1, 1)->mState, M3::TokenDestroying) << "nothing is gathered before the effect ends";

    // 0.5 s is the configured life, and the crystals are gathered as the effect ends.
    runBoosters(0.5f);
    // The crystals are taken off their tokens, which stay on the board.
    int crystals = 0;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            crystals += M3::carriesCrystal(tokenAt(x, y)) ? 1 : 0;
            EXPECT_EQ(tokenAt(x, y)->mComponentCount, 1) << x << "," << y;
        }
    }
    EXPECT_EQ(crystals, 0);
    EXPECT_EQ(level.mLog.count(M3::TokenComponentDestroyed), 2) << "each crystal flies to the column";
    EXPECT_TRUE(level.mBoosters.mRunning.empty());

    // On a board without crystals it still runs its life and destroys nothing.
    load(3, 3);
    level.mBoosters.activateBooster(booster(6));
    EXPECT_TRUE(effect->mCells.empty());
    EXPECT_EQ(level.mBoosters.mRunning.size(), 1u);
    runBoosters(0.5f);
    EXPECT_TRUE(level.mBoosters.mRunning.empty());
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            EXPECT_NE(tokenAt(x, y)->mState, M3::TokenDestroying);
        }
    }
}

// The magnet's crystals were gathered, not lined up: they fill the purse and
// the crystal multiplier but score nothing and count for no goal, so the
// magnet alone wins no level. A crystal taken by a line still does both.
TEST_F(BoostersTest, TheCrystalCollectorsCrystalsScoreNothingAndMeetNoGoal) {
    // The collector's life is 0.5 s. The points booster in slot 0 adds 200 points per crystal, and
    // the profile's crystal score is 4.
    configure("<root><CrystalCollectorBooster><Effect><LifeTime value='0.5'/></Effect></CrystalCollectorBooster>"
              "<CrystalPointsBooster><AdditionalPoints value='200'/></CrystalPointsBooster></root>");
    params().mEntitiesUpgrades.mEntityScoresPerCrystal = 4;
    // Slot 0 holds kind 2, the crystal points booster; the other two slots are empty.
    setSlots(2, -1, -1);
    ASSERT_EQ(level.load("gather_level_xml",
                         LevelTest::levelXml("ClassicLevelMode", 4, 4,
                                             LevelTest::goalXml("LevelGoalGatherCrystals", "mTargetNum", 2))),
              0);
    addCrystal(tokenAt(1, 1));
    addCrystal(tokenAt(3, 2));
    addCrystal(tokenAt(0, 3));
    M3::LevelStatsExt& stats = level.statsExt();
    const int scoreBefore = stats.mTotalScore;
    level.mBoosters.activateBooster(booster(6));
    runBoosters(0.5f);
    // All three gathered crystals reach the purse.
    EXPECT_EQ(stats.mCrystalCount, 3);
    EXPECT_EQ(stats.mTotalScore, scoreBefore);
    EXPECT_FALSE(stats.mGatheringCrystals);
    EXPECT_EQ(level.mLog.count(M3::GoalProgressCrystals), 0);
    EXPECT_EQ(level.mLog.count(M3::GoalsReached), 0);

    addCrystal(tokenAt(2, 2));
    // Destroying with `DestroyAutomatic` counts as a line: the crystal scores and the goal
    // progresses.
    field().destroyToken(tokenAt(2, 2), M3::DestroyAutomatic, true, -1.0f);
    EXPECT_EQ(stats.mCrystalCount, 4);
    EXPECT_GT(stats.mTotalScore, scoreBefore);
    EXPECT_EQ(level.mLog.count(M3::GoalProgressCrystals), 1);
}

TEST_F(BoostersTest, AnEffectWithoutLifeEndsInItsFirstUpdate) {
    // An `Effect` element with no LifeTime gives the effect a life of 0.
    configure("<root><CrystalCollectorBooster><Effect/></CrystalCollectorBooster></root>");
    load(3, 3);
    addCrystal(tokenAt(0, 0));
    level.mBoosters.activateBooster(booster(6));
    EXPECT_EQ(level.mBoosters.findEffect("CrystalCollectorBooster")->mLife, 0.0f);
    // Even an update of zero time ends the effect, and its booster acts.
    level.mBoosters.update(0.0f);
    EXPECT_FALSE(M3::carriesCrystal(tokenAt(0, 0)));
    EXPECT_TRUE(level.mBoosters.mRunning.empty());
}

TEST_F(BoostersTest, AnEffectRunningWhenItsLevelControllerGoesIsStoppedWithIt) {
    // A life of 5 s keeps the effect running while the controller is replaced.
    configure("<root><BombBooster><Effect><LifeTime value='5'/></Effect></BombBooster></root>");
    load();
    level.mBoosters.activateBooster(booster(4));
    auto* effect = static_cast<M3::BombBoosterFX*>(level.mBoosters.findEffect("BombBooster"));
    ASSERT_EQ(effect->mGame, level.mGame.get());
    ASSERT_EQ(level.mBoosters.mRunning.size(), 1u);

    rebuildController();
    // The running list is emptied, and the effect lets go of the board, clears its cells and
    // returns to `Idle`.
    EXPECT_TRUE(level.mBoosters.mRunning.empty());
    EXPECT_EQ(effect->mGame, nullptr);
    EXPECT_TRUE(effect->mCells.empty());
    EXPECT_EQ(effect->mState, IBoosterFX::Idle);
}

TEST_F(BoostersTest, TheRushModeActivatorStartsSuperModeOnlyWhileItCharges) {
    load();
    IBooster* activator = booster(5);
    // The activator can only fire while super mode is not running; once it runs, `canActivate`
    // turns false.
    EXPECT_TRUE(activator->canActivate());
    level.mBoosters.activateBooster(activator);
    EXPECT_EQ(level.superMode().mState, M3::SuperModeController::Running);
    EXPECT_EQ(level.mLog.count(M3::SuperModeStarted), 1);
    EXPECT_FALSE(activator->canActivate());

    // A booster that was never bound to a controller cannot be activated. Calling `apply` on it
    // here only has to return.
    M3::RushModeActivatorBooster unbound;
    EXPECT_FALSE(unbound.canActivate()) << "no level controller";
    unbound.apply();
}

TEST_F(BoostersTest, TheInGameBarFiresItsBoosterOnceAndOnlyWhenItCan) {
    load();
    setSlots(5, 3, 0);
    // The panel gets a null argument, and its slots are filled by hand from the profile.
    M3::IngameBoosterPanel panel(nullptr);
    for (int i = 0; i < 3; ++i) {
        panel.mSlots[i].kind = params().mBoosterSlots[i];
        panel.mSlots[i].booster = booster(params().mBoosterSlots[i]);
    }
    // Super mode is started before any click, and the log is cleared so only the clicks below are
    // counted.
    level.superMode().start();
    level.mLog.clear();

    // Super mode runs: the activator waits and the player keeps it.
    panel.onButtonClick(0);
    EXPECT_FALSE(panel.mSlots[0].used);
    EXPECT_EQ(params().mBoosterSlots[0], 5);
    // A booster that acted at the start cannot be fired again.
    panel.onButtonClick(2);
    EXPECT_EQ(params().mBoosterSlots[2], 0);

    // With no configuration loaded, the time booster gives back its default of 5 s, so 20 goes to
    // 15.
    level.stats().mPlayTime = 20.0f;
    panel.onButtonClick(1);
    EXPECT_TRUE(panel.mSlots[1].used);
    EXPECT_EQ(params().mBoosterSlots[1], -1);
    EXPECT_FLOAT_EQ(level.stats().mPlayTime, 15.0f);
    panel.onButtonClick(1);
    EXPECT_FLOAT_EQ(level.stats().mPlayTime, 15.0f) << "used once";
    ASSERT_EQ(level.mLog.count(M3::BoosterUsed), 1);
    for (const M3::GameMessage& message : level.messages()) {
        if (message.mType == M3::BoosterUsed) {
            // The message's first parameter carries the booster's name as a pointer.
            EXPECT_STREQ(M3::GameMessage::toPointer<const char>(message.mParam0), "TimeBooster");
        }
    }

    M3::ProfileGameplayParams slots;
    slots.mBoosterSlots[0] = 4;
    slots.mBoosterSlots[1] = 4;
    // Removes only the first slot that holds the kind. Returns false when no slot holds it.
    EXPECT_TRUE(M3::removeSelectedBooster(slots, 4));
    EXPECT_EQ(slots.mBoosterSlots[0], -1);
    EXPECT_EQ(slots.mBoosterSlots[1], 4);
    EXPECT_FALSE(M3::removeSelectedBooster(slots, 2));
}

TEST_F(BoostersTest, AFailedPurchaseChangesNeitherTheProfileNorItsSave) {
    configure("<root><TimeBooster><Price value='30'/></TimeBooster><BombBooster><Price value='25'/></BombBooster></root>");
    params().mCrystalsCount = 40;
    // 40 crystals minus the price of 30 leaves 10, and the time booster goes into slot 0.
    ASSERT_TRUE(M3::StartLevelUI::selectBooster(params(), 3, M3::StartLevelUI::boosterPrice(3)));
    EXPECT_EQ(params().mCrystalsCount, 10);
    level.mProfiles->saveAll();

    // The bomb costs 25, which is more than the 10 left.
    EXPECT_FALSE(M3::StartLevelUI::selectBooster(params(), 4, M3::StartLevelUI::boosterPrice(4))) << "too few crystals";
    EXPECT_FALSE(M3::StartLevelUI::selectBooster(params(), 3, M3::StartLevelUI::boosterPrice(3))) << "already chosen";
    EXPECT_EQ(params().mCrystalsCount, 10);
    EXPECT_EQ(params().mBoosterSlots[1], -1);
    level.mProfiles->saveAll();

    // The profile system is rebuilt from its save, to show that the failed purchases were never
    // written.
    level.mProfiles.reset();
    // Output printed while the system is being built is captured and thrown away.
    testing::internal::CaptureStdout();
    level.mProfiles = std::make_unique<M3::TolvaroProfileSystem>();
    testing::internal::GetCapturedStdout();
    ASSERT_NE(level.profile(), nullptr);
    EXPECT_EQ(params().mCrystalsCount, 10);
    EXPECT_EQ(params().mBoosterSlots[0], 3);
    EXPECT_EQ(params().mBoosterSlots[1], -1);
    EXPECT_EQ(params().mBoosterSlots[2], -1);
}

// The same effect twice in the running list (a booster fired twice in one
// frame) is updated twice: once finished, it must not act a second time.
TEST(BoosterEffectAlone, AFinishedEffectDoesNotActAgain) {
    // A minimal booster whose `apply` only counts its calls, so the test can tell how often the
    // effect made it act.
    struct CountingBooster : IBooster {
        CountingBooster() : IBooster(0) {}
        const char* getName() const override { return "CountingBooster"; }
        void apply() override { ++applied; }
        int applied = 0;
    } booster;
    M3::CollectCristalsBoosterFX effect;
    effect.setBooster(&booster);
    effect.mLife = 0.5f;
    effect.start();
    // An update equal to the life finishes the effect and makes its booster act once. Later
    // updates find it already `Finished`.
    effect.update(0.5f);
    EXPECT_EQ(booster.applied, 1);
    EXPECT_EQ(effect.mState, IBoosterFX::Finished);
    effect.update(0.5f);
    effect.update(0.5f);
    EXPECT_EQ(booster.applied, 1);
}

TEST(BoosterSystemAlone, BoostersWithoutALevelControllerDoNothing) {
    KXTest::LogCapture log;
    BoosterSystem boosters;
    for (int kind = 0; kind < 7; ++kind) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(boosters.getBoosterByKind(kind)->mGame, nullptr);
        // Each booster is activated with no controller behind it.
        boosters.activateBooster(boosters.getBoosterByKind(kind));
    }
    // A null booster is also passed to activation.
    boosters.activateBooster(nullptr);
    boosters.update(2.0f);
    boosters.render();
    EXPECT_TRUE(boosters.mRunning.empty());
    // Without a board, the bomb plans no cells, and its effect lists none.
    EXPECT_TRUE(static_cast<M3::BombBooster*>(boosters.getBoosterByKind(4))->mPlannedCells.empty());
    EXPECT_TRUE(static_cast<M3::BombBoosterFX*>(boosters.findEffect("BombBooster"))->mCells.empty());
}

} // namespace
