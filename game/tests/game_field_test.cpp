/*
 * Tests the game field. It covers cell storage in clusters of three by three, conversion between
 * world and cell coordinates, the rules for placing tokens, reading the configuration with its
 * defaults and errors, and the camera viewport and orientation. It also covers scene loading that
 * follows the visible clusters, the per-token component hooks, and elements: reserving cells,
 * deferring adds and removes during a notification pass, reuse through the manager, and the
 * spatial grid on wide boards. Most tests build a Board, which loads the configuration and ties
 * the field to a game; some build a GameField directly over in-memory Content.
 */
#include "board_test_support.h"
#include "game/core/camera.h"
#include "game/core/game_element.h"
#include "game/core/game_elements_manager.h"
#include "game/core/regular_grid.h"
#include "game/shell/game_message.h"
#include "game/shell/game_message_dispatcher.h"
#include "game/shell/game_message_listener.h"
#include "game/core/game_field_token_component.h"
#include "scene/marker.h"
#include "scene/scene_node.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

using BoardTest::Board;
using BoardTest::FieldConfig;
using KX::Vector2;
using M3::GameField;

TEST(GameField, CellsLiveInClustersOfThree) {
    Board board;
    GameField& field = board.field();
    // Four cells need two clusters of three in each direction.
    field.resize(4, 4);
    EXPECT_EQ(field.getClustersWide(), 2);
    EXPECT_EQ(field.getClustersHigh(), 2);
    M3::CellCluster* corner = field.getCluster(1, 1);
    ASSERT_NE(corner, nullptr);
    // Cells are stored row by row in each cluster: (3,3) is cluster (1,1) slot 0, and (2,1) is
    // cluster (0,0) slot 1 * 3 + 2 = 5.
    EXPECT_EQ(field.getCell(3, 3), &corner->mCells[0]);
    EXPECT_EQ(field.getCell(2, 1), &field.getCluster(0, 0)->mCells[5]);
    EXPECT_EQ(field.getCell(4, 0), nullptr);
    // Cluster (1,0) covers x 3 to 5; its slot 1 is x 4, past the 4-wide field, though getCell(4,0)
    // still gives null.
    EXPECT_EQ(field.getCluster(1, 0)->mCells[1].x, 4) << "the cluster holds a cell beyond the field";
    EXPECT_EQ(field.getCell(-1, 0), nullptr);
    EXPECT_EQ(field.getCluster(2, 0), nullptr);
    // Slot 0 of cluster (1,1) is the cluster up and to the left, and slot 4 of (0,0) is the one to
    // its right; slot 7 of the bottom-right cluster is off the field and null.
    EXPECT_EQ(corner->mNeighbours[0], field.getCluster(0, 0));
    EXPECT_EQ(corner->mNeighbours[7], nullptr);
    EXPECT_EQ(field.getCluster(0, 0)->mNeighbours[4], field.getCluster(1, 0));
    // Clusters start hidden until an update finds them visible.
    EXPECT_EQ(corner->mHidden, 1);

    // (2 * 105, 3 * 105) = (210, 315).
    EXPECT_EQ(field.cellToWorld(2, 3), Vector2<float>(210, 315));
    struct Case {
        Vector2<float> point;
        int x, y;
    };
    const Case cases[] = {
        {{-1, 10}, -1, 0}, {{-105, 0}, -2, 0}, {{104.9f, 0}, 0, 0}, {{105, 210}, 1, 2}, {{0, -0.01f}, 0, -1},
    };
    for (const Case& c : cases) {
        M3::TokenCell cell = field.worldToCell(c.point);
        EXPECT_EQ(cell.x, c.x) << c.point.x;
        EXPECT_EQ(cell.y, c.y) << c.point.y;
    }
    // ±1e30 does not overflow; the result stays far out with the right sign.
    M3::TokenCell far = field.worldToCell(Vector2<float>(1e30f, -1e30f));
    EXPECT_GT(far.x, 1000000) << "far points stay in int range";
    EXPECT_LT(far.y, -1000000);

    // A zero or negative width leaves no cells and no clusters.
    field.resize(0, 5);
    EXPECT_EQ(field.getCell(0, 0), nullptr);
    field.resize(-3, 4);
    EXPECT_EQ(field.getClusterCount(), 0);
}

TEST(GameField, PlaceTokenRefusesOccupiedHolesAndReservedCells) {
    Board board;
    GameField& field = board.field();
    field.resize(3, 3);
    field.getCell(1, 0)->mType = M3::CellHole;
    field.getCell(2, 0)->mReserved = 1;
    // The token lands at cellToWorld(0,1) = (0,105), and its target equals its position, so it
    // does not move.
    M3::GameFieldToken* token = board.place(0, 1, 2);
    ASSERT_NE(token, nullptr);
    EXPECT_EQ(token->mCell.x, 0);
    EXPECT_EQ(token->mCell.y, 1);
    EXPECT_EQ(token->mPosition, Vector2<float>(0, 105));
    EXPECT_EQ(token->mTarget, token->mPosition);

    M3::GameFieldTokenManager& tokens = board.tokens();
    M3::GameFieldToken* other = tokens.createToken(tokens.findPrototype("token_red"));
    // placeToken returns 1 on refusal and 0 on success. It refuses an occupied cell, a hole even
    // with true, a reserved cell with false, a null cell and a null token; a reserved cell with
    // true takes the token.
    EXPECT_EQ(field.placeToken(field.getCell(0, 1), other, false), 1);
    EXPECT_EQ(field.placeToken(field.getCell(1, 0), other, true), 1);
    EXPECT_EQ(field.placeToken(field.getCell(2, 0), other, false), 1);
    EXPECT_EQ(field.placeToken(nullptr, other, false), 1);
    EXPECT_EQ(field.placeToken(field.getCell(2, 2), nullptr, false), 1);
    EXPECT_EQ(field.placeToken(field.getCell(2, 0), other, true), 0);

    // A new layout returns every token to the pool.
    int freeBefore = tokens.getPool().freeCount();
    token->mState = M3::TokenDestroying;
    field.resize(2, 2);
    EXPECT_EQ(tokens.getPool().freeCount(), freeBefore + 2);
    EXPECT_EQ(tokens.mComponentCache.mAcquired, 0);
}

TEST(GameField, PropertiesComeFromTheConfiguration) {
    FieldConfig config;
    config.cellW = 80;
    config.cellH = 90;
    config.gravity = 3;
    config.centreX = 300;
    config.centreY = 200;
    config.scale = 0.5f;
    Board board(config);
    GameField& field = board.field();
    EXPECT_EQ(field.mCellSize, Vector2<float>(80, 90));
    EXPECT_EQ(field.mGravityDirection, 3);
    // Direction 3 gives (-1,0).
    EXPECT_EQ(field.getGravityVector(), Vector2<float>(-1, 0));
    EXPECT_FLOAT_EQ(field.mTokenDestroyTaskDelay, 0.3f);
    EXPECT_EQ(field.mPlayableArea.left, 1.0f) << "landscape: not transposed";
    EXPECT_EQ(field.mPlayableArea.bottom, 4.0f);
    M3::Camera& camera = *field.getCamera();
    EXPECT_EQ(camera.mCentre, Vector2<float>(300, 200));
    EXPECT_EQ(camera.mScale, Vector2<float>(0.5f, 0.5f));
    EXPECT_EQ(camera.mViewport.x1, 1024.0f);

    field.mGravityDirection = 7;
    EXPECT_EQ(field.getGravityVector(), Vector2<float>(0, 1)) << "any other value moves like down";

    // A degenerate viewport is ignored.
    field.setCameraViewport(10, 10, 10, 10);
    EXPECT_EQ(camera.mViewport.x1, 1024.0f);
    field.setCameraViewport(0, 0, 500, 400);
    EXPECT_EQ(camera.mViewport.x1, 500.0f);

    // The screen turning swaps the corners' coordinates.
    field.onEngineNotification(2);
    EXPECT_EQ(camera.mViewport.x1, 500.0f);
    field.onEngineNotification(M3::kEngineEventOrientationChanged);
    EXPECT_EQ(camera.mViewport.x1, 400.0f);
    EXPECT_EQ(camera.mViewport.y1, 500.0f);
    EXPECT_EQ(field.mPlayableArea.left, 2.0f);
    EXPECT_EQ(field.mPlayableArea.right, 4.0f);
}

TEST(GameField, PortraitScreensTransposeTheViewport) {
    // A ConfigManager with one 600 by 800 platform selected as the current one, which the Board's
    // field reads as its screen.
    KX::ConfigManager config;
    KX::ConfigManager::Platform portrait;
    portrait.width = 600;
    portrait.height = 800;
    config.mPlatforms.push_back(portrait);
    config.mCurrentPlatform = &config.mPlatforms[0];
    FieldConfig fc;
    fc.viewport[2] = 600;
    fc.viewport[3] = 800;
    Board board(fc);
    M3::Camera& camera = *board.field().getCamera();
    // A portrait viewport of 600 by 800 reaches the camera transposed as 800 by 600.
    EXPECT_EQ(camera.mViewport.x1, 800.0f);
    EXPECT_EQ(camera.mViewport.y1, 600.0f);
    EXPECT_EQ(board.field().mCameraViewport[2], 600.0f) << "kept as read";
    EXPECT_EQ(board.field().mPlayableArea.left, 2.0f);
    EXPECT_EQ(board.field().mPlayableArea.top, 1.0f);
}

TEST(GameField, BrokenConfigurationsKeepTheDefaults) {
    struct Case {
        const char* name;
        std::string xml;
        const char* line;
    };
    const Case cases[] = {
        {"no cell size", "<root><GameFieldProperties><mCameraDefaultScale v0=\"1\" v1=\"1\"/></GameFieldProperties></root>",
         "ERROR: game_field_config_xml: mCellSize must be positive (0, 0)"},
        {"zero scale", "<root><GameFieldProperties><mCellSize v0=\"50\" v1=\"50\"/></GameFieldProperties></root>",
         "ERROR: game_field_config_xml: mCameraDefaultScale must not be zero (0, 0)"},
        {"negative cell", "<root><GameFieldProperties><mCellSize v0=\"-5\" v1=\"50\"/></GameFieldProperties></root>",
         "ERROR: game_field_config_xml: mCellSize must be positive (-5, 50)"},
        {"not xml", "<root><GameField", "ERROR:Can't parse XML file game_field_config_xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KXTest::LogCapture log;
        BoardTest::Content content;
        content.add("game_field_config_xml", c.xml);
        // The constructor's stdout is captured and thrown away.
        testing::internal::CaptureStdout();
        // With no game, the field reads game_field_config_xml from the Content registered just
        // above.
        GameField field(nullptr);
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(log.contains(c.line));
        EXPECT_EQ(field.mCellSize, Vector2<float>(105, 105));
        EXPECT_EQ(field.mGravityDirection, 0);
        EXPECT_EQ(field.getCamera()->mScale, Vector2<float>(1, 1));
        EXPECT_EQ(field.getCamera()->mCentre, Vector2<float>(512, 384));
        EXPECT_EQ(field.mTokenDestroyTaskDelay, 0.0f);
    }
    // No resource at all.
    KXTest::LogCapture log;
    BoardTest::Content empty;
    GameField field(nullptr);
    EXPECT_EQ(field.mCellSize, Vector2<float>(105, 105));
}

// The screen a board is built for comes from the engine configuration; a
// board built without one is a program fault, not a 1024 by 768 screen.
TEST(GameFieldDeath, ABoardWithoutTheEngineConfigurationStops) {
    // EXPECT_EXIT runs the block in a child process, so the environment variable is set only
    // there; the child must exit with code 255 and print "Singleton not initialized".
    EXPECT_EXIT(
        {
            setenv("GLINTMOOR_FATAL", "cancel", 1);
            KXTest::LogCapture log;
            GameField field(nullptr);
        },
        ::testing::ExitedWithCode(255), "Singleton not initialized");
}

TEST(GameField, AGravityDirectionBeyondTheFourIsKeptAndFallsDown) {
    KXTest::LogCapture log;
    BoardTest::Content content;
    content.add("game_field_config_xml",
                "<root><GameFieldProperties><mCellSize v0=\"50\" v1=\"50\"/><mCameraDefaultScale v0=\"1\" v1=\"1\"/>"
                "<mGravityDirection v=\"7\"/></GameFieldProperties></root>");
    GameField field(nullptr);
    EXPECT_EQ(field.mCellSize, Vector2<float>(50, 50));
    EXPECT_EQ(field.mGravityDirection, 7);
    EXPECT_EQ(field.getGravityVector(), Vector2<float>(0, 1));
}

// A loader that makes a small scene with the markers token scenes have.
AE::ISceneNode* makeTokenScene(const std::string& name) {
    // The child "gem" stores keys at frames 0 and 24 with different scales, and the "init" marker
    // covers frame 0 only, so it can finish within a single frame.
    AE::ISceneNode* root = new AE::ISceneNode();
    root->mName = name;
    AE::ISceneNode* gem = new AE::ISceneNode();
    gem->mName = "gem";
    gem->storeKey(0);
    gem->mScaleX = 2.0f;
    gem->storeKey(24);
    root->addChild(gem, true);
    AE::Marker* init = new AE::Marker("init");
    init->addItem(gem, 0, 0, true, false);
    root->addMarker(init);
    return root;
}

// Installs a board scene loader while it lives and clears it afterwards.
class SceneLoaderScope {
public:
    explicit SceneLoaderScope(M3::SceneLoadFunction loader) { M3::setBoardSceneLoader(loader); }
    ~SceneLoaderScope() { M3::setBoardSceneLoader(nullptr); }
};

TEST(GameField, ScenesFollowTheVisibleClusters) {
    SceneLoaderScope scenes(&makeTokenScene);
    FieldConfig config;
    // The camera sees world 0..1024 by 0..768: clusters 0..3 across, 0..2 down.
    config.centreX = 512;
    config.centreY = 384;
    Board board(config);
    GameField& field = board.field();
    field.resize(30, 30);
    // Cell (1,1) lies in cluster (0,0), which is seen; cell (20,20) lies in cluster (6,6), which
    // is not.
    M3::GameFieldToken* seen = board.place(1, 1, 0);
    M3::GameFieldToken* hidden = board.place(20, 20, 1);
    M3::GameFieldTokenManager& tokens = board.tokens();
    int released = static_cast<int>(tokens.mResourceCache.mReleased.size());

    board.run(1);
    EXPECT_EQ(field.getVisibleClusterCount(), 4 * 3);
    EXPECT_EQ(field.getEnteringClusters().size(), 12u);
    EXPECT_EQ(field.getCluster(0, 0)->mHidden, 0);
    EXPECT_EQ(field.getCluster(6, 6)->mHidden, 1);
    ASSERT_NE(seen->mComponents[0]->mResource, nullptr);
    AE::ISceneNode* scene = seen->mComponents[0]->mResource->mScene;
    ASSERT_NE(scene, nullptr);
    // Played when the scene came; the renderer's frame may already have run
    // its one-frame range to the end.
    EXPECT_NE(scene->findMarker("init")->mState, AE::Marker::Stopped);
    EXPECT_EQ(hidden->mComponents[0]->mResource, nullptr);
    // The seen token's scene is taken from the released cache, which shrinks by one.
    EXPECT_EQ(static_cast<int>(tokens.mResourceCache.mReleased.size()), released - 1);

    // The camera moves away and back: the scene goes and a scene comes again.
    field.getCamera()->mCentre = Vector2<float>(2200, 2200);
    board.run(1);
    EXPECT_EQ(seen->mComponents[0]->mResource, nullptr);
    EXPECT_NE(hidden->mComponents[0]->mResource, nullptr);
    EXPECT_FALSE(field.getLeavingClusters().empty());
    field.getCamera()->mCentre = Vector2<float>(512, 384);
    board.run(1);
    EXPECT_NE(seen->mComponents[0]->mResource, nullptr);
    EXPECT_EQ(hidden->mComponents[0]->mResource, nullptr);
    // Seven prototype scenes plus one token's scene are out: the scene swaps between the two
    // tokens and the count does not grow.
    EXPECT_EQ(tokens.mResourceCache.mAcquired, 7 + 1) << "the prototypes' scenes and one token's";
    EXPECT_EQ(field.getGrid()->visibleCount() > 0, true);
}

// Counts update calls of every instance in one static. For the token in sRemove it empties that
// token's cell.
class CountingComponent : public M3::GameFieldTokenComponent {
public:
    void update(float, M3::GameFieldToken* token, M3::Match3GameBase*) override {
        ++sUpdates;
        if (token == sRemove) {
            // A hook that empties its cell: the later layers are skipped.
            sField->getCell(token->mCell.x, token->mCell.y)->mToken = nullptr;
        }
    }
    static inline int sUpdates = 0;
    static inline M3::GameFieldToken* sRemove = nullptr;
    static inline GameField* sField = nullptr;

protected:
    M3::GameFieldTokenComponent* create() const override { return new CountingComponent(); }
};

TEST(GameField, ComponentHooksRunForEveryTokenVisibleOrNot) {
    // The builder is registered for "token_blue", so the tokens placed with colour 0 below get
    // this component.
    M3::GameFieldTokenManager::registerComponentBuilder("token_blue",
                                                         new M3::TokenComponentBuilder<CountingComponent>());
    FieldConfig config;
    Board board(config);
    GameField& field = board.field();
    field.resize(30, 30);
    board.place(0, 0, 0);
    // Cell (25,25) lies outside the camera's clusters, and its hook still runs.
    board.place(25, 25, 0);
    CountingComponent::sUpdates = 0;
    board.run(1);
    EXPECT_EQ(CountingComponent::sUpdates, 2) << "the hidden cluster's token too";

    // Two layers of a token whose first hook empties the cell: one call.
    M3::GameFieldToken* stacked = board.place(3, 3, 0);
    // A second layer is staged by hand and built by acquireComponents.
    stacked->mStagedDefs[1] = board.tokens().findComponentDef("token_blue");
    stacked->mComponentCount = 2;
    board.tokens().acquireComponents(stacked);
    ASSERT_NE(stacked->mComponents[1], nullptr);
    CountingComponent::sField = &field;
    CountingComponent::sRemove = stacked;
    CountingComponent::sUpdates = 0;
    field.updateTokenComponents(0.01f);
    // Two single tokens plus only the first layer of the stacked one, since that hook emptied its
    // cell.
    EXPECT_EQ(CountingComponent::sUpdates, 3) << "two single tokens and the first layer of the emptied one";
    CountingComponent::sRemove = nullptr;
    EXPECT_EQ(field.getCell(3, 3)->mToken, nullptr);
    // Off the board now: give it back by hand.
    board.tokens().freeToken(stacked);
}

// Keeps the type of every message in order, and a copy of the last one.
class Recorder : public M3::IGameMessageListener {
public:
    void onGameMessage(M3::GameMessage& message) override { mTypes.push_back(message.mType); mLast = message; }
    std::vector<int> mTypes;
    M3::GameMessage mLast;
};

// Counts attach and detach calls so the tests can see when the field makes them.
class TestElement : public M3::IGameElement {
public:
    const char* getTypeName() const override { return "TestGameElement"; }
    M3::IGameElement* clone() const override {
        TestElement* copy = new TestElement();
        copyBaseInto(copy);
        return copy;
    }
    void attach(M3::Match3GameBase*) override { ++mAttached; }
    void detach() override { ++mDetached; }
    int mAttached = 0;
    int mDetached = 0;
};

M3::IGameElement* createTestElement() { return new TestElement(); }

// Two definitions share the name "blocker"; only the first, with index 0, score 40 and z -3, has
// shape, reserve and response zones.
const char* kElements = R"(<root><GameElements size="3">
  <GameElements_0><mName v="blocker"/><mType v="TestGameElement"/>
    <mShapeAABBs size="1"><mShapeAABBs_0 v0="0" v1="0" v2="0" v3="0"/></mShapeAABBs>
    <mReserveZones size="1"><mReserveZones_0 v0="0" v1="0" v2="1" v3="0"/></mReserveZones>
    <mResponseZones size="1"><mResponseZones_0 v0="-1" v1="0" v2="1" v3="0"/></mResponseZones>
    <mZOrder v="-3"/><mScore v="40"/></GameElements_0>
  <GameElements_1><mName v="blocker"/><mType v="TestGameElement"/><mZOrder v="0"/><mScore v="1"/></GameElements_1>
  <GameElements_2><mName v="other"/><mType v="TestGameElement"/><mZOrder v="9"/><mScore v="0"/></GameElements_2>
</GameElements></root>)";

TEST(GameField, ElementsArePlacedReserveCellsAndWaitDuringNotifications) {
    M3::GameElementsManager::registerElementType("TestGameElement", &createTestElement);
    M3::GameMessageDispatcher bus;
    Recorder recorder;
    bus.subscribe(&recorder);
    Board board(FieldConfig(), kElements);
    GameField& field = board.field();
    field.resize(6, 6);
    M3::GameElementsManager& manager = *board.mGame.mElementsManager;

    auto* element = static_cast<TestElement*>(manager.getElementByName("blocker"));
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->mScore, 40) << "the first definition of a name";
    // The 10,10 offset stays inside cell (4,2), and the reserve zone at offsets 0 and 1 reserves
    // cells 4 and 5 in row 2.
    field.addElement(element, field.cellToWorld(4, 2) + Vector2<float>(10, 10));
    EXPECT_EQ(element->mAttached, 1);
    EXPECT_EQ(field.getCell(4, 2)->mReserved, 1);
    EXPECT_EQ(field.getCell(5, 2)->mReserved, 1);
    EXPECT_EQ(field.getCell(3, 2)->mReserved, 0);
    EXPECT_EQ(field.getElements().size(), 1u);
    std::vector<M3::ElementCell> covered;
    element->getCoveredCells(covered, &field);
    // The response zone from -1 to 1 covers x 3, 4 and 5.
    ASSERT_EQ(covered.size(), 3u);
    EXPECT_EQ(covered[0].x, 3);
    EXPECT_EQ(covered[2].x, 5);
    EXPECT_EQ(board.place(4, 2), nullptr) << "a reserved cell takes no token";

    // Requests during a notification pass wait for its end, in order.
    M3::IGameElement* second = manager.getElementByName("other");
    element->mIsDestroying = 1;
    element->mZOrder = 50;
    // mIteratingElements is set by hand, as during a notification pass, so the add and remove
    // below are queued.
    field.mIteratingElements = 1;
    field.addElement(second, field.cellToWorld(0, 0));
    field.removeElement(element);
    EXPECT_EQ(field.getElements().size(), 1u);
    EXPECT_EQ(field.getElements()[0], element);
    // The flush applies the queue in order: second is added, then element is removed, detached,
    // its reservation cleared and GameElementDestroyed sent.
    field.flushPendingElements();
    ASSERT_EQ(field.getElements().size(), 1u);
    EXPECT_EQ(field.getElements()[0], second);
    EXPECT_EQ(field.getCell(5, 2)->mReserved, 0);
    EXPECT_EQ(element->mDetached, 1);
    ASSERT_EQ(recorder.mTypes, std::vector<int>{M3::GameElementDestroyed});
    EXPECT_EQ(recorder.mLast.mParam0, M3::GameMessage::fromPointer(element));
    // The message carries the element, its definition, and the definition's name and type strings.
    EXPECT_EQ(recorder.mLast.mObject, M3::GameMessage::fromPointer(manager.getDefByIndex(0)));
    EXPECT_STREQ(recorder.mLast.mObjectName, "blocker");
    EXPECT_STREQ(recorder.mLast.mObjectType, "TestGameElement");

    // Released elements come back reset for their own definition only.
    M3::IGameElement* other = manager.getElementByName("other");
    EXPECT_NE(other, element);
    // Releasing "other" does not affect "blocker", which returns the same element with
    // mIsDestroying and mZOrder reset from definition 0.
    manager.releaseElement(other);
    EXPECT_EQ(manager.getElementByName("blocker"), element);
    EXPECT_EQ(element->mIsDestroying, 0);
    EXPECT_EQ(element->mZOrder, -3);
    field.addElement(element, field.cellToWorld(1, 1));
    int acquired = manager.mCache.mAcquired;
    // Resizing removes both placed elements and releases them to the manager, so the count out
    // drops by 2 and the reservations clear.
    field.resize(6, 6);
    EXPECT_TRUE(field.getElements().empty());
    EXPECT_EQ(manager.mCache.mAcquired, acquired - 2);
    EXPECT_EQ(field.getCell(1, 1)->mReserved, 0);
    bus.unsubscribe(&recorder);
}

TEST(GameField, ElementsFarAlongAWideBoardAreSeenThere) {
    // 200 cells of 105 reach past the 16384 units of the usual element grid.
    M3::GameElementsManager::registerElementType("TestGameElement", &createTestElement);
    M3::GameMessageDispatcher bus;
    Board board(FieldConfig(), kElements);
    GameField& field = board.field();
    field.resize(200, 3);
    M3::IGameElement* element = board.mGame.mElementsManager->getElementByName("other");
    ASSERT_NE(element, nullptr);
    field.addElement(element, field.cellToWorld(190, 1));
    field.getCamera()->mCentre = field.cellToWorld(190, 1);
    field.update(0.0f);
    int seen = 0;
    // The element must be found exactly once among the grid's visible entities at x 190 * 105 =
    // 19950.
    field.getGrid()->forEachVisibleEntity([&](M3::IRegularGridEntity* entity) { seen += entity == element; });
    EXPECT_EQ(seen, 1);
}

} // namespace
