// The level's background scene: reading the scene file (with its broken and
// missing parts), placing tiles in their cells, the decorations, and which
// tiles and decorations the field camera's spatial grid hands out to draw.
#include "board_test_support.h"
#include "game/core/camera.h"
#include "game/core/regular_grid.h"
#include "game/core/scene_decoration.h"
#include "game/core/background_scene.h"
#include "game/core/decoration_prototype.h"
#include "game/core/decorations_scene.h"
#include "game/core/sprite_picture.h"
#include "game/core/tile_prototype.h"
#include "game/core/tile_scene.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using M3::BackgroundScene;
using M3::DecorationsScene;
using M3::TileScene;
using V2 = KX::Vector2<float>;

// One entry of a definition list, written as mName, mFilename and mType. The type string picks the
// kind of prototype, and an unknown type makes none.
struct SceneDef {
    const char* name;
    const char* file;
    const char* type;
};

// Field order matches the brace lists in the tests: layer, cell column, cell row, prototype index,
// alignment code.
struct Tile {
    int layer;
    int column;
    int row;
    int prototype;
    int align;
};

// Brace order: layer, x, y, prototype index, angle, then horizontal and vertical scale.
struct Decoration {
    int layer;
    float x;
    float y;
    int prototype;
    float angle;
    float sx;
    float sy;
};

// Writes the serializer's list form: a size attribute, then children numbered list_0 to list_N−1.
// For example, defList("mTilesDefList", {{"a", "", "Empty"}}) gives <mTilesDefList
// size="1"><mTilesDefList_0><mName v="a"/><mFilename v=""/><mType
// v="Empty"/></mTilesDefList_0></mTilesDefList>.
std::string defList(const char* list, const std::vector<SceneDef>& defs) {
    std::ostringstream s;
    s << "<" << list << " size=\"" << defs.size() << "\">";
    for (size_t i = 0; i < defs.size(); ++i) {
        s << "<" << list << "_" << i << "><mName v=\"" << defs[i].name << "\"/><mFilename v=\"" << defs[i].file
          << "\"/><mType v=\"" << defs[i].type << "\"/></" << list << "_" << i << ">";
    }
    s << "</" << list << ">";
    return s.str();
}

// Grid size and start position go in mTilesGrid, and each tile becomes an mNodesList_i entry.
// Values are written through ostream formatting, so 10.0f becomes "10".
std::string tileSceneXml(const std::vector<SceneDef>& defs, int columns, int rows, V2 start, const std::vector<Tile>& tiles) {
    std::ostringstream s;
    s << "<mTileScene>" << defList("mTilesDefList", defs) << "<mTilesGrid><mSize v0=\"" << columns << "\" v1=\""
      << rows << "\"/><mStartPosition v0=\"" << start.x << "\" v1=\"" << start.y << "\"/></mTilesGrid>"
      << "<mNodesList size=\"" << tiles.size() << "\">";
    for (size_t i = 0; i < tiles.size(); ++i) {
        const Tile& t = tiles[i];
        s << "<mNodesList_" << i << "><mLayerID v=\"" << t.layer << "\"/><mCell v0=\"" << t.column << "\" v1=\""
          << t.row << "\"/><mTilePrototypeIndex v=\"" << t.prototype << "\"/><mAlign v=\"" << t.align
          << "\"/></mNodesList_" << i << ">";
    }
    s << "</mNodesList></mTileScene>";
    return s.str();
}

// Same list form for decorations. Each node carries its position, angle and two-axis scale.
std::string decorationSceneXml(const std::vector<SceneDef>& defs, const std::vector<Decoration>& nodes) {
    std::ostringstream s;
    s << "<mDecorationScene>" << defList("mDecorationDefList", defs) << "<mNodesList size=\"" << nodes.size()
      << "\">";
    for (size_t i = 0; i < nodes.size(); ++i) {
        const Decoration& d = nodes[i];
        s << "<mNodesList_" << i << "><mLayerID v=\"" << d.layer << "\"/><mPosition v0=\"" << d.x << "\" v1=\""
          << d.y << "\"/><mPrototypeIndex v=\"" << d.prototype << "\"/><mAngle v=\"" << d.angle
          << "\"/><mScale v0=\"" << d.sx << "\" v1=\"" << d.sy << "\"/></mNodesList_" << i << ">";
    }
    s << "</mNodesList></mDecorationScene>";
    return s.str();
}

// The wrapping that scene loading expects around the scene's parts.
std::string sceneFile(const std::string& inner) {
    return "<root><sceneSerializer><scene>" + inner + "</scene></sceneSerializer></root>";
}

// Draws leave their world position here, in order.
std::vector<V2>& drawn() {
    static std::vector<V2> positions;
    return positions;
}

// Draws record mPosition and updates add up dt, letting tests count which nodes were drawn and how
// often update ran.
class LoggingDecoration : public M3::DecorationPrototype {
public:
    LoggingDecoration(float width, float height) {
        mWidth = width;
        mHeight = height;
    }
    // The recorded values equal each node's position, so the scene sets the shared prototype's
    // mPosition per node before drawing it.
    void draw() override { drawn().push_back(mPosition); }
    void update(float dt) override { mUpdated += dt; }
    float mUpdated = 0.0f;
};

class LoggingTile : public M3::TilePrototype {
public:
    LoggingTile(float width, float height) {
        mWidth = width;
        mHeight = height;
    }
    void draw() override { drawn().push_back(mPosition); }
};

// A 1024 x 768 view of the world around the given centre.
struct View {
    // The camera covers 1024 by 768 around the centre. At (512, 384) it sees world 0 to 1024
    // across and 0 to 768 down.
    explicit View(V2 centre) : camera(1024.0f, 768.0f) {
        camera.mCentre = centre;
        camera.updateTransform();
    }
    M3::Camera camera;
};

class BackgroundSceneFile : public ::testing::Test {
protected:
    // Supplies the field whose size and cell size the scene falls back to, and the content store
    // that load() writes into.
    BoardTest::Board board;
    KXTest::LogCapture logs;

    void SetUp() override { drawn().clear(); }

    // Stores the XML under "bg_xml" and loads it by that name. The broken-file loop calls it
    // repeatedly with new content under the same name.
    bool load(BackgroundScene& scene, const std::string& xml) {
        content().add("bg_xml", xml);
        return scene.load("bg_xml");
    }
    BoardTest::Content& content() { return board.mContent; }
    static const TileScene::TilesGrid& tileGrid(const BackgroundScene& scene) { return scene.mTileScene->mTilesGrid; }
};

TEST_F(BackgroundSceneFile, ReadsTilesDecorationsAndColour) {
    board.field().resize(6, 5);
    BackgroundScene scene(&board.field());
    // Before any load the colour is (30, 167, 177) with alpha byte 0.
    EXPECT_EQ(scene.mBackgroundColor, KX::Color::fromBytes(30, 167, 177, 0)) << "before any file";
    const std::string xml = sceneFile(
        tileSceneXml({{"a", "", "Empty"}, {"b", "", "Bogus"}, {"c", "", "Empty"}}, 4, 3, V2(10.0f, 20.0f),
                     {{0, 1, 2, 1, 0}, {2, 3, 0, 0, 4}, {12, 0, 0, 0, 0}, {1, 0, 0, 7, 0}, {1, 9, 9, 0, 0}}) +
        decorationSceneXml({{"x", "scene_x", "Scene"}, {"y", "", "Odd"}, {"z", "table", "Sprite"}},
                           {{4, 50.0f, 60.0f, 1, 30.0f, 1.0f, 1.0f}, {4, 70.0f, 80.0f, 2, 0.0f, 1.0f, 1.0f}}) +
        "<mBackgroundColor v0=\"1\" v1=\"0\" v2=\"0\" v3=\"1\"/>");
    ASSERT_TRUE(load(scene, xml));
    EXPECT_EQ(scene.mBackgroundColor.argb, 0xFFFF0000u) << "opaque red";

    TileScene& tiles = *scene.mTileScene;
    ASSERT_EQ(tiles.mPrototypes.size(), 2u) << "the bogus definition makes none";
    EXPECT_STREQ(tiles.mPrototypes[0]->getKindName(), "EMPTY_TILE_PROTOTYPE");
    EXPECT_EQ(tiles.mTilesGrid.mSize, KX::Vector2<int32_t>(4, 3)) << "the file's grid, not the board's";
    // The grid's size comes from the file, but its cell size comes from the board's field.
    EXPECT_EQ(tiles.mTilesGrid.mCellSize, board.field().mCellSize);
    ASSERT_EQ(tiles.mTiles.size(), 5u) << "every tile stays listed";
    EXPECT_EQ(tiles.mTiles[0]->mPrototype, tiles.mPrototypes[1]) << "index 1 is the third definition";
    EXPECT_EQ(tiles.mTilesGrid.cellAt(1, 2)->mLayers[0], tiles.mTiles[0]);
    EXPECT_EQ(tiles.mTilesGrid.cellAt(3, 0)->mLayers[2], tiles.mTiles[1]) << "an empty tile holds its slot";
    EXPECT_EQ(tiles.mTiles[3]->mPrototype, nullptr) << "an index past the prototypes";
    EXPECT_EQ(tiles.mTiles[3]->mPosition, V2());
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            for (int layer = 0; layer < TileScene::kLayerCount; ++layer) {
                const M3::TileNode* in = tiles.mTilesGrid.cellAt(x, y)->mLayers[layer];
                EXPECT_TRUE(in == nullptr || in == tiles.mTiles[0] || in == tiles.mTiles[1])
                    << "layer 12, a missing prototype and a cell off the grid stay out of the cells";
            }
        }
    }

    DecorationsScene& decorations = *scene.mDecorationScene;
    ASSERT_EQ(decorations.mPrototypes.size(), 2u);
    EXPECT_STREQ(decorations.mPrototypes[0]->getKindName(), "SCENE_DECORATION");
    EXPECT_STREQ(decorations.mPrototypes[1]->getKindName(), "SPRITE_DECORATION");
    ASSERT_EQ(decorations.mNodes.size(), 2u);
    EXPECT_EQ(decorations.mNodes[0]->mPrototype, decorations.mPrototypes[1]) << "index 1 is the sprite";
    EXPECT_EQ(decorations.mNodes[1]->mPrototype, nullptr);
    // A node with no prototype reports (1, 1) as its size here.
    EXPECT_EQ(decorations.mNodes[1]->getSize(), V2(1.0f, 1.0f));
    EXPECT_FLOAT_EQ(decorations.mNodes[0]->mAngle, 30.0f);
    EXPECT_EQ(static_cast<M3::SceneDecoration*>(decorations.mPrototypes[0])->mScene, nullptr)
        << "a scene that cannot be loaded leaves its prototype without one";

    // Loading again replaces everything rather than adding to it.
    ASSERT_TRUE(load(scene, xml));
    EXPECT_EQ(tiles.mPrototypes.size(), 2u);
    EXPECT_EQ(decorations.mNodes.size(), 2u);
}

TEST_F(BackgroundSceneFile, MissingPartsKeepTheirDefaults) {
    board.field().resize(3, 3);
    BackgroundScene scene(&board.field());
    // The missing-node message is printed to stdout, not to the log, so stdout is captured around
    // the load.
    testing::internal::CaptureStdout();
    const bool loaded = load(scene, sceneFile(tileSceneXml({{"a", "", "Empty"}}, 2, 2, V2(), {{0, 1, 1, 0, 0}}) +
                                              "<mBackgroundColor v0=\"0\" v1=\"0\" v2=\"1\" v3=\"1\"/>"));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(loaded) << "a missing part is no failure";
    EXPECT_NE(out.find("[SAVEGAME ERROR] Failed to open node mDecorationScene \n"), std::string::npos) << out;
    EXPECT_EQ(scene.mTileScene->mTiles.size(), 1u);
    EXPECT_TRUE(scene.mDecorationScene->mNodes.empty());
    // Components 0, 0, 1, 1 give opaque blue.
    EXPECT_EQ(scene.mBackgroundColor.argb, 0xFF0000FFu);
}

TEST_F(BackgroundSceneFile, BrokenOrMissingFilesLeaveAnEmptyScene) {
    board.field().resize(4, 4);
    BackgroundScene scene(&board.field());
    const std::string good = sceneFile(tileSceneXml({{"a", "", "Empty"}}, 2, 2, V2(), {{0, 1, 1, 0, 0}}) +
                                       "<mBackgroundColor v0=\"1\" v1=\"1\" v2=\"1\" v3=\"1\"/>");
    // A good load comes first, so the checks below show that a failed load clears what was there.
    ASSERT_TRUE(load(scene, good));
    // Both the truncated XML and the stray bytes fail. Each leaves no tiles, no prototypes and no
    // decorations, and resets the grid to the board's 4 by 4.
    for (const std::string& broken : {std::string("<root><sceneSerializer><scene>"), std::string("\x01\x02garbage")}) {
        EXPECT_FALSE(load(scene, broken));
        EXPECT_TRUE(scene.mTileScene->mTiles.empty());
        EXPECT_TRUE(scene.mTileScene->mPrototypes.empty());
        EXPECT_TRUE(scene.mDecorationScene->mNodes.empty());
        EXPECT_EQ(tileGrid(scene).mSize, KX::Vector2<int32_t>(4, 4)) << "back to the board's grid";
    }
    EXPECT_FALSE(scene.load("no_such_background_xml"));
    EXPECT_TRUE(logs.contains("ERROR:Can't load PuzzleProperties::loadConfig config xml no_such_background_xml"));
    // An empty name and a null name both fail.
    EXPECT_FALSE(scene.load(""));
    EXPECT_FALSE(scene.load(nullptr));
}

TEST_F(BackgroundSceneFile, AnOversizedOrNegativeGridHasNoCells) {
    board.field().resize(3, 3);
    BackgroundScene scene(&board.field());
    // A huge grid and a negative grid are both refused with a log line. The grid keeps no cells,
    // yet the tile is still listed and the load succeeds.
    for (const KX::Vector2<int32_t> size : {KX::Vector2<int32_t>(100000, 100000), KX::Vector2<int32_t>(-2, 5)}) {
        logs.clear();
        ASSERT_TRUE(load(scene, sceneFile(tileSceneXml({{"a", "", "Empty"}}, size.x, size.y, V2(),
                                                       {{0, 1, 1, 0, 0}}))));
        EXPECT_TRUE(tileGrid(scene).mCells.empty());
        EXPECT_EQ(scene.mTileScene->mTiles.size(), 1u);
        EXPECT_TRUE(logs.contains("TILE SCENE: Bad grid size " + std::to_string(size.x) + " x " +
                                  std::to_string(size.y) + ", the scene has no cells"));
    }
}

// Codes 0 to 8 place the picture at top-left, top-right, centre, bottom-left, bottom-right,
// top-middle, middle-left, middle-right and bottom-middle. Code 2 gives (260 + (80 − 40) / 2, 130
// + (80 − 20) / 2) = (280, 160). Codes outside 0 to 8 give (0, 0).
TEST(TileAlignment, EveryAlignmentInsideItsCell) {
    // A cell of 80 by 80 whose corner is at (260, 130), a 40 by 20 picture.
    const V2 origin(100.0f + 80.0f * 2.0f, 50.0f + 80.0f * 1.0f);
    const V2 cell(80.0f, 80.0f);
    const V2 size(40.0f, 20.0f);
    const struct {
        int align;
        V2 want;
    } cases[] = {{0, {260, 130}}, {1, {300, 130}}, {2, {280, 160}}, {3, {260, 190}}, {4, {300, 190}},
                 {5, {280, 130}}, {6, {260, 160}}, {7, {300, 160}}, {8, {280, 190}}, {9, {0, 0}},
                 {-1, {0, 0}}};
    for (const auto& c : cases) {
        EXPECT_EQ(TileScene::alignInCell(c.align, origin, cell, size), c.want) << "align " << c.align;
    }
}

// Tiles in place() are positioned on a 105-unit pitch from the grid start, whatever the grid's
// cell size.
class TileVisibility : public BackgroundSceneFile {
protected:
    // Tiles of 105 by 105 cells on logging prototypes of the given size.
    void place(TileScene& tiles, V2 size) {
        // The scene keeps the new prototype, and the old ones are deleted here so none is left
        // unowned. Every tile then points at the new prototype.
        LoggingTile* prototype = new LoggingTile(size.x, size.y);
        for (M3::TilePrototype* old : tiles.mPrototypes) {
            delete old;
        }
        tiles.mPrototypes.assign(1, prototype);
        for (M3::TileNode* tile : tiles.mTiles) {
            tile->mPrototype = prototype;
            tile->mPosition = V2(tiles.mTilesGrid.mStartPosition.x + 105.0f * float(tile->mCell.x),
                                 tiles.mTilesGrid.mStartPosition.y + 105.0f * float(tile->mCell.y));
        }
    }
};

TEST_F(TileVisibility, TheCameraSeesOnlyNearbyTilesAndEachOnce) {
    board.field().resize(4, 4);
    BackgroundScene scene(&board.field());
    std::vector<Tile> list;
    // 900 tiles fill a 30 by 30 grid on layer 0. Two more share slot (2, 2) on layer 1.
    for (int row = 0; row < 30; ++row) {
        for (int column = 0; column < 30; ++column) {
            list.push_back({0, column, row, 0, 0});
        }
    }
    list.push_back({1, 2, 2, 0, 0});
    list.push_back({1, 2, 2, 0, 0});
    ASSERT_TRUE(load(scene, sceneFile(tileSceneXml({{"a", "", "Empty"}}, 30, 30, V2(), list))));
    TileScene& tiles = *scene.mTileScene;
    // Tiles twice as wide as a cell reach into their right neighbour.
    place(tiles, V2(210.0f, 105.0f));
    // With tiles 210 wide on 105-unit grid cells, a tile overlaps two grid cells but must still be
    // handed out once.
    tiles.buildSpatialGrid(V2(105.0f, 105.0f));
    View view(V2(512.0f, 384.0f));
    tiles.setCamera(&view.camera);
    tiles.update(0.0f);

    tiles.drawLayer(0);
    std::vector<V2> seen = drawn();
    EXPECT_GT(seen.size(), 60u);
    // The 1024 by 768 view spans about 10 by 8 tile cells, so the count falls between 60 and 160.
    EXPECT_LT(seen.size(), 160u) << "only what the camera sees, not all 900";
    for (size_t i = 0; i < seen.size(); ++i) {
        for (size_t j = i + 1; j < seen.size(); ++j) {
            EXPECT_NE(seen[i], seen[j]) << "a tile drawn twice";
        }
    }
    for (const V2& p : seen) {
        EXPECT_TRUE(p.x < 1024.0f + 105.0f && p.y < 768.0f + 105.0f) << p.x << "," << p.y;
    }
    drawn().clear();
    tiles.drawLayer(1);
    EXPECT_EQ(drawn().size(), 2u) << "through the grid both tiles of one slot show";

    // Without a camera each cell shows its last tile of the layer.
    tiles.setCamera(nullptr);
    drawn().clear();
    tiles.drawLayer(1);
    EXPECT_EQ(drawn().size(), 1u);
    drawn().clear();
    tiles.drawLayer(0);
    EXPECT_EQ(drawn().size(), 900u);
}

TEST_F(TileVisibility, TilesAllAtTheOriginStillShow) {
    board.field().resize(2, 2);
    BackgroundScene scene(&board.field());
    ASSERT_TRUE(load(scene, sceneFile(tileSceneXml({{"a", "", "Empty"}}, 2, 2, V2(), {{0, 0, 0, 0, 0}}))));
    TileScene& tiles = *scene.mTileScene;
    place(tiles, V2(50.0f, 50.0f));
    tiles.buildSpatialGrid(V2(105.0f, 105.0f));
    // Every tile at (0, 0) gives the grid zero extent, so it is not initialised. Drawing then
    // falls back rather than dropping the tile.
    EXPECT_FALSE(tiles.mSpatialGrid->isInitialised()) << "a grid over one point has no extent";
    View view(V2(512.0f, 384.0f));
    tiles.setCamera(&view.camera);
    tiles.update(0.0f);
    tiles.drawLayer(0);
    EXPECT_EQ(drawn().size(), 1u) << "the only tile of the level is not lost";
}

class DecorationVisibility : public ::testing::Test {
protected:
    void SetUp() override { drawn().clear(); }
    DecorationsScene scene;
};

TEST_F(DecorationVisibility, MirroredSizeAndTheSpriteDrawPlacement) {
    LoggingDecoration* prototype = new LoggingDecoration(100.0f, 50.0f);
    // The arguments after the prototype are: a float left at 0, the layer, the position (500, 300)
    // and the scale (−2, 1). Size uses the absolute scale: 100 × 2 = 200 wide.
    M3::DecorationNode* node = scene.addNode(prototype, 0.0f, 4, 500.0f, 300.0f, -2.0f, 1.0f);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getSize(), V2(200.0f, 50.0f));
    // The numbers fit pivot = half size × scale = (−100, 25) and position = node + half size −
    // pivot: 500 + 50 − (−100) = 650, and 300 + 25 − 25 = 300.
    EXPECT_EQ(M3::pictureSpritePosition(V2(100.0f, 50.0f), node->mPosition, node->mScale), V2(650.0f, 300.0f));
    EXPECT_EQ(M3::pictureSpritePivot(V2(100.0f, 50.0f), node->mScale), V2(-100.0f, 25.0f));
    ASSERT_EQ(scene.mDecorationDefList.size(), 1u) << "a new prototype is described";
    EXPECT_EQ(scene.mDecorationDefList[0].mType, "");
    // A null prototype adds nothing. Adding a known prototype again reuses index 0 and adds no
    // second prototype.
    EXPECT_EQ(scene.addNode(nullptr, 0.0f, 1, 0.0f, 0.0f, 1.0f, 1.0f), nullptr);
    EXPECT_EQ(scene.addNode(prototype, 0.0f, 1, 0.0f, 0.0f, 1.0f, 1.0f)->mPrototypeIndex, 0) << "known prototype";
    EXPECT_EQ(scene.mPrototypes.size(), 1u);
}

TEST_F(DecorationVisibility, WithoutACameraALayerDrawsInListOrder) {
    LoggingDecoration* prototype = new LoggingDecoration(10.0f, 10.0f);
    scene.addNode(prototype, 0.0f, 4, 300.0f, 0.0f, 1.0f, 1.0f);
    scene.addNode(prototype, 0.0f, 3, 200.0f, 0.0f, 1.0f, 1.0f);
    scene.addNode(prototype, 0.0f, 4, 100.0f, 0.0f, 1.0f, 1.0f);
    scene.addNode(prototype, 0.0f, 4, 200.0f, 50.0f, 1.0f, 1.0f);
    // With no grid or camera, layer 4 draws its three nodes in the order they were added. The
    // layer 3 node is skipped.
    scene.drawLayer(4);
    EXPECT_EQ(drawn(), (std::vector<V2>{{300, 0}, {100, 0}, {200, 50}}));
    scene.update(0.5f);
    // Four nodes share the prototype, so update(0.5) reaches it four times: 4 × 0.5 = 2.
    EXPECT_FLOAT_EQ(prototype->mUpdated, 2.0f) << "a shared prototype runs once per decoration";
}

// Decorations all at the origin leave the grid without extent, so none is
// built: they are drawn from the list rather than not at all.
TEST_F(DecorationVisibility, DecorationsAllAtTheOriginStillShow) {
    LoggingDecoration* prototype = new LoggingDecoration(300.0f, 100.0f);
    scene.addNode(prototype, 0.0f, 2, 0.0f, 0.0f, 1.0f, 1.0f);
    scene.addNode(prototype, 0.0f, 2, 0.0f, 0.0f, 1.0f, 1.0f);
    scene.buildSpatialGrid(V2(105.0f, 105.0f));
    View view(V2(512.0f, 384.0f));
    scene.setCamera(&view.camera);
    scene.update(0.0f);
    scene.drawLayer(2);
    EXPECT_EQ(drawn(), (std::vector<V2>{{0, 0}, {0, 0}}));
}

TEST_F(DecorationVisibility, TheGridShowsWhatTheCameraSeesOnlyAfterItIsBuilt) {
    LoggingDecoration* prototype = new LoggingDecoration(300.0f, 100.0f);
    // Starts left of the screen and reaches into it.
    scene.addNode(prototype, 0.0f, 2, -250.0f, 100.0f, 1.0f, 1.0f);
    scene.addNode(prototype, 0.0f, 2, 400.0f, 300.0f, 1.0f, 1.0f);
    scene.addNode(prototype, 0.0f, 2, 5000.0f, 300.0f, 1.0f, 1.0f);
    scene.addNode(prototype, 0.0f, 5, 400.0f, 300.0f, 1.0f, 1.0f);
    scene.buildSpatialGrid(V2(105.0f, 105.0f));
    View view(V2(512.0f, 384.0f));
    scene.setCamera(&view.camera);
    scene.update(0.0f);
    scene.drawLayer(2);
    // The node at 5000 lies outside the view, and the layer 5 node is on another layer.
    EXPECT_EQ(drawn(), (std::vector<V2>{{-250, 100}, {400, 300}})) << "once each; the far one is culled";

    // A node added after the grid was built is not drawn until buildSpatialGrid runs again.
    scene.addNode(prototype, 0.0f, 2, 600.0f, 400.0f, 1.0f, 1.0f);
    scene.update(0.0f);
    drawn().clear();
    scene.drawLayer(2);
    EXPECT_EQ(drawn().size(), 2u) << "not in the grid yet";
    scene.buildSpatialGrid(V2(105.0f, 105.0f));
    scene.update(0.0f);
    drawn().clear();
    scene.drawLayer(2);
    EXPECT_EQ(drawn().size(), 3u);
}

} // namespace
