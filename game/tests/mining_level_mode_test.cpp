// The mining level and its ground border: which side and corner pieces a set
// of ground cells gets, and when the border follows the ground and gold.
#include "level_test_support.h"

#include "game/core/game_element.h"
#include "game/core/game_field.h"
#include "game/core/level_mode.h"
#include "game/level/borders_creator.h"
#include "game/level/ground_borders_creator.h"
#include "game/level/mining_level_mode.h"
#include "game/shell/game_message.h"
#include "sprite.h"
#include "sprite_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

namespace {

// One placed piece, given as its kind index and position. Ordering by kind, then x, then y lets
// sorted lists compare equal whatever order the builder placed them in.
struct Piece {
    int kind;
    float x;
    float y;
    bool operator<(const Piece& o) const { return std::tie(kind, x, y) < std::tie(o.kind, o.x, o.y); }
    bool operator==(const Piece& o) const { return kind == o.kind && x == o.x && y == o.y; }
};

// Lets gtest print pieces in failure messages.
void PrintTo(const Piece& p, std::ostream* os) { *os << "{" << p.kind << ", " << p.x << ", " << p.y << "}"; }

// Piece kind k is 10 + k wide and 20 + k high.
KX::Vector2<float> pieceSize(int kind) {
    // Kinds 0 to 11 have a size; any other kind gets a zero vector. For example, kind 3 is 13 by
    // 23.
    return kind >= 0 && kind < 12 ? KX::Vector2<float>(10.0f + kind, 20.0f + kind) : KX::Vector2<float>();
}

// The border rules over 100-unit cells on an 8 by 8 board, writing down what
// they place.
class RecordingBorders final : public M3::BordersCreator {
public:
    // Clearing the open flag on a side at the board's edge (column or row 0 or 7) stops a side
    // piece being placed there. It also makes that side count as closed for the corners beside it.
    void adjustBorderFlags(BorderRecord& record) override {
        if (record.x == 0) {
            record.open[Left] = 0;
        }
        if (record.y == 0) {
            record.open[Above] = 0;
        }
        if (record.x == 7) {
            record.open[Right] = 0;
        }
        if (record.y == 7) {
            record.open[Below] = 0;
        }
    }
    KX::Vector2<float> getPieceSize(int kind) const override { return pieceSize(kind); }
    KX::Vector2<float> getCellSize() const override { return KX::Vector2<float>(100.0f, 100.0f); }
    // A cell's position is its top-left point, so cell (3, 3) is at (300, 300).
    KX::Vector2<float> getCellPosition(const BorderRecord& record) const override {
        return KX::Vector2<float>(record.x * 100.0f, record.y * 100.0f);
    }
    void placePiece(const KX::Vector2<float>& position, int kind) override {
        mPieces.push_back(Piece{kind, position.x, position.y});
    }

    // The cells are fed in, earlier pieces are cleared, the border is built, and the result is
    // sorted. Reusing one builder across calls is therefore safe.
    std::vector<Piece> border(const std::vector<Cell>& cells) {
        mInputCells = cells;
        mPieces.clear();
        build();
        std::sort(mPieces.begin(), mPieces.end());
        return mPieces;
    }

    std::vector<Piece> mPieces;
};

std::vector<Piece> sorted(std::vector<Piece> pieces) {
    std::sort(pieces.begin(), pieces.end());
    return pieces;
}

TEST(GroundBorders, ASingleCellGetsFourSidesAndFourOuterCorners) {
    RecordingBorders borders;
    EXPECT_EQ(borders.border({{3, 3}}), sorted({
                                            {0, 400, 300},
                                            {1, 289, 300},
                                            {2, 300, 400},
                                            {3, 300, 277},
                                            {4, 286, 276},
                                            {6, 400, 274},
                                            {8, 400, 400},
                                            {10, 280, 400},
                                        }));
    // Each input cell gets one record. A lone cell has all eight neighbour flags open.
    ASSERT_EQ(borders.mRecords.size(), 1u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(borders.mRecords[0].open[i], 1) << i;
    }
}

TEST(GroundBorders, TheBoardsOuterEdgeGetsNoSidePiece) {
    RecordingBorders borders;
    // Left column: no left side, and the left corners find one side closed.
    EXPECT_EQ(borders.border({{0, 3}}), sorted({
                                            {0, 100, 300},
                                            {2, 0, 400},
                                            {3, 0, 277},
                                            {6, 100, 274},
                                            {8, 100, 400},
                                        }));
    // Bottom-right corner of the board: both edge sides count as closed, so
    // the corner outside gets the inner corner piece.
    EXPECT_EQ(borders.border({{7, 7}}), sorted({
                                            {1, 689, 700},
                                            {3, 700, 677},
                                            {4, 686, 676},
                                            {11, 800, 800},
                                        }));
}

TEST(GroundBorders, InnerCornersAndCellsTouchingAtACorner) {
    RecordingBorders borders;
    // An L: the notch between its arms gets the inner corner piece.
    const std::vector<Piece> notch = borders.border({{1, 1}, {2, 1}, {1, 2}});
    // The notch at (200, 200) lies between cells (2, 1) and (1, 2). The three cells have 12 sides;
    // the two shared edges remove four, leaving eight side pieces.
    EXPECT_EQ(std::count(notch.begin(), notch.end(), Piece{11, 200, 200}), 1);
    EXPECT_EQ(std::count_if(notch.begin(), notch.end(), [](const Piece& p) { return p.kind < 4; }), 8);
    // The mirrored L: the upper-right inner corner.
    const std::vector<Piece> mirrored = borders.border({{1, 1}, {1, 2}, {2, 2}});
    // Kind 7 is 27 high, so it sits at 200 − 27 = 173, above the corner point.
    EXPECT_EQ(std::count(mirrored.begin(), mirrored.end(), Piece{7, 200, 173}), 1);
    // Two cells meeting at one corner.
    EXPECT_EQ(borders.border({{1, 1}, {2, 2}}), sorted({
                                                    {0, 200, 100},
                                                    {1, 89, 100},
                                                    {2, 100, 200},
                                                    {3, 100, 77},
                                                    {4, 86, 76},
                                                    {6, 200, 74},
                                                    {10, 80, 200},
                                                    {0, 300, 200},
                                                    {1, 189, 200},
                                                    {2, 200, 300},
                                                    {3, 200, 177},
                                                    {9, 181, 200},
                                                    {7, 200, 173},
                                                    {6, 300, 174},
                                                    {8, 300, 300},
                                                    {10, 180, 300},
                                                }));
    // Inside a solid block nothing is placed for the middle cell.
    std::vector<M3::BordersCreator::Cell> block;
    for (int y = 2; y <= 4; ++y) {
        for (int x = 2; x <= 4; ++x) {
            block.push_back({x, y});
        }
    }
    // A 3 by 3 block gets 12 outer sides and 4 outer corners; the middle cell gets nothing.
    EXPECT_EQ(borders.border(block).size(), 12u + 4u);
}

// --- the mining level -------------------------------------------------------

std::string box(const char* name, int x0, int y0, int x1, int y1) {
    // Builds a self-closing tag named name_0, with the four values as v0 to v3.
    return std::string("<") + name + "_0 v0=\"" + std::to_string(x0) + "\" v1=\"" + std::to_string(y0) + "\" v2=\"" +
           std::to_string(x1) + "\" v3=\"" + std::to_string(y1) + "\"/>";
}

std::string elementDef(const std::string& name, const std::string& type) {
    // An element definition with zero-size shape and response boxes, no reserve zones and a score
    // of 5.
    return "<mName v=\"" + name + "\"/><mType v=\"" + type + "\"/><mSceneFileName v=\"\"/><mShapeAABBs size=\"1\">" +
           box("mShapeAABBs", 0, 0, 0, 0) + "</mShapeAABBs><mReserveZones size=\"0\"/><mResponseZones size=\"1\">" +
           box("mResponseZones", 0, 0, 0, 0) +
           "</mResponseZones><mPosition v0=\"0\" v1=\"0\"/><mZOrder v=\"1\"/><mScore v=\"5\"/>";
}

std::string elementsXml() {
    // "ground" is a wall element and the gold is a single-tile element. The tests find placed
    // elements by these type names.
    return "<root><GameElements size=\"2\"><GameElements_0>" + elementDef("ground", "WallGameElement") +
           "</GameElements_0><GameElements_1>" + elementDef("GoldGameElement", "SingleTileGameElement") +
           "</GameElements_1></GameElements></root>";
}

struct Placed {
    const char* name;
    int x;
    int y;
};

std::string miningLevelXml(const std::vector<Placed>& elements, const std::string& type = "MiningLevelMode",
                           const std::string& goal = LevelTest::goalXml("LevelGoalScoreNPoints", "mTargetPoints",
                                                                        1000000)) {
    std::string placed = "<mGameElements size=\"" + std::to_string(elements.size()) + "\">";
    for (size_t i = 0; i < elements.size(); ++i) {
        const std::string tag = "mGameElements_" + std::to_string(i);
        // Positions are cell coordinates times 105, the mining field's cell size. So cell (3, 3)
        // lands at (315, 315).
        placed += "<" + tag + "><mName v=\"" + elements[i].name + "\"/><mPosition v0=\"" +
                  std::to_string(elements[i].x * 105) + "\" v1=\"" + std::to_string(elements[i].y * 105) +
                  "\"/><mUnique v=\"false\"/></" + tag + ">";
    }
    placed += "</mGameElements>";
    std::string xml = LevelTest::levelXml(type, 8, 8, goal);
    // The placed elements go just before the goals tag. The text from levelXml must contain that
    // tag, or insert throws std::out_of_range for the npos position.
    xml.insert(xml.find("<mLevelGoals"), placed);
    return xml;
}

std::string spritesLua() {
    std::string lua;
    for (int k = 0; k < 12; ++k) {
        // Sprite kind k is 10 + k by 20 + k, the same sizes as pieceSize. Expected world positions
        // follow the same arithmetic as the 100-unit tests.
        lua += "s_ground_border_" + std::to_string(k) + "_ground_border_psd = { Size = { " + std::to_string(10 + k) +
               ", " + std::to_string(20 + k) + " } }\n";
    }
    return lua;
}

class MiningLevel {
public:
    explicit MiningLevel(bool withSprites = true)
        : mLevel(BoardTest::FieldConfig(), [&](BoardTest::Content& content) {
              content.add("game_elements_xml", elementsXml());
              if (withSprites) {
                  content.addFile("mine_level_mode_sprites", "mine_sprites.lua", spritesLua());
              }
              LevelTest::addBonusSprites(content);
          }) {}

    int load(const std::vector<Placed>& elements) { return mLevel.load("mine_xml", miningLevelXml(elements)); }
    M3::MiningLevelMode& mode() { return *mLevel.mGame->mMiningMode; }
    M3::GameField& field() { return *mLevel.mGame->mField; }

    // The placed pieces as kinds and world positions.
    std::vector<Piece> pieces() {
        // A piece's kind is recovered as the index of its sprite in the builder's piece array.
        std::vector<Piece> out;
        M3::GroundBordersCreator* borders = mode().mBorders;
        for (const auto& piece : borders->mPlaced) {
            const auto found = std::find(std::begin(borders->mPieces), std::end(borders->mPieces), piece.sprite);
            out.push_back(Piece{static_cast<int>(found - std::begin(borders->mPieces)), piece.x, piece.y});
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    M3::IGameElement* elementAt(int x, int y, const char* type) {
        // Returns the first element whose cell and type name both match. Elements with no type
        // name are skipped.
        for (M3::IGameElement* element : field().getElements()) {
            const M3::TokenCell cell = field().worldToCell(element->mPosition);
            if (cell.x == x && cell.y == y && element->getTypeName() &&
                std::strcmp(element->getTypeName(), type) == 0) {
                return element;
            }
        }
        return nullptr;
    }

    // Declared before the level, so it is built first and destroyed last.
    KX::SpriteManager<KX::Sprite> mSprites;
    LevelTest::Level mLevel;
};

TEST(MiningMode, StartSurroundsTheGroundCellsWithPiecesOfTheSpriteSizes) {
    MiningLevel mine;
    ASSERT_EQ(mine.load({{"ground", 3, 3}, {"GoldGameElement", 5, 5}}), 0);
    EXPECT_EQ(&mine.mLevel.mode(), &mine.mode());
    ASSERT_NE(mine.mode().mBorders, nullptr);
    for (KX::Sprite* sprite : mine.mode().mBorders->mPieces) {
        EXPECT_NE(sprite, nullptr);
    }
    // Only the wall's cell counts as ground; 105-unit cells.
    EXPECT_EQ(mine.pieces(), sorted({
                                 {0, 420, 315},
                                 {1, 304, 315},
                                 {2, 315, 420},
                                 {3, 315, 292},
                                 {4, 301, 291},
                                 {6, 420, 289},
                                 {8, 420, 420},
                                 {10, 295, 420},
                             }));
    EXPECT_EQ(mine.mode().mUnlimited, 0);
}

TEST(MiningMode, AWallThatGoesUpdatesTheBorderOnTheNextFrame) {
    MiningLevel mine;
    ASSERT_EQ(mine.load({{"ground", 3, 3}, {"ground", 4, 3}}), 0);
    const size_t both = mine.pieces().size();
    M3::IGameElement* wall = mine.elementAt(4, 3, "WallGameElement");
    ASSERT_NE(wall, nullptr);
    // While it is being destroyed the border stays as it is.
    mine.field().destroyElement(wall, 0.5f);
    mine.mLevel.run(0.2f);
    EXPECT_EQ(mine.pieces().size(), both);
    EXPECT_EQ(mine.mode().mDirty, 0);
    // Once it is gone the next frame rebuilds around the one cell left.
    mine.mLevel.run(0.4f);
    EXPECT_EQ(mine.elementAt(4, 3, "WallGameElement"), nullptr);
    EXPECT_EQ(mine.pieces().size(), 8u);
    EXPECT_EQ(mine.mode().mDirty, 0);
}

TEST(MiningMode, GoldUpdatesTheBorderAsSoonAsItsDestructionStarts) {
    MiningLevel mine;
    ASSERT_EQ(mine.load({{"ground", 3, 3}, {"ground", 4, 3}, {"GoldGameElement", 6, 6}}), 0);
    // A wall on its way out does not change the border by itself ...
    mine.field().destroyElement(mine.elementAt(4, 3, "WallGameElement"), 5.0f);
    mine.mLevel.run(0.1f);
    EXPECT_GT(mine.pieces().size(), 8u);
    // ... but the gold's start rebuilds it, without the wall that is going.
    M3::IGameElement* gold = mine.elementAt(6, 6, "SingleTileGameElement");
    ASSERT_NE(gold, nullptr);
    mine.field().destroyElement(gold, 5.0f);
    // Starting the gold's destruction marks the border dirty at once, before any frame runs.
    EXPECT_EQ(mine.mode().mDirty, 1);
    mine.mLevel.run(1.0f / 60.0f);
    EXPECT_EQ(mine.mode().mDirty, 0);
    // One frame rebuilds from the lone remaining wall, while the gold is still present
    // mid-destruction.
    EXPECT_EQ(mine.pieces().size(), 8u);
    EXPECT_NE(mine.elementAt(6, 6, "SingleTileGameElement"), nullptr);
}

TEST(MiningMode, RestartingReplacesTheBuilderAndPiecesDoNotAccumulate) {
    MiningLevel mine;
    const std::vector<Placed> ground = {{"ground", 1, 1}, {"ground", 2, 1}, {"ground", 1, 2}};
    ASSERT_EQ(mine.load(ground), 0);
    const std::vector<Piece> first = mine.pieces();
    // Records the manager's sprite count after the first load, as the baseline for the reloads.
    const size_t sprites = mine.mSprites.getSpriteCount();
    // Each reload builds a new border builder, and a frame runs after each.
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(mine.load(ground), 0);
        mine.mLevel.run(0.1f);
    }
    EXPECT_EQ(mine.pieces(), first);
    // The old builder's sprites went back to the manager.
    EXPECT_EQ(mine.mSprites.getSpriteCount(), sprites);
    // A level of another mode leaves the border as it was.
    ASSERT_EQ(mine.mLevel.load("plain_xml", miningLevelXml({{"ground", 1, 1}}, "ClassicLevelMode")), 0);
    EXPECT_EQ(mine.pieces(), first);
}

// The goal asks for two destroyed gold elements. Each gold sits on a ground cell.
TEST(MiningMode, CollectingAllTheGoldWinsTheLevel) {
    MiningLevel mine;
    const std::string goldGoal =
        "<mName v=\"LevelGoalDestroyGameElementsByName\"/><mParams size=\"2\"><mParams_0><mName "
        "v=\"mGameElementName\"/><mValue><type v=\"2\"/><vstr v=\"GoldGameElement\"/></mValue></mParams_0>"
        "<mParams_1><mName v=\"mTargetNum\"/><mValue><type v=\"0\"/><vint v=\"2\"/></mValue></mParams_1></mParams>";
    ASSERT_EQ(mine.mLevel.load("gold_xml", miningLevelXml({{"ground", 2, 5},
                                                           {"GoldGameElement", 2, 5},
                                                           {"ground", 5, 6},
                                                           {"GoldGameElement", 5, 6}},
                                                          "MiningLevelMode", goldGoal)),
              0);
    // 2.6 s in 0.1 s steps brings the level to the playing state before any gold is taken.
    mine.mLevel.run(2.6f, 0.1f);
    ASSERT_EQ(mine.mLevel.state(), M3::Match3GameExtension::Playing);
    mine.field().destroyElement(mine.elementAt(2, 5, "SingleTileGameElement"), 0.2f);
    mine.mLevel.run(0.5f, 0.1f);
    // One of the two gold elements is not enough.
    EXPECT_EQ(mine.mLevel.state(), M3::Match3GameExtension::Playing);
    mine.field().destroyElement(mine.elementAt(5, 6, "SingleTileGameElement"), 0.2f);
    mine.mLevel.run(0.5f, 0.1f);
    EXPECT_EQ(mine.mLevel.mLog.count(M3::GoalsReached), 1);
    // At most 60 further seconds for the level to finish after the goals are reached.
    for (int i = 0; i < 60 && mine.mLevel.state() != M3::Match3GameExtension::Finished; ++i) {
        mine.mLevel.run(1.0f, 0.1f);
    }
    ASSERT_EQ(mine.mLevel.state(), M3::Match3GameExtension::Finished);
    EXPECT_TRUE(mine.mLevel.won());
    // The ground is still there, and so is its border.
    EXPECT_EQ(mine.mode().mBorders->mInputCells.size(), 2u);
}

// The ground's pieces are part of the game: a missing sprite script is fatal
// and names the script.
TEST(MiningMode, MissingPieceSpritesAreFatal) {
    // The variables are set inside the statement, so only the child process that EXPECT_EXIT runs
    // sees them. They send the log to stderr, where the expected message is matched, and the child
    // must exit with code 255.
    EXPECT_EXIT(
        {
            setenv("GLINTMOOR_FATAL", "cancel", 1);
            setenv("GLINTMOOR_LOG", "stderr", 1);
            MiningLevel mine(false);
            mine.load({{"ground", 3, 3}});
        },
        ::testing::ExitedWithCode(255), "Failed to load script 'mine_level_mode_sprites' from package 'default'");
}

} // namespace
