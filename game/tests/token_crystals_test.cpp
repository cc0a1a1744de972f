// Crystals on the field and the crystal bar, over a level controller with the
// seven colours, their crystals and a stone that is not a plain token.
#include "level_test_support.h"

#include "game/core/board_scene_loader.h"
#include "game/core/camera.h"
#include "game/core/game_field.h"
#include "game/core/game_field_token_component.h"
#include "game/core/game_field_token_manager.h"
#include "game/core/game_field_token_spawner.h"
#include "game/level/level_stats_ext.h"
#include "game/level/token_crystals_controller.h"
#include "game/level/token_crystals_ui.h"
#include "scene/marker.h"
#include "scene/scene_node.h"
#include "scene/text_scene_node.h"

#include "config_manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using M3::GameFieldToken;
using M3::TokenCrystalsController;
using M3::TokenCrystalsUI;

const char* const kColourNames[] = {"blue", "green", "orange", "purple", "red", "white", "yellow"};
// The group of each colour in kColourNames, by index. A colour's token and its crystal component
// get the same group, which the scattering test compares to check that a crystal matches its
// token.
const int kGroups[] = {1, 2, 3, 6, 4, 7, 5};

// Seven colour tokens, each its own one-component prototype. With withCrystals, seven crystal
// components follow in the matching groups, with a spawn chance of 0 and no prototype of their
// own. Last comes a stone of group -1, as a prototype.
std::string crystalPrototypesXml(bool withCrystals) {
    std::vector<BoardTest::ComponentEntry> components;
    std::vector<std::vector<std::string>> prototypes;
    for (int i = 0; i < 7; ++i) {
        const std::string name = std::string("token_") + kColourNames[i];
        components.push_back({name, kGroups[i], true, ""});
        prototypes.push_back({name});
    }
    if (withCrystals) {
        for (int i = 0; i < 7; ++i) {
            BoardTest::ComponentEntry crystal{std::string("token_component_crystal_") + kColourNames[i], kGroups[i],
                                              true, ""};
            crystal.spawnChance = 0;
            components.push_back(crystal);
        }
    }
    components.push_back({"stone", -1, false, ""});
    prototypes.push_back({"stone"});
    return BoardTest::tokenPrototypesXml(components, prototypes);
}

std::string colourSpawnLevel(int width, int height) {
    // Only the colours spawn: the stone is placed by hand.
    std::string xml = LevelTest::levelXml("ClassicLevelMode", width, height,
                                          LevelTest::goalXml("LevelGoalScoreNPoints", "mTargetPoints", 100000000));
    std::string spawns = "<mSpawnableTokensInfo size=\"7\">";
    for (int i = 0; i < 7; ++i) {
        spawns += "<mSpawnableTokensInfo_" + std::to_string(i) + "><mTokenPrototypeName v=\"token_" +
                  kColourNames[i] + "\"/><mMaximumCountOnField v=\"-1\"/></mSpawnableTokensInfo_" +
                  std::to_string(i) + ">";
    }
    spawns += "</mSpawnableTokensInfo>";
    // The spawn list goes just before the goals element. If "<mLevelGoals" were missing, find
    // would give npos and insert would throw std::out_of_range.
    xml.insert(xml.find("<mLevelGoals"), spawns);
    return xml;
}

class Crystals : public ::testing::Test {
protected:
    // withCrystals false is for a derived fixture that drops the crystal components. Every fixture
    // starts at upgrade 1, which the first test shows holds 5 crystals.
    explicit Crystals(bool withCrystals = true)
        : level(BoardTest::FieldConfig(), [withCrystals](BoardTest::Content& content) {
              content.add("token_prototypes_xml", crystalPrototypesXml(withCrystals));
          }) {
        setUpgrade(1);
    }

    void setUpgrade(int value) {
        level.upgrades().mEntityMaxCrystalsOnField = value;
    }
    TokenCrystalsController& crystals() { return *level.mGame->mCrystalsController; }
    M3::GameField& field() { return *level.mGame->mField; }
    M3::GameFieldTokenManager& tokens() { return *level.mGame->mTokenManager; }

    std::vector<GameFieldToken*> allTokens() {
        std::vector<GameFieldToken*> list;
        for (int y = 0; y < field().getHeight(); ++y) {
            for (int x = 0; x < field().getWidth(); ++x) {
                if (GameFieldToken* token = field().getCell(x, y)->mToken) {
                    list.push_back(token);
                }
            }
        }
        return list;
    }
    // Counts crystal layers, not tokens. Layer 0 is the token's own colour component, so only
    // layers from 1 up are checked, and a token with two crystal layers would count twice.
    int tokensWithCrystal() {
        int count = 0;
        for (GameFieldToken* token : allTokens()) {
            for (int layer = 1; layer < token->mComponentCount; ++layer) {
                count += TokenCrystalsController::isCrystalComponent(token->mComponents[layer]) ? 1 : 0;
            }
        }
        return count;
    }
    // The new token is on no cell: the tests place it with placeToken or hand it back with
    // freeToken.
    GameFieldToken* newToken(const char* prototype) {
        return tokens().createToken(tokens().findPrototype(prototype));
    }

    LevelTest::Level level;
};

TEST_F(Crystals, TheUpgradeAndTheBoosterDecideHowManyCrystalsTheFieldHolds) {
    // Pairs of upgrade and maximum: 0 holds none, 1 holds 5, and each level after adds one. With
    // the booster's 3, upgrade 3's 7 becomes 10.
    const int expected[][2] = {{0, 0}, {1, 5}, {2, 6}, {3, 7}, {4, 8}};
    for (const auto& row : expected) {
        setUpgrade(row[0]);
        crystals().mExtraCrystals = 0;
        EXPECT_EQ(crystals().getMaxCrystals(), row[1]) << "upgrade " << row[0];
        crystals().mExtraCrystals = 3;
        EXPECT_EQ(crystals().getMaxCrystals(), row[1] + 3) << "upgrade " << row[0] << " with the booster";
    }
    // The booster's extra lasts one level: a won level and a lost one both clear it.
    crystals().mExtraCrystals = 3;
    level.send(M3::LevelWon);
    EXPECT_EQ(crystals().mExtraCrystals, 0);
    crystals().mExtraCrystals = 3;
    level.send(M3::LevelLost);
    EXPECT_EQ(crystals().mExtraCrystals, 0);
}

TEST_F(Crystals, ALevelStartScattersTheAllowedCrystalsOverPlainTokensOnly) {
    ASSERT_EQ(crystals().mCrystalComponents.size(), 7u);
    // Upgrade 1 on a 6 by 6 board of spawned colours: 5 of the tokens get a crystal layer.
    ASSERT_EQ(level.load("crystal_level_xml", colourSpawnLevel(6, 6)), 0);
    EXPECT_EQ(tokensWithCrystal(), 5);
    EXPECT_EQ(crystals().countCrystals(), 5);
    for (GameFieldToken* token : allTokens()) {
        // Two components mean the token's colour layer with one crystal on top.
        if (token->mComponentCount == 2) {
            // A crystal of the token's own colour.
            EXPECT_EQ(token->mComponents[1]->mDef->mGroup, token->mComponents[0]->mDef->mGroup);
        }
    }

    // A restart with a stone and a token that has its crystal already: only
    // plain tokens are candidates, and the count already there is kept.
    setUpgrade(4);
    // Upgrade 4 allows 8, so the reload scatters 8.
    ASSERT_EQ(level.load("crystal_level_xml", colourSpawnLevel(6, 6)), 0);
    EXPECT_EQ(tokensWithCrystal(), 8);
    M3::GameFieldCell* cell = field().getCell(0, 0);
    // The old token is freed and the cell's pointer is cleared by hand, so the cell holds no freed
    // token when the stone goes in. placeToken returning 0 is taken as success.
    tokens().freeToken(cell->mToken);
    cell->mToken = nullptr;
    GameFieldToken* stone = newToken("stone");
    ASSERT_EQ(field().placeToken(cell, stone, false), 0);
    // A second start with the field at its maximum of 8 must add none, and above all none on the
    // stone.
    level.send(M3::LevelStarted);
    EXPECT_EQ(tokensWithCrystal(), 8) << "already full";
    EXPECT_EQ(stone->mComponentCount, 1) << "never on a token that is not plain";
    std::vector<GameFieldToken*> candidates;
    // The candidate list itself must hold only one-component tokens and leave the stone out.
    crystals().collectSimpleTokens(candidates);
    for (GameFieldToken* token : candidates) {
        EXPECT_EQ(token->mComponentCount, 1);
        EXPECT_NE(token, stone);
    }
}

TEST_F(Crystals, TheCrystalsCountBoosterAddsToTheStartsCrystals) {
    const std::string config =
        "<root><CrystalsCountBooster><AdditionalCristalsCount value='3'/></CrystalsCountBooster></root>";
    level.mBoosters.loadConfig(config.data(), config.size());
    M3::ProfileGameplayParams& params = level.profile()->mGamePlayParams;
    // Slot 0 holds 1 and the other two slots hold -1. The load then applies the configured 3 extra
    // crystals, as the next check shows.
    params.mBoosterSlots[0] = 1;
    params.mBoosterSlots[1] = -1;
    params.mBoosterSlots[2] = -1;
    ASSERT_EQ(level.load("crystal_level_xml", colourSpawnLevel(6, 6)), 0);
    EXPECT_EQ(crystals().mExtraCrystals, 3) << "applied before the crystals are scattered";
    // 5 from upgrade 1 plus the booster's 3.
    EXPECT_EQ(tokensWithCrystal(), 8);
    // The next level without the booster has the upgrade's count only.
    ASSERT_EQ(level.load("crystal_level_xml", colourSpawnLevel(6, 6)), 0);
    EXPECT_EQ(tokensWithCrystal(), 5);
}

TEST_F(Crystals, NoUpgradeMeansNoCrystalAtStartOrOnSpawns) {
    setUpgrade(0);
    ASSERT_EQ(level.load("crystal_level_xml", colourSpawnLevel(6, 6)), 0);
    EXPECT_EQ(tokensWithCrystal(), 0);
    GameFieldToken* token = newToken("token_red");
    // With upgrade 0 the maximum is 0, so even an ordinary refill spawn, with allowReserved false,
    // gets no crystal.
    crystals().onTokenSpawned(field().getCell(0, 0), token, false, true);
    EXPECT_EQ(token->mComponentCount, 1);
    tokens().freeToken(token);
}

TEST_F(Crystals, SpawnedTokensTopTheFieldUpButNotDuringTheInitialFill) {
    ASSERT_EQ(level.load("crystal_level_xml", colourSpawnLevel(6, 6)), 0);
    ASSERT_EQ(crystals().countCrystals(), 5);
    M3::GameFieldCell* cell = field().getCell(0, 0);
    struct Case {
        const char* what;
        const char* prototype;
        bool allowReserved;
        uint8_t initialFill;
        int crystalsOnField;
        bool attached;
    };
    // At upgrade 1 the maximum is 5. Only the first case, a green refill with 4 on the field, gets
    // a crystal, and that crystal is green like its token; every other case keeps one component.
    const Case cases[] = {
        {"refill below the maximum", "token_green", false, 0, 4, true},
        {"refill at the maximum", "token_green", false, 0, 5, false},
        {"refill above the maximum", "token_green", false, 0, 6, false},
        {"the level's initial fill", "token_green", false, 1, 4, false},
        {"a replacement of the initial fill", "token_green", true, 0, 4, false},
        {"a stone", "stone", false, 0, 4, false},
    };
    for (const Case& c : cases) {
        // Gather crystals or add them until the field holds the wanted count.
        while (crystals().countCrystals() > c.crystalsOnField) {
            // One crystal layer comes off per pass and the scan starts again, until countCrystals
            // is down to the case's number.
            for (GameFieldToken* token : allTokens()) {
                if (token->mComponentCount == 2) {
                    field().removeTopComponent(2, token);
                    break;
                }
            }
        }
        std::vector<GameFieldToken*> plain;
        crystals().collectSimpleTokens(plain);
        // attachCrystal is called directly, so the field can be pushed to 6, past the maximum of 5
        // that spawns keep to. The loop stops early if plain tokens run out, which the assertion
        // then reports.
        for (size_t i = 0; crystals().countCrystals() < c.crystalsOnField && i < plain.size(); ++i) {
            crystals().attachCrystal(plain[i]);
        }
        ASSERT_EQ(crystals().countCrystals(), c.crystalsOnField) << c.what;
        GameFieldToken* token = newToken(c.prototype);
        // mInitialFilling is raised only around this one call and cleared after, so later cases
        // and the level itself never see it raised.
        level.spawner().mInitialFilling = c.initialFill;
        crystals().onTokenSpawned(cell, token, c.allowReserved, true);
        level.spawner().mInitialFilling = 0;
        EXPECT_EQ(token->mComponentCount, c.attached ? 2 : 1) << c.what;
        if (c.attached) {
            EXPECT_STREQ(token->mComponents[1]->mDef->mName.c_str(), "token_component_crystal_green");
        }
        // Spawned tokens here are never placed on the field, so each is freed by hand.
        tokens().freeToken(token);
    }
}

TEST_F(Crystals, AGatheredCrystalCountsInTheStatisticsAndFliesToTheBar) {
    ASSERT_EQ(level.load("crystal_level_xml", colourSpawnLevel(6, 6)), 0);
    GameFieldToken* carrier = nullptr;
    for (GameFieldToken* token : allTokens()) {
        if (token->mComponentCount == 2) {
            carrier = token;
            break;
        }
    }
    ASSERT_NE(carrier, nullptr);
    const M3::LevelStatsExt* stats = &level.statsExt();
    EXPECT_EQ(stats->mCrystalCount, 0);
    // Taking the crystal layer off the token is what sends it to the bar: the bar gains one flying
    // crystal.
    level.field().removeTopComponent(2, carrier);
    EXPECT_EQ(level.crystalsBar()->mCrystals.size(), 1u) << "the removed crystal flies";
    M3::GameMessage destroyed;
    destroyed.mType = M3::TokenDestroyed;
    destroyed.mParam0 = M3::GameMessage::fromPointer(carrier);
    // The message names layer 0, the token's colour component, so the statistics must stay at 0.
    // DestroyingACrystalLayerAwardsIt names layer 1, and that one is counted.
    destroyed.mObject = M3::GameMessage::fromPointer(carrier->mComponents[0]);
    level.mBus.dispatch(destroyed);
    EXPECT_EQ(stats->mCrystalCount, 0) << "a plain layer is no crystal";
}

TEST_F(Crystals, DestroyingACrystalLayerAwardsIt) {
    ASSERT_EQ(level.load("crystal_level_xml", colourSpawnLevel(6, 6)), 0);
    for (GameFieldToken* token : allTokens()) {
        if (token->mComponentCount == 2) {
            M3::GameMessage destroyed;
            destroyed.mType = M3::TokenDestroyed;
            destroyed.mParam0 = M3::GameMessage::fromPointer(token);
            // Naming layer 1, the crystal, counts it: one per carrier, 5 in all at upgrade 1.
            destroyed.mObject = M3::GameMessage::fromPointer(token->mComponents[1]);
            level.mBus.dispatch(destroyed);
        }
    }
    EXPECT_EQ(level.statsExt().mCrystalCount, 5);
}

class NoCrystalDefinitions : public Crystals {
protected:
    NoCrystalDefinitions() : Crystals(false) {}
};

TEST_F(NoCrystalDefinitions, ALevelWithoutCrystalComponentsPlaysWithoutCrystals) {
    EXPECT_TRUE(crystals().mCrystalComponents.empty());
    ASSERT_EQ(level.load("crystal_level_xml", colourSpawnLevel(6, 6)), 0);
    EXPECT_EQ(tokensWithCrystal(), 0);
    GameFieldToken* token = newToken("token_red");
    // With no crystal definitions loaded, attachCrystal reports false and leaves the token as it
    // was.
    EXPECT_FALSE(crystals().attachCrystal(token));
    EXPECT_EQ(token->mComponentCount, 1);
    tokens().freeToken(token);
}

// The crystal bar with scenes: a count text, crystals with a size and popups
// with a "show" marker.
AE::ISceneNode* barScene(const std::string& name) {
    // Any other name still gets an empty root, never null; only the three kinds of name below get
    // children.
    AE::ISceneNode* root = new AE::ISceneNode();
    if (name == "crystals_bar_xml") {
        AE::ISceneNode* group = new AE::ISceneNode();
        group->mName = "root_group";
        auto* text = new AE::TextSceneNode("", L"");
        text->mName = "CrystalsCountValue";
        group->addChild(text, true);
        root->addChild(group, true);
    } else if (name.rfind("crystals_multiplier_popup_x", 0) == 0) {
        AE::ISceneNode* popup = new AE::ISceneNode();
        popup->mName = "popup";
        // Keys at 0 and 10, with the "show" marker spanning 0 to 10 on this node; the multiplier
        // test looks at this node's mPlaying.
        popup->storeKey(0);
        popup->storeKey(10);
        root->addChild(popup, true);
        auto* show = new AE::Marker("show");
        show->addItem(popup, 0, 10, true, false);
        root->addMarker(show);
    } else if (name.rfind("token_component_crystal_", 0) == 0) {
        // Bounds of 20 by 30.
        for (float corner : {0.0f, 1.0f}) {
            AE::ISceneNode* point = new AE::ISceneNode();
            point->mPosX = 20.0f * corner;
            point->mPosY = 30.0f * corner;
            root->addChild(point, true);
        }
    }
    return root;
}

class CrystalBar : public ::testing::Test {
protected:
    CrystalBar() {
        // The stub is set just around the constructor and reset after, so only the bar's
        // construction loads through it.
        M3::setBoardSceneLoader(&barScene);
        bar = std::make_unique<TokenCrystalsUI>(level.mGame.get());
        M3::setBoardSceneLoader(nullptr);
    }
    // A "?" when the count node was not found makes the comparisons fail rather than dereference
    // null.
    std::wstring countText() { return bar->mCountText ? bar->mCountText->mText : L"?"; }

    LevelTest::Level level;
    std::unique_ptr<TokenCrystalsUI> bar;
};

TEST_F(CrystalBar, EveryCrystalColourHasItsPlaceInTheBar) {
    M3::GameFieldTokenComponentDef defs[9];
    const char* names[] = {"token_component_crystal_red",    "token_component_crystal_green",
                           "token_component_crystal_blue",   "token_component_crystal_yellow",
                           "token_component_crystal_purple", "token_component_crystal_white",
                           "token_component_crystal_orange", "token_red",
                           "token_component_crystal_pink"};
    for (int i = 0; i < 9; ++i) {
        defs[i].mName = names[i];
        M3::GameFieldTokenComponent component;
        component.mDef = &defs[i];
        // Bar colours follow the order of names here, not kColourNames: red 1 to orange 7. A plain
        // token, an unknown colour such as pink, and null all give 0.
        EXPECT_EQ(TokenCrystalsUI::getCrystalColour(&component), i < 7 ? i + 1 : 0) << names[i];
    }
    EXPECT_EQ(TokenCrystalsUI::getCrystalColour(nullptr), 0);
}

TEST_F(CrystalBar, EveryFifthCrystalShowsItsMultiplierUpToTheSixth) {
    ASSERT_NE(bar->mCountText, nullptr);
    EXPECT_EQ(countText(), L"0");
    level.mBus.subscribe(bar.get());
    for (int i = 1; i <= 30; ++i) {
        bar->launchCrystal(1 + i % 7, KX::Vector2<float>(100.0f, 100.0f));
        // Crystal 5 gives popup 1 and crystal 25 gives popup 5. Crystal 30 would give 6, which the
        // loop skips, so five MultiplierReached messages are logged in all.
        const int popup = i / 5;
        if (i % 5 == 0 && popup < 6) {
            EXPECT_TRUE(bar->mPopupScenes[popup]->findChild("popup")->mPlaying) << i << " crystals";
            EXPECT_EQ(level.mLog.count(M3::MultiplierReached), popup) << i << " crystals";
        }
    }
    EXPECT_EQ(level.mLog.count(M3::MultiplierReached), 5) << "none from the 30th on";

    // Thirty crystals squeeze into the bar's height.
    bar->update(0.0f);
    // With 30 crystals the column's 1126 units are split 30 ways. With none, as with the single
    // crystal of the column test, the step is 1126/25.
    EXPECT_FLOAT_EQ(bar->mSlotStep, 1126.0f / 30.0f);
    level.send(M3::LevelStarted);
    // A level start empties the column and resets the count text.
    EXPECT_TRUE(bar->mCrystals.empty());
    EXPECT_EQ(countText(), L"0");
    bar->update(0.0f);
    EXPECT_FLOAT_EQ(bar->mSlotStep, 1126.0f / 25.0f);
    level.mBus.unsubscribe(bar.get());
}

// The bar's numbers are for a 2560 by 1440 screen: on the shipped 1024 by 768
// screen they would put every crystal beyond the right and bottom edges.
TEST_F(CrystalBar, TheBarStaysOnASmallerConfiguredScreen) {
    KX::ConfigManager config;
    KX::ConfigManager::Platform screen;
    screen.width = 1024;
    screen.height = 768;
    config.mPlatforms.push_back(screen);
    // The pointer is taken after push_back, since a later push_back could move the vector's
    // storage. The bar below is built with this 1024 by 768 platform current.
    config.mCurrentPlatform = &config.mPlatforms[0];
    M3::setBoardSceneLoader(&barScene);
    TokenCrystalsUI small(level.mGame.get());
    M3::setBoardSceneLoader(nullptr);
    for (int i = 0; i < 30; ++i) {
        small.launchCrystal(1 + i % 7, KX::Vector2<float>(100.0f, 100.0f));
    }
    small.update(0.0f);
    // All 30 targets, not only the first, must fall inside the screen.
    for (const TokenCrystalsUI::FlyingCrystal& crystal : small.mCrystals) {
        EXPECT_GE(crystal.mTarget.x, 0.0f);
        EXPECT_LT(crystal.mTarget.x, 1024.0f);
        EXPECT_GE(crystal.mTarget.y, 0.0f);
        EXPECT_LT(crystal.mTarget.y, 768.0f);
    }
}

TEST_F(CrystalBar, CrystalsEaseIntoAColumnThatRisesAsMoreArrive) {
    const KX::Vector2<float> cell = level.field().mCellSize;
    // The stub's crystal scene is 20 by 30, so x is the base less 10 and y stands 30 above the
    // base line.
    const KX::Vector2<float> scene = AE::getNodeBoundsSize(bar->mCrystalScenes[1]);
    const float x = 2395.0f - cell.x / 4.0f - scene.x / 2.0f;
    const float y = 1378.0f - cell.y / 4.0f - scene.y;
    const float step = 1126.0f / 25.0f;
    bar->launchCrystal(1, KX::Vector2<float>(100.0f, 100.0f));
    EXPECT_FLOAT_EQ(bar->mCrystals[0].mTarget.x, x);
    EXPECT_FLOAT_EQ(bar->mCrystals[0].mTarget.y, y - step);
    // A quarter second: x closes 10 % a step, y 20 %.
    for (int i = 0; i < 15; ++i) {
        bar->update(1.0f / 60.0f);
    }
    const KX::Vector2<float> p = bar->mCrystals[0].mPosition;
    const KX::Vector2<float> t = bar->mCrystals[0].mTarget;
    // After 15 frames, the gap left in x is the start gap times 0.9 to the 15th, about 0.21. In y
    // it is the start gap times 0.8 to the 15th, about 0.035. The 2 units of slack allow for float
    // drift.
    EXPECT_NEAR(t.x - p.x, (t.x - 100.0f) * std::pow(0.9f, 15.0f), 2.0f);
    EXPECT_NEAR(t.y - p.y, (t.y - 100.0f) * std::pow(0.8f, 15.0f), 2.0f);
    bar->launchCrystal(2, KX::Vector2<float>(100.0f, 100.0f));
    // The newcomer takes the lowest slot, one step above the base, at once.
    EXPECT_FLOAT_EQ(bar->mCrystals[1].mTarget.y, y - step);
    bar->update(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(bar->mCrystals[0].mTarget.y, y - 2.0f * step)
        << "the older crystal moves one step up";
    // Ten seconds of frames are enough for the newer crystal to settle within 0.01 of its target.
    for (int i = 0; i < 600; ++i) {
        bar->update(1.0f / 60.0f);
    }
    EXPECT_NEAR(bar->mCrystals[1].mPosition.x, bar->mCrystals[1].mTarget.x, 0.01f);
    EXPECT_NEAR(bar->mCrystals[1].mPosition.y, bar->mCrystals[1].mTarget.y, 0.01f);
}

TEST_F(CrystalBar, TheBarSoundsOnceASecondAfterTheLastCrystalOfABurst) {
    for (int i = 0; i < 3; ++i) {
        bar->launchCrystal(1, KX::Vector2<float>(0.0f, 0.0f));
        EXPECT_FLOAT_EQ(bar->mStopwatchInterval, 1.0f);
        level.mClock.advance(0.4);
        bar->update(0.4f);
        EXPECT_FLOAT_EQ(bar->mStopwatchInterval, 1.0f) << "each crystal restarts the wait";
    }
    // Launches came at 0, 0.4 and 0.8 s. At 1.7 s only 0.9 s have passed since the last, so the
    // wait goes on; at 1.9 s, 1.1 s after, it has sounded.
    level.mClock.advance(0.5);
    bar->update(0.5f);
    EXPECT_FLOAT_EQ(bar->mStopwatchInterval, 1.0f);
    level.mClock.advance(0.2);
    bar->update(0.2f);
    EXPECT_FLOAT_EQ(bar->mStopwatchInterval, -1.0f) << "sounded and disarmed";
}

TEST_F(CrystalBar, ACrystalLayerRemovedFromATokenLaunchesFromTheTokensPlaceOnScreen) {
    // The bar hears the bus only once subscribed, and it is unsubscribed before the fixture
    // destroys it.
    level.mBus.subscribe(bar.get());
    M3::GameFieldTokenComponentDef def;
    def.mName = "token_component_crystal_blue";
    M3::GameFieldTokenComponent component;
    component.mDef = &def;
    GameFieldToken token;
    token.mPosition = KX::Vector2<float>(210.0f, 105.0f);
    token.mOffset = KX::Vector2<float>(4.0f, -2.0f);
    M3::GameMessage message;
    message.mType = M3::TokenComponentDestroyed;
    message.mParam0 = M3::GameMessage::fromPointer(&token);
    message.mObject = M3::GameMessage::fromPointer(&component);
    level.mBus.dispatch(message);
    ASSERT_EQ(bar->mCrystals.size(), 1u);
    EXPECT_EQ(bar->mCrystals[0].mColour, 3);
    // The start is the token's position plus its offset, (210 + 4, 105 - 2) = (214, 103), taken
    // through the camera transform.
    EXPECT_EQ(bar->mCrystals[0].mPosition,
              level.field().getCamera()->mTransform.transformPoint(KX::Vector2<float>(214.0f, 103.0f)));
    EXPECT_EQ(countText(), L"1");
    level.mBus.unsubscribe(bar.get());
}

} // namespace
