// The effects of a level: match flashes, chip bursts and score popups, over a
// board with test scenes built in memory.
#include "board_test_support.h"
#include "shipped_ui_scope.h"
#include "config_manager.h"
#include "file_system.h"
#include "game/core/board_scene_loader.h"
#include "game/core/camera.h"
#include "game/core/game_element.h"
#include "game/core/level_stats.h"
#include "game/core/match_group.h"
#include "game/level/level_goals_fx.h"
#include "game/level/score_popups.h"
#include "game/level/token_destroy_fx.h"
#include "game/level/tokens_fx.h"
#include "game/shell/game_message.h"
#include "game/shell/game_message_dispatcher.h"
#include "object_factory.h"
#include "particles/particle_system.h"
#include "scene/scene_loader.h"
#include "scene/scene_node.h"
#include "scene/text_scene_node.h"
#include "sprite.h"
#include "sprite_manager.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using M3::GameFieldToken;

// The seven colours with the game's own colour groups, and a stone that
// does not group.
std::string effectPrototypesXml() {
    // groups[i] goes with the i-th colour of BoardTest::colours(), so the array assumes exactly
    // seven colours.
    const int groups[] = {1, 2, 3, 6, 4, 7, 5};
    std::vector<BoardTest::ComponentEntry> components;
    std::vector<std::vector<std::string>> prototypes;
    for (size_t i = 0; i < BoardTest::colours().size(); ++i) {
        const std::string& name = BoardTest::colours()[i];
        components.push_back({name, groups[i], true, name + "_xml"});
        prototypes.push_back({name});
    }
    // The stone gets group -1, which the burst test uses as the case that has no colour group.
    components.push_back({"stone", -1, false, "stone_xml"});
    prototypes.push_back({"stone"});
    return BoardTest::tokenPrototypesXml(components, prototypes);
}

// Returns a bare named node at the given position; the caller owns it, or hands it to a parent
// through addChild.
AE::ISceneNode* effectGroup(const std::string& name, float x, float y) {
    AE::ISceneNode* node = new AE::ISceneNode();
    node->mName = name;
    node->mPosX = x;
    node->mPosY = y;
    return node;
}

// Scenes by name: the flashes and bursts the effects ask for, the popup with
// its two texts; anything else (and "token_white_destroy_xml") is missing.
AE::ISceneNode* testScene(const std::string& name) {
    // rfind from position 0 is a prefix test, so every name starting with token_destroy_ gets a
    // root with a single "flash" child. This check runs before the _destroy_xml branch, so those
    // names never reach it.
    if (name.rfind("token_destroy_", 0) == 0) {
        AE::ISceneNode* root = effectGroup("root", 0, 0);
        root->addChild(effectGroup("flash", 0, 0), true);
        return root;
    }
    // The popup gets two text nodes, "text" and "text2", which Popups::text looks up by name.
    if (name == "points_anim_xml") {
        AE::ISceneNode* root = effectGroup("root", 0, 0);
        for (const char* text : {"text", "text2"}) {
            auto* label = new AE::TextSceneNode("", L"");
            label->mName = text;
            root->addChild(label, true);
        }
        return root;
    }
    // Burst layout in cell units (105 wide): "centre" sits at the cell's middle (52.5, 52.5).
    // chip0 is 20 to the right of it, chip1 30 above, chip2 on it, and dust0 to its left in the
    // second stage. The velocity checks in the burst tests depend on these offsets.
    if (name.find("_destroy_xml") != std::string::npos && name != "token_white_destroy_xml") {
        AE::ISceneNode* root = effectGroup("root", 0, 0);
        root->addChild(effectGroup("centre", 52.5f, 52.5f), true);
        AE::ISceneNode* first = effectGroup("chips_destroy", 0, 0);
        first->addChild(effectGroup("chip0", 72.5f, 52.5f), true);
        first->addChild(effectGroup("chip1", 52.5f, 22.5f), true);
        first->addChild(effectGroup("chip2", 52.5f, 52.5f), true);
        root->addChild(first, true);
        AE::ISceneNode* second = effectGroup("second_stage", 0, 0);
        second->addChild(effectGroup("dust0", 40.0f, 52.5f), true);
        root->addChild(second, true);
        return root;
    }
    // Every other name yields null, which the effects treat as a missing scene.
    return nullptr;
}

class LevelEffects : public ::testing::Test {
protected:
    // The board is built in the initializer list, before the test loader is installed. The field
    // is then resized to 10 by 8, and the level stats are subscribed so that messages sent on bus
    // also reach them. The destructor undoes both steps in reverse order.
    LevelEffects() : board(BoardTest::FieldConfig(), "", effectPrototypesXml()) {
        M3::setBoardSceneLoader(&testScene);
        board.field().resize(10, 8);
        bus.subscribe(board.mGame.mLevelStats);
    }
    ~LevelEffects() override {
        bus.unsubscribe(board.mGame.mLevelStats);
        M3::setBoardSceneLoader(nullptr);
    }

    // Places one token of the given colour on each cell and groups them in the order given, which
    // is the order keyFor and mRunning report them in.
    M3::MatchGroup match(const std::vector<std::pair<int, int>>& cells, int colour = 0) {
        M3::MatchGroup g;
        for (const auto& cell : cells) {
            g.add(board.place(cell.first, cell.second, colour));
        }
        return g;
    }

    GameFieldToken* placeStone(int x, int y) {
        GameFieldToken* token = board.tokens().createToken(board.tokens().findPrototype("stone"));
        // placeToken is expected to return 0 when the stone is placed on its cell.
        EXPECT_EQ(board.field().placeToken(board.field().getCell(x, y), token, false), 0);
        return token;
    }

    // Declared before board, so the dispatcher is built first and destroyed last.
    M3::GameMessageDispatcher bus;
    BoardTest::Board board;
};

TEST_F(LevelEffects, EveryTokenOfAMatchGetsTheFlashOfItsPlaceInTheShape) {
    using K = M3::TokensFX::Key;
    struct Case {
        const char* shape;
        std::vector<std::pair<int, int>> cells;
        std::vector<int> keys;
    };
    const Case cases[] = {
        {"row of three", {{1, 1}, {2, 1}, {3, 1}}, {K::LeftEnd, K::CentreHorizontal, K::RightEnd}},
        {"column of three", {{1, 1}, {1, 2}, {1, 3}}, {K::UpEnd, K::CentreVertical, K::DownEnd}},
        // The corner has a row neighbour and one below: the column wins.
        {"L", {{1, 1}, {1, 2}, {1, 3}, {2, 3}, {3, 3}},
         {K::UpEnd, K::CentreVertical, K::DownEnd, K::CentreHorizontal, K::RightEnd}},
        // The stem's top has row neighbours on both sides and one below.
        {"T", {{1, 1}, {2, 1}, {3, 1}, {2, 2}, {2, 3}},
         {K::LeftEnd, K::UpEnd, K::RightEnd, K::CentreVertical, K::DownEnd}},
        {"apart", {{0, 0}, {4, 4}}, {K::None, K::None}},
    };
    for (const Case& c : cases) {
        // These tokens live only on the stack and carry nothing but a cell, so keyFor must work
        // from cells alone. The array also limits each case to eight cells.
        GameFieldToken tokens[8];
        M3::MatchGroup g;
        for (size_t i = 0; i < c.cells.size(); ++i) {
            tokens[i].mCell = M3::TokenCell{c.cells[i].first, c.cells[i].second};
            g.add(&tokens[i]);
        }
        // Walks every token of the group; each case's keys list holds one key per cell, in the
        // same order.
        for (int i = 0; i < g.mCount; ++i) {
            EXPECT_EQ(M3::TokensFX::keyFor(g, i), c.keys[static_cast<size_t>(i)]) << c.shape << " token " << i;
        }
    }
}

TEST_F(LevelEffects, FlashesLiveTwoSecondsAtTheTokenCentreAndGoBackToThePool) {
    M3::TokensFX fx(&board.mGame);
    bus.subscribe(&fx);
    EXPECT_EQ(fx.mPool.mIdle.size(), 48u) << "eight of each of the six flashes";
    M3::MatchGroup g = match({{1, 2}, {2, 2}, {3, 2}});
    M3::GameMessage message;
    message.mType = M3::MatchOfThree;
    // The group travels as a pointer packed into the message, so g must outlive the dispatch.
    message.mParam0 = M3::GameMessage::fromPointer(&g);
    bus.dispatch(message);
    ASSERT_EQ(fx.mRunning.size(), 3u);
    EXPECT_EQ(fx.mRunning[0]->mKey, M3::TokensFX::LeftEnd);
    EXPECT_EQ(fx.mRunning[1]->mKey, M3::TokensFX::CentreHorizontal);
    EXPECT_EQ(fx.mRunning[2]->mKey, M3::TokensFX::RightEnd);
    EXPECT_EQ(fx.mRunning[1]->mPosition, KX::Vector2<float>(2 * 105 + 52.5f, 2 * 105 + 52.5f));
    EXPECT_EQ(fx.mPool.mHandedOut, 3);

    // The flash is drawn where the camera shows the token's centre.
    fx.update(0.0f);
    const M3::Camera* camera = board.field().getCamera();
    const KX::Vector2<float> centre = camera->mTransform.transformPoint(fx.mRunning[1]->mPosition);
    EXPECT_NEAR(fx.mRunning[1]->mNode->mWorldMatrix.m[2][0], centre.x, 1e-3f);
    EXPECT_NEAR(fx.mRunning[1]->mNode->mWorldMatrix.m[2][1], centre.y, 1e-3f);

    // 119 frames of 1/60 s make about 1.983 s, just under 2.0. The extra 1.5/60 s brings the total
    // to about 2.008 s, past the lifetime.
    for (int frame = 0; frame < 119; ++frame) {
        fx.update(1.0f / 60.0f);
    }
    EXPECT_EQ(fx.mRunning.size(), 3u) << "still running just before 2.0 s";
    fx.update(1.5f / 60.0f);
    EXPECT_TRUE(fx.mRunning.empty());
    EXPECT_EQ(fx.mPool.mHandedOut, 0);
    EXPECT_EQ(fx.mPool.mIdle.size(), 48u) << "released, nothing new made";
    bus.unsubscribe(&fx);
}

// Ten side-by-side columns each give one UpEnd, one CentreVertical and one DownEnd flash: ten of
// each kind against eight pooled.
TEST_F(LevelEffects, MoreThanEightFlashesOfOneKindGrowThePoolOnce) {
    M3::TokensFX fx(&board.mGame);
    // Ten vertical middles: columns of three side by side.
    std::vector<M3::MatchGroup> groups;
    for (int x = 0; x < 10; ++x) {
        groups.push_back(match({{x, 0}, {x, 1}, {x, 2}}));
        fx.showMatch(groups.back());
    }
    EXPECT_EQ(fx.mRunning.size(), 30u);
    fx.update(2.5f);
    EXPECT_TRUE(fx.mRunning.empty());
    // Each of the three kinds gains two copies, 48 + 6 = 54, and they stay in the pool after
    // release.
    EXPECT_EQ(fx.mPool.mIdle.size(), 48u + 3u * 2u) << "two more of each of the three kinds, kept";
    for (const M3::MatchGroup& g : groups) {
        fx.showMatch(g);
    }
    // The second wave hands out 30 of the 54 copies and leaves 24, with no new ones made.
    EXPECT_EQ(fx.mPool.mIdle.size(), 24u) << "the second wave takes only prepared copies";
}

class ChipBursts : public LevelEffects {
protected:
    // Sends TokenRemoved through the bus, the way the game announces a removed token, so only
    // subscribed effects react.
    void remove(GameFieldToken* token) {
        M3::GameMessage message;
        message.mType = M3::TokenRemoved;
        message.mParam0 = M3::GameMessage::fromPointer(token);
        bus.dispatch(message);
    }
};

TEST_F(ChipBursts, ARemovedTokenBurstsInItsColourAtItsCellOnScreen) {
    M3::TokenDestroyFX fx(&board.mGame);
    bus.subscribe(&fx);
    // testScene gives no scene for white, so only six of the seven colours have a prototype, eight
    // idle copies each.
    EXPECT_EQ(fx.mPool.mPrototypes.size(), 6u) << "the white burst is missing from the test scenes";
    EXPECT_EQ(fx.mPool.mIdle.size(), 48u);

    GameFieldToken* red = board.place(2, 1, 4);
    remove(red);
    ASSERT_EQ(fx.mRunning.size(), 1u);
    const M3::TokenDestroyFX::Item* item = fx.mRunning[0];
    EXPECT_EQ(item->mKey, 4) << "red";
    // Colour 4 is placed at cell (2,1), whose top-left corner is (2*105, 1*105) = (210, 105)
    // before the camera transform.
    const KX::Vector2<float> corner = board.field().getCamera()->mTransform.transformPoint({210.0f, 105.0f});
    EXPECT_EQ(item->mPosition, corner);
    ASSERT_EQ(item->mFirstChips.size(), 3u);
    // Out from the centre, at 200 to 700 units a second; the chip on the
    // centre itself stays.
    const M3::TokenDestroyFX::Chip& right = item->mFirstChips[0];
    EXPECT_GT(right.mVelocity.x, 199.0f);
    EXPECT_LT(right.mVelocity.x, 701.0f);
    EXPECT_FLOAT_EQ(right.mVelocity.y, 0.0f);
    EXPECT_LT(item->mFirstChips[1].mVelocity.y, -199.0f) << "the upper chip flies up";
    EXPECT_EQ(item->mFirstChips[2].mVelocity, KX::Vector2<float>(0.0f, 0.0f));

    // White has no scene here; a stone has no colour group at all.
    remove(board.place(3, 1, 5));
    remove(placeStone(4, 1));
    EXPECT_EQ(fx.mRunning.size(), 1u);
    bus.unsubscribe(&fx);
}

TEST_F(ChipBursts, TheSecondStageFollowsAtAFifthOfASecondAndTheBurstEndsAfterFiveSeconds) {
    M3::TokenDestroyFX fx(&board.mGame);
    bus.subscribe(&fx);
    // The second stage is due at 0.2 s: the first 0.1 s step leaves it hidden and the second step
    // starts it.
    remove(board.place(0, 0, 1));
    ASSERT_EQ(fx.mRunning.size(), 1u);
    M3::TokenDestroyFX::Item* item = fx.mRunning[0];
    EXPECT_FALSE(item->mSecondStage->mVisible);
    fx.update(0.1f);
    EXPECT_FALSE(item->mSecondStarted);
    const KX::Vector2<float> before = item->mFirstChips[0].mOffset;
    fx.update(0.1f);
    EXPECT_TRUE(item->mSecondStarted);
    EXPECT_TRUE(item->mSecondStage->mVisible);
    // Launched at 10 to 50 units a second, then pulled down by a tenth of a
    // second of gravity (500 times 1 to 2): slow beside the first stage's 200
    // to 700. The random draws depend on the tests that ran before.
    const float speed = std::hypot(item->mSecondChips[0].mVelocity.x, item->mSecondChips[0].mVelocity.y);
    EXPECT_GT(speed, 9.0f);
    EXPECT_LT(speed, 150.0f) << "slow, with a little gravity already";
    EXPECT_GT(item->mFirstChips[0].mOffset.x, before.x) << "the first stage keeps flying";
    EXPECT_GT(item->mFirstChips[0].mVelocity.y, 0.0f) << "and falls";

    // Faded out by the end of its lifetime (at most 1.3 s).
    for (int i = 0; i < 12; ++i) {
        fx.update(0.1f);
    }
    EXPECT_FLOAT_EQ(item->mFirstChips[0].mAlpha, 0.0f);
    // Fifty steps of 0.1 s add up to about 5.0 s, the lifetime itself, so the burst is still
    // running. The extra 0.11 s pushes it past.
    for (int i = 0; i < 36; ++i) {
        fx.update(0.1f);
    }
    EXPECT_EQ(fx.mRunning.size(), 1u) << "5.0 s have not passed";
    fx.update(0.11f);
    EXPECT_TRUE(fx.mRunning.empty());
    EXPECT_EQ(fx.mPool.mHandedOut, 0);
    // Back as collected: the next burst starts from the same layout.
    EXPECT_FLOAT_EQ(item->mFirstChips[0].mNode->mPosX, 72.5f);
    EXPECT_FLOAT_EQ(item->mFirstChips[0].mAlpha, 1.0f);
    bus.unsubscribe(&fx);
}

TEST_F(ChipBursts, NineBurstsOfOneColourCopyOneMoreItemForLater) {
    M3::TokenDestroyFX fx(&board.mGame);
    bus.subscribe(&fx);
    // Nine bursts of colour 2 against eight pooled copies: one more is made, and after release 48
    // + 1 = 49 stay idle.
    for (int x = 0; x < 9; ++x) {
        remove(board.place(x, 0, 2));
    }
    EXPECT_EQ(fx.mRunning.size(), 9u);
    EXPECT_EQ(fx.mPool.mHandedOut, 9);
    fx.update(5.5f);
    EXPECT_TRUE(fx.mRunning.empty());
    EXPECT_EQ(fx.mPool.mIdle.size(), 49u);
    bus.unsubscribe(&fx);
}

class Popups : public LevelEffects {
protected:
    // Calls onMessage directly rather than going through the bus. The component on the given layer
    // is passed as mObject, next to the token.
    void destroyed(GameFieldToken* token, int layer = 0) {
        M3::GameMessage message;
        message.mType = M3::TokenDestroyed;
        message.mParam0 = M3::GameMessage::fromPointer(token);
        message.mObject = M3::GameMessage::fromPointer(token->mComponents[layer]);
        popups->onMessage(message);
    }
    // Collects the occupied slots in slot order; empty slots hold null.
    std::vector<M3::SceneNodeEntry*> shown() const {
        std::vector<M3::SceneNodeEntry*> list;
        for (M3::SceneNodeEntry* entry : popups->mSlots) {
            if (entry) {
                list.push_back(entry);
            }
        }
        return list;
    }
    // Returns "?" when the child is missing or is not a text node, so a broken popup fails the
    // comparison instead of crashing.
    static std::wstring text(M3::SceneNodeEntry* entry, const char* name) {
        auto* label = dynamic_cast<AE::TextSceneNode*>(entry->mNode->findChild(name));
        return label ? label->mText : L"?";
    }

    // Built in SetUp, after the fixture constructor has installed the test scene loader and sized
    // the field.
    void SetUp() override { popups = std::make_unique<M3::ScorePopups>(&board.mGame, &board.field()); }
    std::unique_ptr<M3::ScorePopups> popups;
};

struct DoubleScore : M3::LevelStats {
    int getScoreMultiplier() const override { return 2; }
};

// All 64 slots start with a copy each, and three popups take three of them (61 left). Each token
// scores 10 times the multiplier of 2, so +20. Colour 1 shows green, and every popup sits at its
// cell's top-left corner, (x*105, 4*105).
TEST_F(Popups, AMatchOfThreeShowsOnePopupPerCellTimesTheMultiplierInTheTokensColour) {
    EXPECT_EQ(popups->mPool.mIdle.size(), 64u) << "a copy for every slot is ready";
    DoubleScore stats;
    M3::LevelStats* saved = board.mGame.mLevelStats;
    // The doubled stats are in place only while the messages arrive, so points are worked out when
    // a message comes in, not at update.
    board.mGame.mLevelStats = &stats;
    for (int x = 1; x <= 3; ++x) {
        destroyed(board.place(x, 4, 1));
    }
    board.mGame.mLevelStats = saved;
    popups->update(0.0f);
    const std::vector<M3::SceneNodeEntry*> list = shown();
    ASSERT_EQ(list.size(), 3u);
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(text(list[i], "text"), L"+20");
        EXPECT_EQ(text(list[i], "text2"), L"+20");
        EXPECT_EQ(list[i]->mNode->findChild("text2")->mColor, KX::Color(0.0f, 1.0f, 0.0f, 1.0f)) << "green";
        EXPECT_EQ(KX::Vector2<float>(list[i]->mNode->mPosX, list[i]->mNode->mPosY),
                  KX::Vector2<float>(105.0f * static_cast<float>(i + 1), 4 * 105.0f));
    }
    EXPECT_EQ(popups->mPool.mIdle.size(), 61u);
    // Cells are indexed y * width + x, so cell (1,4) on the 10-wide field is 41.
    EXPECT_EQ(popups->mCells[4 * 10 + 1].mPoints, 0) << "the cell starts again from nothing";
}

// Three destroys of one colour-4 token give 30 points, and the element in the same cell adds 5,
// for +35 in red. The element at (526, 1) falls in cell (5,0), which has no token, so it shows
// grey. The one at x = -50 is off the field.
TEST_F(Popups, PointsOfOneCellInOneFrameAreSummedAndElementsKeepTheTokensColour) {
    GameFieldToken* token = board.place(2, 2, 4);
    destroyed(token);
    destroyed(token);
    destroyed(token);
    M3::IGameElement element;
    element.mScore = 5;
    element.mPosition = KX::Vector2<float>(2 * 105 + 10, 2 * 105 + 10);
    M3::GameMessage scored;
    scored.mType = M3::GameElementScored;
    scored.mParam0 = M3::GameMessage::fromPointer(&element);
    popups->onMessage(scored);
    // An element alone in its cell is grey; one off the field is ignored.
    M3::IGameElement alone;
    alone.mScore = 7;
    alone.mPosition = KX::Vector2<float>(5 * 105 + 1, 1);
    scored.mParam0 = M3::GameMessage::fromPointer(&alone);
    popups->onMessage(scored);
    M3::IGameElement outside;
    outside.mScore = 9;
    outside.mPosition = KX::Vector2<float>(-50, 40);
    scored.mParam0 = M3::GameMessage::fromPointer(&outside);
    popups->onMessage(scored);
    popups->update(1.0f / 60.0f);

    // list[0] is the grey popup of cell (5,0) and list[1] the summed popup of cell (2,2).
    const std::vector<M3::SceneNodeEntry*> list = shown();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(text(list[0], "text2"), L"+7");
    EXPECT_EQ(list[0]->mNode->findChild("text2")->mColor, KX::Color(0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_EQ(text(list[1], "text2"), L"+35");
    EXPECT_EQ(list[1]->mNode->findChild("text2")->mColor, KX::Color(1.0f, 0.0f, 0.0f, 1.0f)) << "red, from the token";
}

TEST_F(Popups, ThePopupsLiveThreeSecondsAndASixtyFifthWaitsForTheNextChange) {
    const int width = board.field().getWidth();
    // 66 cells are needed: 65 tokens, then one more at index 65. The 10 by 8 field has 80.
    ASSERT_GE(width * board.field().getHeight(), 66);
    for (int i = 0; i < 65; ++i) {
        destroyed(board.place(i % width, i / width, 0));
    }
    // Only 64 slots exist, so cell 64 keeps its 10 points unshown.
    popups->update(0.0f);
    EXPECT_EQ(shown().size(), 64u);
    EXPECT_EQ(popups->mCells[64].mPoints, 10) << "waits in its cell";
    // 2.9 s keeps all 64 popups; another 0.2 s makes 3.1 s, past their three-second life.
    popups->update(2.9f);
    EXPECT_EQ(shown().size(), 64u);
    popups->update(0.2f);
    EXPECT_EQ(shown().size(), 0u);
    popups->update(0.1f);
    EXPECT_EQ(shown().size(), 0u) << "nothing changed, nothing shown";
    // A new token makes the update show both cell 65 and the waiting cell 64, which is why two
    // popups appear and 62 copies stay idle.
    destroyed(board.place(65 % width, 65 / width, 0));
    popups->update(0.0f);
    const std::vector<M3::SceneNodeEntry*> list = shown();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(text(list[0], "text"), L"+10");
    EXPECT_EQ(popups->mPool.mIdle.size(), 62u);
}

// Two destroys at 10 points times 2000 would make 40000, more than 32767, the largest signed
// 16-bit value. The shown number stops there.
TEST_F(Popups, HugeScoresStopAtTheLargestNumberACellHolds) {
    struct Huge : M3::LevelStats {
        int getScoreMultiplier() const override { return 2000; }
    } stats;
    M3::LevelStats* saved = board.mGame.mLevelStats;
    board.mGame.mLevelStats = &stats;
    GameFieldToken* token = board.place(0, 0, 0);
    destroyed(token);
    destroyed(token);
    board.mGame.mLevelStats = saved;
    popups->update(0.0f);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(text(shown()[0], "text"), L"+32767");
}

// Placed at its cell first and seen through the camera after: under a
// zoomed, moved camera the popup still stands on its cell.
TEST_F(Popups, APopupIsSeenOnItsCellThroughAZoomedCamera) {
    // updateTransform rebuilds mTransform from the new scale and centre. Without it, the popup
    // would be compared against the old view.
    M3::Camera& camera = *board.field().getCamera();
    camera.mScale = KX::Vector2<float>(2.0f, 2.0f);
    camera.mCentre = KX::Vector2<float>(300.0f, 200.0f);
    camera.updateTransform();
    destroyed(board.place(3, 2, 0));
    popups->update(0.0f);
    ASSERT_EQ(shown().size(), 1u);
    // Cell (3,2)'s corner, (315, 210), taken through the zoomed camera.
    const KX::Vector2<float> expected = camera.mTransform.transformPoint(KX::Vector2<float>(3 * 105.0f, 2 * 105.0f));
    const KX::Matrix3& world = shown()[0]->mNode->mWorldMatrix;
    EXPECT_NEAR(world.m[2][0], expected.x, 0.01f);
    EXPECT_NEAR(world.m[2][1], expected.y, 0.01f);
}

TEST_F(LevelEffects, GoalProgressLaunchesAFlyerFromTheCountedObjectToTheGoalsPanel) {
    M3::LevelGoalsFX fx(&board.mGame);
    // init fills the idle list with eight flyers before any message can ask for one.
    fx.init();
    bus.subscribe(&fx);
    EXPECT_EQ(fx.mIdle.size(), 8u);
    GameFieldToken* token = board.place(3, 2, 0);
    M3::IGameElement element;
    element.mPosition = KX::Vector2<float>(400.0f, 300.0f);
    // Eight message types, of which the test expects the six goal and firefly kinds to launch a
    // flyer and PointsAdded and TokenDestroyed to launch none. The two element kinds carry the
    // element; all others carry the token.
    const int kinds[] = {M3::GoalProgressTokens, M3::GoalProgressTokenComponents, M3::GoalProgressCrystals,
                         M3::GoalProgressElementsByName, M3::GoalProgressElementsByType, M3::FireflyDestroyed,
                         M3::PointsAdded, M3::TokenDestroyed};
    for (int kind : kinds) {
        M3::GameMessage message;
        message.mType = kind;
        const bool isElement = kind == M3::GoalProgressElementsByName || kind == M3::GoalProgressElementsByType;
        message.mParam0 = isElement ? M3::GameMessage::fromPointer(&element) : M3::GameMessage::fromPointer(token);
        bus.dispatch(message);
    }
    ASSERT_EQ(fx.mRunning.size(), 6u) << "score and other messages show nothing";
    const KX::Matrix3& view = board.field().getCamera()->mTransform;
    // mRunning follows the order of dispatch: index 0 is GoalProgressTokens, 4 is
    // GoalProgressElementsByType and 5 is FireflyDestroyed.
    EXPECT_EQ(fx.mRunning[0]->mStart, view.transformPoint(token->mPosition));
    EXPECT_EQ(fx.mRunning[4]->mStart, view.transformPoint(element.mPosition));
    EXPECT_EQ(fx.mRunning[5]->mStart, view.transformPoint(token->mPosition)) << "the firefly's token";
    for (M3::LevelGoalsFX::Flyer* flyer : fx.mRunning) {
        EXPECT_EQ(flyer->mEnd, KX::Vector2<float>(780.0f, 420.0f));
    }
    bus.unsubscribe(&fx);
}

// The flyers' glow and trail are part of the game: a missing file is fatal
// and names what is missing.
TEST_F(LevelEffects, AMissingFlyerEffectOrTrailSpriteIsFatal) {
    // Each case creates only one of the particle system and the sprite manager, so init meets one
    // missing piece at a time.
    struct Case {
        bool particles;
        bool sprites;
        const char* message;
    };
    const Case cases[] = {
        {true, false, "Failed to open file to load xml_iarchive: level_goals_flying_thing_fx"},
        {false, true, "Failed to load script 'particles_sprites' from package 'default'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // EXPECT_EXIT runs the block in a child process. The two environment variables set there
        // route the fatal error to stderr and an exit code of 255, and the output is matched
        // against the case's message.
        EXPECT_EXIT(
            {
                setenv("GLINTMOOR_FATAL", "cancel", 1);
                setenv("GLINTMOOR_LOG", "stderr", 1);
                KX::ObjectFactory factory;
                std::unique_ptr<KX::ParticleSystem> particles(c.particles ? new KX::ParticleSystem() : nullptr);
                std::unique_ptr<KX::SpriteManager<KX::Sprite>> sprites(
                    c.sprites ? new KX::SpriteManager<KX::Sprite>() : nullptr);
                M3::LevelGoalsFX fx(&board.mGame);
                fx.init();
            },
            ::testing::ExitedWithCode(255), c.message);
    }
}

TEST_F(LevelEffects, AFlyerArcsToItsTargetLingersASecondAndIsReusedAfterwards) {
    M3::LevelGoalsFX fx(&board.mGame);
    fx.init();
    const KX::Vector2<float> target(780.0f, 420.0f);
    // At the target itself: no flight at all, a second of lingering there.
    fx.launch(target, target);
    ASSERT_EQ(fx.mRunning.size(), 1u);
    EXPECT_FLOAT_EQ(fx.mRunning[0]->mFlightTime, 0.0f);
    fx.update(0.5f);
    EXPECT_NEAR(fx.mRunning[0]->mPosition.x, target.x, 1e-3f);
    EXPECT_NEAR(fx.mRunning[0]->mPosition.y, target.y, 1e-3f);
    fx.update(0.49f);
    EXPECT_EQ(fx.mRunning.size(), 1u);
    fx.update(0.02f);
    EXPECT_TRUE(fx.mRunning.empty());

    // From far outside the screen the flight still takes one second; half
    // the screen's diagonal takes half a second.
    fx.launch(KX::Vector2<float>(-5000.0f, -5000.0f), target);
    EXPECT_FLOAT_EQ(fx.mRunning[0]->mFlightTime, 1.0f);
    fx.launch(KX::Vector2<float>(target.x - 512.0f, target.y - 384.0f), target);
    EXPECT_FLOAT_EQ(fx.mRunning[1]->mFlightTime, 0.5f);
    // After 1.0 s the first flyer has just arrived, and the second has stayed 0.5 s of its second.
    // Another 1.01 s ends both.
    fx.update(1.0f);
    EXPECT_NEAR(fx.mRunning[0]->mPosition.x, target.x, 1e-3f) << "arrived";
    EXPECT_NEAR(fx.mRunning[0]->mPosition.y, target.y, 1e-3f);
    EXPECT_EQ(fx.mRunning.size(), 2u);
    fx.update(1.01f);
    EXPECT_TRUE(fx.mRunning.empty());
    EXPECT_EQ(fx.mIdle.size(), 8u);

    // Nine at once: one more flyer is made and kept.
    for (int i = 0; i < 9; ++i) {
        fx.launch(target, target);
    }
    fx.update(1.5f);
    EXPECT_EQ(fx.mIdle.size(), 9u);
    EXPECT_EQ(fx.mHandedOut, 0);
}

TEST_F(LevelEffects, FlightsFromTheUpperAndLowerHalfBendToOppositeSides) {
    M3::LevelGoalsFX fx(&board.mGame);
    fx.init();
    // The same flight, once starting above the middle of the screen (384)
    // and once below it.
    const KX::Vector2<float> flight(600.0f, 100.0f);
    // Launches the same flight from the given start and samples the flyer halfway through its
    // flight time. The 5 s step then finishes it so the next launch starts fresh.
    const auto sideOfLine = [&](const KX::Vector2<float>& from) {
        fx.launch(from, KX::Vector2<float>(from.x + flight.x, from.y + flight.y));
        M3::LevelGoalsFX::Flyer* flyer = fx.mRunning.back();
        fx.update(flyer->mFlightTime / 2.0f);
        const KX::Vector2<float> p = flyer->mPosition;
        fx.update(5.0f);
        // Left or right of the straight line.
        return flight.x * (p.y - from.y) - flight.y * (p.x - from.x);
    };
    const float up = sideOfLine(KX::Vector2<float>(100.0f, 100.0f));
    const float down = sideOfLine(KX::Vector2<float>(100.0f, 500.0f));
    // The flight is about 608 long, so this asks for a sideways distance of more than 100 units at
    // mid-flight.
    EXPECT_GT(std::fabs(up), 100.0f * std::hypot(flight.x, flight.y)) << "a real bend, not the wobble";
    EXPECT_LT(up * down, 0.0f) << "upper " << up << ", lower " << down;
}

TEST(LevelEffectsContent, AMissingSceneShowsNothing) {
    BoardTest::Board board(BoardTest::FieldConfig(), "", effectPrototypesXml());
    board.field().resize(4, 4);
    // Every scene comes back null, so none of the three pools has anything to hand out.
    M3::setBoardSceneLoader([](const std::string&) -> AE::ISceneNode* { return nullptr; });
    {
        M3::TokensFX flashes(&board.mGame);
        M3::TokenDestroyFX bursts(&board.mGame);
        M3::ScorePopups popups(&board.mGame, &board.field());
        M3::MatchGroup g;
        for (int x = 0; x < 3; ++x) {
            g.add(board.place(x, 0, 0));
        }
        flashes.showMatch(g);
        EXPECT_TRUE(flashes.mRunning.empty());
        M3::GameMessage destroyed;
        destroyed.mType = M3::TokenDestroyed;
        destroyed.mParam0 = M3::GameMessage::fromPointer(g.mTokens[0]);
        destroyed.mObject = M3::GameMessage::fromPointer(g.mTokens[0]->mComponents[0]);
        popups.onMessage(destroyed);
        popups.update(0.1f);
        for (M3::SceneNodeEntry* slot : popups.mSlots) {
            EXPECT_EQ(slot, nullptr);
        }
        // Cell 0, the token at (0,0), keeps its 10 points while no popup can show them.
        EXPECT_EQ(popups.mCells[0].mPoints, 10) << "kept until a popup can show it";
    }
    M3::setBoardSceneLoader(nullptr);
}

// The shipped popup, played frame by frame: its number starts at the cell's
// corner and rises straight up while it lives, the popup's root staying put.
TEST(LevelEffectsContent, TheShippedScorePopupRisesFromItsCell) {
    // Installs the real scene loader and clears it in the destructor, so it is reset even when an
    // ASSERT returns early.
    struct LoadFromFiles {
        LoadFromFiles() { M3::setBoardSceneLoader(&AE::loadScene); }
        ~LoadFromFiles() { M3::setBoardSceneLoader(nullptr); }
    } loader;
    BoardTest::Board board(BoardTest::FieldConfig(), "", effectPrototypesXml());
    board.field().resize(6, 6);
    // Registers the shipped popup file under the name the popups ask for, read from the source
    // tree.
    board.mContent.addFile("points_anim_xml", "points_anim.xml",
                           KXTest::readFile(KXTest::sourceDir() / "content/media/scenes/effects/points_anim.xml"));
    M3::ScorePopups popups(&board.mGame, &board.field());
    M3::GameFieldToken* token = board.place(3, 2, 0);
    M3::GameMessage destroyed;
    destroyed.mType = M3::TokenDestroyed;
    destroyed.mParam0 = M3::GameMessage::fromPointer(token);
    destroyed.mObject = M3::GameMessage::fromPointer(token->mComponents[0]);
    popups.onMessage(destroyed);
    popups.update(0.0f);
    M3::SceneNodeEntry* popup = popups.mSlots[0];
    ASSERT_NE(popup, nullptr);
    AE::ISceneNode* number = popup->mNode->findChild("text2");
    ASSERT_NE(number, nullptr);
    const KX::Vector2<float> corner(3 * 105.0f, 2 * 105.0f);
    EXPECT_NEAR(number->mWorldPosition.x, corner.x, 0.5f);
    EXPECT_NEAR(number->mWorldPosition.y, corner.y, 0.5f);
    float highest = number->mWorldPosition.y;
    // 170 frames of 1/60 s come to about 2.83 s, inside the three-second life. The loop also stops
    // early if the slot empties.
    for (int frame = 0; frame < 170 && popups.mSlots[0]; ++frame) {
        popups.update(1.0f / 60.0f);
        EXPECT_NEAR(popup->mNode->mWorldMatrix.m[2][0], corner.x, 0.01f) << frame;
        EXPECT_NEAR(popup->mNode->mWorldMatrix.m[2][1], corner.y, 0.01f) << frame;
        // Screen y grows downwards, so rising means y never increases. highest tracks the smallest
        // y seen so far.
        EXPECT_LE(number->mWorldPosition.y, highest + 0.01f) << "it never sinks, frame " << frame;
        highest = std::min(highest, number->mWorldPosition.y);
    }
    ASSERT_NE(popups.mSlots[0], nullptr) << "still shown just before its three seconds are up";
    // The number has risen more than 50 units above the corner by the end, with x unchanged.
    EXPECT_LT(number->mWorldPosition.y, corner.y - 50.0f);
    EXPECT_NEAR(number->mWorldPosition.x, corner.x, 0.5f) << "straight up";
}

} // namespace

namespace {

// The shipped effect scenes load and hold the nodes and markers the effects
// use (their sprites need a renderer and are left out here).
TEST(LevelEffectsContent, TheShippedEffectScenesHaveTheirParts) {
    // Registers the shipped content files so loadScene can find the scenes by their names.
    BoardTest::ShippedContentFiles content;
    struct Expect {
        const char* scene;
        std::vector<const char*> nodes;
        const char* marker;
    };
    // Each entry names a scene, the children it must hold, and an optional marker it must contain.
    const Expect expects[] = {
        {"token_destroy_center_hor_xml", {}, "show"},
        {"token_destroy_right_hor_xml", {}, "show"},
        {"token_purple_destroy_xml", {"centre", "chips_destroy", "second_stage"}, nullptr},
        {"points_anim_xml", {"text", "text2"}, "show"},
        {"token_component_crystal_orange_xml", {}, "destroy"},
        {"crystals_bar_xml", {"CrystalsCountValue"}, nullptr},
        {"crystals_multiplier_popup_x6_xml", {"popup"}, "show"},
    };
    for (const Expect& e : expects) {
        std::unique_ptr<AE::ISceneNode> scene(AE::loadScene(e.scene));
        ASSERT_NE(scene, nullptr) << e.scene;
        for (const char* node : e.nodes) {
            EXPECT_NE(scene->findChild(node), nullptr) << e.scene << " " << node;
        }
        if (e.marker) {
            EXPECT_NE(scene->findMarker(e.marker), nullptr) << e.scene;
        }
    }
    // TokenDestroyFX uses the first child of a burst as the point the chips fly out from, so its
    // order in the file matters.
    std::unique_ptr<AE::ISceneNode> burst(AE::loadScene("token_red_destroy_xml"));
    ASSERT_NE(burst, nullptr);
    EXPECT_EQ(burst->getChildren().front()->mName, "centre") << "the chips fly out from the first node";
    std::unique_ptr<AE::ISceneNode> bar(AE::loadScene("crystals_bar_xml"));
    ASSERT_NE(bar, nullptr);
    // The counter must be a text node at exactly this path, not merely a child somewhere with that
    // name.
    EXPECT_NE(dynamic_cast<AE::TextSceneNode*>(bar->findByPath("/root_group/CrystalsCountValue")), nullptr);
    // These are the two names the fatal-error test expects init to load: the flyer effect and the
    // particle sprites.
    EXPECT_TRUE(content.fs.isRegistered("default", "level_goals_flying_thing_fx"));
    EXPECT_TRUE(content.fs.isRegistered("default", "particles_sprites"));
}

} // namespace
