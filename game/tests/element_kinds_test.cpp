// The element kinds on a board: tiles, double tiles, walls, chains, buried
// items and doors react to matches by kind.
#include "board_messages.h"
#include "board_test_support.h"
#include "game/core/archeology_item_game_element.h"
#include "game/core/board_scene_loader.h"
#include "game/core/cell_chain_game_element.h"
#include "game/core/game_element.h"
#include "game/core/game_elements_manager.h"
#include "game/core/game_field_controller_swap.h"
#include "game/core/interior_door_game_element.h"
#include "game/core/level_stats.h"
#include "game/core/match_group.h"
#include "game/core/single_tile_game_element.h"
#include "game/core/wall_game_element.h"
#include "scene/marker.h"
#include "scene/scene_node.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using BoardTest::Board;
using BoardTest::MessageLog;
using M3::GameMessageType;
using M3::IGameElement;

// Builds the one entry of a box list as a self-closing tag named after the list with the suffix
// "_0" and the corners as v0 to v3. For example, box("mResponseZones", -1, 0, 1, 0) gives
// <mResponseZones_0 v0="-1" v1="0" v2="1" v3="0"/>. The "_0" fits the size="1" that def writes
// around it.
std::string box(const char* name, int x0, int y0, int x1, int y1) {
    return std::string("<") + name + "_0 v0=\"" + std::to_string(x0) + "\" v1=\"" + std::to_string(y0) + "\" v2=\"" +
           std::to_string(x1) + "\" v3=\"" + std::to_string(y1) + "\"/>";
}

// A definition: shape = the cell, response zone = the given box.
std::string def(const std::string& name, const std::string& type, int rx0 = 0, int ry0 = 0, int rx1 = 0,
                int ry1 = 0, int shape = 0) {
    // The scene file name is the element name plus "_xml", which is the name elementScene switches
    // on. The shape box runs from (0, 0) to (shape, 0). The "item" definition passes shape 1, so
    // its shape reaches one cell further in x than the others, which the buried item test relies
    // on.
    return "<mName v=\"" + name + "\"/><mType v=\"" + type + "\"/><mSceneFileName v=\"" + name +
           "_xml\"/><mShapeAABBs size=\"1\">" + box("mShapeAABBs", 0, 0, shape, 0) +
           "</mShapeAABBs><mReserveZones size=\"0\"/><mResponseZones size=\"1\">" +
           box("mResponseZones", rx0, ry0, rx1, ry1) +
           "</mResponseZones><mPosition v0=\"0\" v1=\"0\"/><mZOrder v=\"-1\"/><mScore v=\"5\"/>";
}

std::string elementsXml(const std::vector<std::string>& defs) {
    // The size attribute is the number of definitions. Each definition is wrapped in
    // GameElements_i, numbered from 0 in list order.
    std::string xml = "<root><GameElements size=\"" + std::to_string(defs.size()) + "\">";
    for (size_t i = 0; i < defs.size(); ++i) {
        xml += "<GameElements_" + std::to_string(i) + ">" + defs[i] + "</GameElements_" + std::to_string(i) + ">";
    }
    return xml + "</GameElements></root>";
}

// Scenes by name: "wall3_xml" has stage markers 1..3, "chain2_xml" 1..2
// (each one frame long), every other scene the markers the kinds play.
AE::ISceneNode* elementScene(const std::string& name) {
    // Every scene is a root named after the requested scene with one child "body" carrying keys 0
    // and 24. Each marker is added to the root and plays that body.
    AE::ISceneNode* root = new AE::ISceneNode();
    root->mName = name;
    AE::ISceneNode* body = new AE::ISceneNode();
    body->mName = "body";
    body->storeKey(0);
    body->storeKey(24);
    root->addChild(body, true);
    // The lambda captures root and body by reference and is only called inside this function. Each
    // marker gets the body from 0 to the given end.
    auto marker = [&](const std::string& markerName, int to) {
        AE::Marker* m = new AE::Marker(markerName);
        m->addItem(body, 0, to, true, false);
        root->addMarker(m);
    };
    // Only the two named scenes get destroy_stage markers. For any other name stages is 0 and the
    // loop below adds none.
    const int stages = name == "wall3_xml" ? 3 : name == "chain2_xml" ? 2 : 0;
    for (int stage = 1; stage <= stages; ++stage) {
        marker("destroy_stage" + std::to_string(stage), 6);
    }
    // Every scene, staged or not, also gets these four markers, so a door finds "open_door"
    // whatever its name.
    for (const char* m : {"destroy", "idle", "shake", "open_door"}) {
        marker(m, 3);
    }
    return root;
}

class ElementKinds : public testing::Test {
protected:
    // Members start in declaration order: loader, bus, log, board. The scene loader is therefore
    // set before the Board builds its elements from this XML, and it is cleared only after the
    // board is destroyed.
    ElementKinds()
        : loader(&elementScene),
          board(BoardTest::playableScreen(),
                elementsXml({def("SingleTileGameElement", "SingleTileGameElement"),
                             def("tile_double", "DoubleTileGameElement"),
                             def("wall3", "WallGameElement", -1, 0, 1, 0),
                             def("chain2", "CellChainGameElement"),
                             def("item", "ArcheologyItemGameElement", 0, 0, 0, 0, 1),
                             def("door", "InteriorDoorGameElement"), def("blocker", "CellBlockerGameElement")})) {
        // The log subscribes before LevelStarted is sent, so the log sees the start message as
        // well. The 6 by 4 field leaves room for matchRow(3, y), which uses cells 3 to 5.
        bus.subscribe(&log);
        board.field().resize(6, 4);
        M3::GameMessage started;
        started.mType = GameMessageType::LevelStarted;
        bus.dispatch(started);
    }

    // Installs the scene loader for the fixture's lifetime and resets it to null on destruction,
    // so later tests do not keep this loader.
    struct LoaderScope {
        explicit LoaderScope(M3::SceneLoadFunction f) { M3::setBoardSceneLoader(f); }
        ~LoaderScope() { M3::setBoardSceneLoader(nullptr); }
    };

    // Takes a new element of the named definition from the elements manager and adds it at the
    // world position of the cell. If no element is found, the test fails but goes on, the field is
    // left unchanged and the result is null.
    IGameElement* put(const std::string& name, int x, int y) {
        IGameElement* element = board.mGame.mElementsManager->getElementByName(name);
        EXPECT_NE(element, nullptr) << name;
        if (element) {
            board.field().addElement(element, board.field().cellToWorld(x, y));
        }
        return element;
    }
    // Destroys a line of three tokens laid at row y from x as one move's
    // match (reason 0), then counts the move.
    void matchRow(int x, int y, bool countMove = true) {
        // Marks the three placed tokens as a matched group before destroying them. Passing
        // countMove false leaves the move count alone, so the next matchRow belongs to the same
        // move.
        M3::MatchGroup group;
        for (int i = 0; i < 3; ++i) {
            group.add(board.place(x + i, y, 2));
        }
        group.mMatched = 1;
        board.field().destroyMatchGroup(group, M3::DestroyByMove);
        board.run(30);
        if (countMove) {
            ++board.stats().mMoves;
        }
    }
    // Looks the element up by pointer in the field's current element list. A released or removed
    // element is reported as not on the field.
    bool onField(const IGameElement* element) {
        for (const IGameElement* e : board.field().getElements()) {
            if (e == element) {
                return true;
            }
        }
        return false;
    }

    LoaderScope loader;
    M3::GameMessageDispatcher bus;
    MessageLog log;
    Board board;
};

// Each definition must give an element with a type name, and its clone must report the same one.
// The original goes back to the manager and the copy is deleted here.
TEST_F(ElementKinds, EveryKindIsMadeByItsTypeName) {
    for (const char* name : {"SingleTileGameElement", "tile_double", "wall3", "chain2", "item", "door", "blocker"}) {
        IGameElement* element = board.mGame.mElementsManager->getElementByName(name);
        ASSERT_NE(element, nullptr) << name;
        EXPECT_NE(element->getTypeName(), nullptr);
        IGameElement* copy = element->clone();
        EXPECT_STREQ(copy->getTypeName(), element->getTypeName()) << "a clone keeps its class";
        delete copy;
        board.mGame.mElementsManager->releaseElement(element);
    }
}

// The three tokens at x 0 to 2 of row 1 cover the tile's cell (1, 1), yet the tile scores only
// once.
TEST_F(ElementKinds, ASingleTileTakesOneHitAndGoesAfterItsDelay) {
    IGameElement* tile = put("SingleTileGameElement", 1, 1);
    matchRow(0, 1, false);
    EXPECT_EQ(log.count(GameMessageType::GameElementScored), 1) << "one hit from three tokens";
    EXPECT_FALSE(onField(tile)) << "removed after 0.25 s";
}

// The only element left after the first hit is expected to be the replacement single tile at the
// same cell, and a second match removes that one too.
TEST_F(ElementKinds, ADoubleTileLeavesASingleTileThatNeedsASecondHit) {
    IGameElement* tile = put("tile_double", 1, 1);
    matchRow(0, 1);
    ASSERT_FALSE(onField(tile));
    ASSERT_EQ(board.field().getElements().size(), 1u);
    IGameElement* single = board.field().getElements()[0];
    EXPECT_STREQ(single->getTypeName(), "SingleTileGameElement");
    EXPECT_EQ(single->mPosition, board.field().cellToWorld(1, 1));
    matchRow(0, 1);
    EXPECT_TRUE(board.field().getElements().empty());
}

// The wall at (2, 1) has a response zone from x-1 to x+1, so it reacts to matches touching cells 1
// to 3. The first two matches (x 0 to 2, then x 3 to 5) share one move: a stage count of 1 and one
// hit. Two more moves bring it to stage 3.
TEST_F(ElementKinds, AWallFallsAtItsLastStageTakingOneHitPerMove) {
    IGameElement* wall = put("wall3", 2, 1);
    matchRow(0, 1, false);
    matchRow(3, 1);
    EXPECT_EQ(static_cast<M3::WallGameElement*>(wall)->mStageCount, 1) << "two matches of one move hit once";
    EXPECT_EQ(log.count(GameMessageType::GameElementHit), 1);
    matchRow(0, 1);
    EXPECT_EQ(log.count(GameMessageType::GameElementHit), 2);
    matchRow(0, 1);
    EXPECT_EQ(static_cast<M3::WallGameElement*>(wall)->mStageCount, 3);
    // Its components went 0.3 s after the match; the wall goes 0.25 s later.
    board.run(20);
    EXPECT_FALSE(onField(wall)) << "stage 3 has no stage 4: the wall falls";
}

// Cell (1, 1) lies inside the wall's response zone but outside its one-cell shape. A bonus there
// leaves the stage count at 0, while one at (2, 1) raises it to 1.
TEST_F(ElementKinds, ABonusHitsAWallOnlyInsideItsShape) {
    IGameElement* wall = put("wall3", 2, 1);
    M3::GameFieldToken* beside = board.place(1, 1, 3);
    board.field().destroyToken(beside, M3::DestroyByBonus, false, -1.0f);
    board.run(30);
    EXPECT_EQ(static_cast<M3::WallGameElement*>(wall)->mStageCount, 0);
    M3::GameFieldToken* under = board.place(2, 1, 3);
    board.field().destroyToken(under, M3::DestroyByBonus, false, -1.0f);
    board.run(30);
    EXPECT_EQ(static_cast<M3::WallGameElement*>(wall)->mStageCount, 1);
}

// One update is run so that the chain marks its cell as chained before the selection check.
TEST_F(ElementKinds, AChainHoldsItsCellsUntilItFalls) {
    IGameElement* chain = put("chain2", 1, 1);
    board.run(1);
    EXPECT_EQ(board.field().getCell(1, 1)->mChained, 1);
    auto& swap = *static_cast<M3::GameFieldControllerSwap*>(board.mGame.mSwapController);
    board.place(1, 1, 4);
    EXPECT_FALSE(swap.isSelectable(M3::TokenCell{1, 1}));
    matchRow(0, 2);
    // The match below may leave a token in the held cell. Any such token is unlinked and freed, so
    // that place puts a fresh token there.
    if (M3::GameFieldToken* old = board.field().getCell(1, 1)->mToken) {
        board.field().getCell(1, 1)->mToken = nullptr;
        board.tokens().freeToken(old);
    }
    M3::GameFieldToken* held = board.place(1, 1, 4);
    board.field().destroyToken(held, M3::DestroyByMove, false, -1.0f);
    board.run(30);
    // Counting the move makes the second destruction a new move, and so a second hit. With two
    // stages, that hit drops the chain.
    ++board.stats().mMoves;
    EXPECT_EQ(log.count(GameMessageType::GameElementHit), 1);
    M3::GameFieldToken* again = board.place(1, 1, 4);
    board.field().destroyToken(again, M3::DestroyByMove, false, -1.0f);
    board.run(60);
    EXPECT_FALSE(onField(chain));
    EXPECT_EQ(board.field().getCell(1, 1)->mChained, 0) << "a fallen chain frees its cells";
}

// The resize is what empties the board here. The log is cleared just before it, so only messages
// from the clearing are counted.
TEST_F(ElementKinds, ClearingTheBoardHitsNoWallOrChain) {
    // Loading the next level empties the board: the walls and chains it
    // drops were not hit by the player, and must neither stage nor score.
    put("wall3", 2, 1);
    board.place(2, 1, 3);
    put("chain2", 4, 2);
    board.place(4, 2, 3);
    board.stats().mMoves = 1;
    log.clear();
    board.field().resize(6, 4);
    EXPECT_EQ(log.count(GameMessageType::GameElementHit), 0);
    EXPECT_EQ(log.count(GameMessageType::GameElementScored), 0);
}

// The chained mark goes away on removal alone, with no hit or stage involved.
TEST_F(ElementKinds, AChainTakenOffTheFieldLeavesNoChainedCells) {
    IGameElement* chain = put("chain2", 3, 2);
    board.run(1);
    ASSERT_EQ(board.field().getCell(3, 2)->mChained, 1);
    board.field().removeElement(chain);
    EXPECT_EQ(board.field().getCell(3, 2)->mChained, 0);
}

// The item at (1, 1) spans cells 1 and 2 of row 1, which the two tiles cover. The neighbour item
// at 3 is covered at 4 and stays put. The item at 1 is freed once both of its tiles are gone, even
// though the neighbour lies next to it.
TEST_F(ElementKinds, ABuriedItemComesFreeWhenTheLastCoverGoes) {
    IGameElement* item = put("item", 1, 1);
    IGameElement* left = put("SingleTileGameElement", 1, 1);
    IGameElement* right = put("SingleTileGameElement", 2, 1);
    IGameElement* neighbour = put("item", 3, 1);
    put("SingleTileGameElement", 4, 1);
    board.run(1);
    board.field().removeElement(left);
    EXPECT_EQ(item->mIsDestroying, 0) << "the right tile still covers its second cell";
    board.field().removeElement(right);
    EXPECT_EQ(item->mIsDestroying, 1) << "another item beside it never counts as cover";
    board.run(40);
    EXPECT_FALSE(onField(item));
    EXPECT_TRUE(onField(neighbour));
}

// One update gives the door its scene. Before openDoor the open_door marker is not playing.
TEST_F(ElementKinds, ADoorOpensOnRequestOnly) {
    auto* door = static_cast<M3::InteriorDoorGameElement*>(put("door", 0, 0));
    board.run(1);
    AE::Marker* open = door->mScene->findMarker("open_door");
    ASSERT_NE(open, nullptr);
    EXPECT_NE(open->mState, AE::Marker::Playing);
    door->openDoor();
    EXPECT_EQ(open->mState, AE::Marker::Playing);
    EXPECT_EQ(door->mDispatcher, nullptr) << "a door does not listen";
}

// The content entries are added before the two elements are built. The wall's configuration has no
// Properties, so it keeps 0.25. The tile reads 0.75, and its clone carries that value over.
TEST(ElementKindConfig, AMissingPropertiesMemberKeepsTheDefaultDelay) {
    KXTest::LogCapture log;
    BoardTest::Content content;
    content.add("wall_game_element_config_xml", "<root><Other/></root>");
    content.add("single_tile_game_element_config_xml",
                "<root><Properties><mDelayBeforeDestroy v=\"0.75\"/></Properties></root>");
    M3::WallGameElement wall;
    EXPECT_FLOAT_EQ(wall.mProperties.mDelayBeforeDestroy, 0.25f);
    M3::SingleTileGameElement tile;
    EXPECT_FLOAT_EQ(tile.mProperties.mDelayBeforeDestroy, 0.75f);
    IGameElement* copy = tile.clone();
    EXPECT_FLOAT_EQ(static_cast<M3::SingleTileGameElement*>(copy)->mProperties.mDelayBeforeDestroy, 0.75f);
    delete copy;
}

} // namespace
