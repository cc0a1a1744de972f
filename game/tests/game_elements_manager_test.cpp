/*
 * Tests the element manager, which reads element definitions from a game_elements XML, builds a
 * prototype for each definition through factories registered by type name, and hands out clones by
 * name from a cache that counts what is out and can give released elements back. Each test builds
 * the XML in memory with the helpers below and constructs a Board that loads it. It then gets,
 * releases and gets elements again, and checks their definition data, their scenes, their covered
 * cells on a field, the grid lookup and the hit message.
 */
#include "board_test_support.h"
#include "game/core/game_element.h"
#include "game/core/game_elements_manager.h"
#include "game/shell/game_message.h"
#include "game/shell/game_message_dispatcher.h"
#include "game/shell/game_message_listener.h"
#include "scene/scene_node.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using BoardTest::Board;
using BoardTest::FieldConfig;
using KX::Vector2;
using M3::GameElementsManager;
using M3::IGameElement;

// Minimal element type that the tests register as "TileForTest". Its clone copies the base fields
// with copyBaseInto and then mHits, so a clone of a prototype carries everything loaded from its
// definition.
class Tile : public IGameElement {
public:
    const char* getTypeName() const override { return "TileForTest"; }
    IGameElement* clone() const override {
        Tile* copy = new Tile();
        copyBaseInto(copy);
        copy->mHits = mHits;
        return copy;
    }
    int mHits = 0;
};
// Factory given to registerElementType; each call returns a new default Tile.
IGameElement* createTile() { return new Tile(); }

// Builds the inner XML of one definition: the name, the type, a scene file named after the element
// plus "_xml", z-order 2 and score 5, with extra appended as is. For example, managerDef("a",
// "TileForTest") asks for scene "a_xml", which the scene check below expects.
std::string managerDef(const std::string& name, const std::string& type, const std::string& extra = "") {
    return "<mName v=\"" + name + "\"/><mType v=\"" + type + "\"/><mSceneFileName v=\"" + name +
           "_xml\"/><mZOrder v=\"2\"/><mScore v=\"5\"/>" + extra;
}

// Wraps the definitions in a GameElements list whose size attribute is the count and whose
// children are GameElements_0 to GameElements_n-1 in the given order. That position becomes the
// definition index, so "a" gets mDefIndex 0.
std::string managerElementsXml(const std::vector<std::string>& defs) {
    std::string xml = "<root><GameElements size=\"" + std::to_string(defs.size()) + "\">";
    for (size_t i = 0; i < defs.size(); ++i) {
        xml += "<GameElements_" + std::to_string(i) + ">" + defs[i] + "</GameElements_" + std::to_string(i) + ">";
    }
    return xml + "</GameElements></root>";
}

// Scene loader that makes only an empty node named after the requested file, so a test can tell
// which scene was asked for.
AE::ISceneNode* namedScene(const std::string& name) {
    AE::ISceneNode* node = new AE::ISceneNode();
    node->mName = name;
    return node;
}

TEST(GameElementsManager, ElementsByNameWithinTheirDefinition) {
    // The factory is registered before the Board loads the definitions, which are matched to
    // factories by their mType. "mystery" names a type that has no factory.
    GameElementsManager::registerElementType("TileForTest", &createTile);
    M3::setBoardSceneLoader(&namedScene);
    // A 31-character name is accepted; the same name with one more character must find nothing.
    std::string name31(31, 'n');
    // Two response-zone boxes given as v0..v3, one shape box from 0,0 to 5,5 that is large enough
    // for the shape to use heap storage, and a position of 7,8.
    std::string zone = "<mResponseZones size=\"2\"><mResponseZones_0 v0=\"-1\" v1=\"0\" v2=\"1\" v3=\"0\"/>"
                       "<mResponseZones_1 v0=\"0\" v1=\"-1\" v2=\"0\" v3=\"1\"/></mResponseZones>"
                       "<mShapeAABBs size=\"1\"><mShapeAABBs_0 v0=\"0\" v1=\"0\" v2=\"5\" v3=\"5\"/></mShapeAABBs>"
                       "<mPosition v0=\"7\" v1=\"8\"/>";
    Board board(FieldConfig(),
                managerElementsXml({managerDef("a", "TileForTest", zone), managerDef("b", "TileForTest"), managerDef(name31, "TileForTest"),
                             managerDef("mystery", "NoSuchGameElement")}));
    // The loader is cleared once loading is done, so it does not stay set after this test.
    M3::setBoardSceneLoader(nullptr);
    GameElementsManager& manager = *board.mGame.mElementsManager;
    ASSERT_EQ(manager.getDefs().size(), 4u);
    // There is a prototype slot for every definition, including the one with the unknown type,
    // although that one yields no element below.
    EXPECT_EQ(manager.mCache.mPrototypes.size(), 4u);
    EXPECT_TRUE(board.mLog.contains("WARNING: Unknown game element type 'NoSuchGameElement' of 'mystery'"));

    IGameElement* a = manager.getElementByName("a");
    ASSERT_NE(dynamic_cast<Tile*>(a), nullptr);
    EXPECT_EQ(a->mDefIndex, 0);
    EXPECT_EQ(a->mScore, 5);
    EXPECT_EQ(a->mZOrder, 2);
    EXPECT_EQ(a->mPosition, Vector2<float>(7, 8));
    ASSERT_NE(a->mScene, nullptr);
    EXPECT_EQ(a->mScene->mName, "a_xml");
    // Each clone gets a scene of its own instead of sharing the prototype's scene.
    EXPECT_NE(a->mScene, manager.mCache.mPrototypes[0]->mScene) << "the clone has its own scene";
    EXPECT_TRUE(a->mShape.usesHeap());
    EXPECT_TRUE(a->mShape.testBit(5, 5));
    EXPECT_TRUE(a->mResponseZone.testBit(0, -1));
    EXPECT_FALSE(a->mResponseZone.testBit(1, 1));
    // mAcquired counts the elements currently handed out; after getting "a" it is 1.
    EXPECT_EQ(manager.mCache.mAcquired, 1);

    IGameElement* longName = manager.getElementByName(name31);
    EXPECT_NE(longName, nullptr);
    EXPECT_EQ(manager.getElementByName(name31 + "x"), nullptr) << "names are at most 31 characters";
    EXPECT_EQ(manager.getElementByName("mystery"), nullptr) << "no class, no element";
    EXPECT_EQ(manager.getElementByName("nobody"), nullptr);

    // After "a" is released, asking for "b" must not return it, because the two are different
    // definitions; asking for "a" again gives the same object back.
    manager.releaseElement(a);
    IGameElement* b = manager.getElementByName("b");
    EXPECT_NE(b, a) << "the same type but another definition";
    EXPECT_EQ(manager.getElementByName("a"), a);

    // Valid indices are 0 to 3; both -1 and 4 (the definition count) give null.
    EXPECT_EQ(manager.getDefByIndex(-1), nullptr);
    EXPECT_EQ(manager.getDefByIndex(4), nullptr);
    EXPECT_EQ(manager.getDefByIndex(1)->mName, "b");

    // A unique placement is not kept.
    b->mIsUnique = 1;
    manager.releaseElement(b);
    // An element marked unique is not put into mReleased when it is released.
    EXPECT_EQ(manager.mCache.mReleased.size(), 0u);
    manager.releaseElement(a);
    manager.releaseElement(longName);
    // Releasing null is accepted. The count of elements out goes 1, 2, 1, 2, 3 over the gets and
    // releases above, then 2, 1, 0 for b, a and longName, so it ends at 0.
    manager.releaseElement(nullptr);
    EXPECT_EQ(manager.mCache.mAcquired, 0);
}

TEST(GameElementsManager, CoveredCellsOnWideBoards) {
    GameElementsManager::registerElementType("TileForTest", &createTile);
    // The response zone runs from (-1,-1) to (1,0) around the element's cell; the reserve zone is
    // the single cell at offset (1,0).
    std::string zone = "<mResponseZones size=\"1\"><mResponseZones_0 v0=\"-1\" v1=\"-1\" v2=\"1\" v3=\"0\"/>"
                       "</mResponseZones><mReserveZones size=\"1\"><mReserveZones_0 v0=\"1\" v1=\"0\" v2=\"1\" "
                       "v3=\"0\"/></mReserveZones>";
    Board board(FieldConfig(), managerElementsXml({managerDef("a", "TileForTest", zone), managerDef("none", "TileForTest")}));
    M3::GameField& field = board.field();
    // With 300 columns, cell 200 lies beyond the 8-bit range, and its world x of 200 * 105 = 21000
    // lies beyond 16384.
    field.resize(300, 3);
    GameElementsManager& manager = *board.mGame.mElementsManager;
    IGameElement* a = manager.getElementByName("a");
    field.addElement(a, field.cellToWorld(200, 0));
    std::vector<M3::ElementCell> cells;
    a->getCoveredCells(cells, &field);
    // The zone is three cells wide and two high, but row -1 is off the field, which leaves x 199,
    // 200 and 201 in row 0.
    ASSERT_EQ(cells.size(), 3u) << "the row above the field does not exist";
    EXPECT_EQ(cells[0].x, 199);
    EXPECT_EQ(cells[1].x, 200);
    EXPECT_EQ(cells[2].x, 201);
    EXPECT_EQ(cells[2].y, 0);
    EXPECT_EQ(field.getCell(201, 0)->mReserved, 1);
    // 201 - 256 = -55 is off the field, and cell 73 (201 - 128) must not share the reservation of
    // cell 201.
    EXPECT_EQ(field.getCell(201 - 256, 0), nullptr);
    EXPECT_EQ(field.getCell(73, 0)->mReserved, 0) << "no 8-bit aliasing of 201";
    // Without a field the output vector is cleared.
    a->getCoveredCells(cells, nullptr);
    EXPECT_TRUE(cells.empty());

    IGameElement* none = manager.getElementByName("none");
    field.addElement(none, field.cellToWorld(5, 1));
    none->getCoveredCells(cells, &field);
    EXPECT_TRUE(cells.empty()) << "no response zone";
    M3::RegularGrid* grid = field.getGrid();
    int column, row;
    // toGrid turns a world position into a grid column and row.
    grid->toGrid(none->mPosition, column, row);
    ASSERT_NE(grid->cellAt(column, row), nullptr);
    EXPECT_EQ(grid->cellAt(column, row)->mCount, 1) << "the element is found through the grid";
    EXPECT_EQ(grid->cellAt(column, row)->mEntities[0], none);
    grid->toGrid(a->mPosition, column, row);
    ASSERT_NE(grid->cellAt(column, row), nullptr) << "x 21000: the grid grows past 16384 with the field";
    EXPECT_EQ(grid->cellAt(column, row)->mEntities[0], a);
    // The element grid stays at most 65 columns wide even on a board 21000 units across.
    EXPECT_LE(grid->columns(), 65);

    // A hit is reported with the element and its definition.
    M3::GameMessageDispatcher bus;
    // Listener that keeps a copy of the last message it received.
    struct Hits : M3::IGameMessageListener {
        void onGameMessage(M3::GameMessage& m) override { last = m; }
        M3::GameMessage last;
    } hits;
    bus.subscribe(&hits);
    // sendElementHit dispatches a GameElementHit carrying the element and its definition, with no
    // sender.
    IGameElement::sendElementHit(&board.mGame, a);
    EXPECT_EQ(hits.last.mType, M3::GameElementHit);
    EXPECT_EQ(hits.last.mParam0, M3::GameMessage::fromPointer(a));
    EXPECT_EQ(hits.last.mObject, M3::GameMessage::fromPointer(manager.getDefByIndex(0)));
    EXPECT_EQ(hits.last.mSender, nullptr);
    bus.unsubscribe(&hits);
}

// Without a definitions resource the Board logs a load error, and the manager has no definitions
// and returns null for any name.
TEST(GameElementsManager, MissingDefinitionsGiveNoElements) {
    Board board;
    EXPECT_TRUE(board.mGame.mElementsManager->getDefs().empty());
    EXPECT_TRUE(board.mLog.contains("ERROR:Can't load PuzzleProperties::loadConfig config xml game_elements_xml"));
    EXPECT_EQ(board.mGame.mElementsManager->getElementByName("a"), nullptr);
}

} // namespace
