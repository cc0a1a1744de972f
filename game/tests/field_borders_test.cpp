// The frame around the playable cells: which of the twelve pieces each cell
// gets for a board shape, and where they go.
#include "board_test_support.h"
#include "game/core/game_field.h"
#include "game/core/regular_grid.h"
#include "game/core/decorations_scene.h"
#include "game/level/game_field_borders.h"
#include "game/core/sprite_decoration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using V2 = KX::Vector2<float>;

// A placed decoration reduced to the index of its prototype and its position. The kind is -1 when
// the node's prototype is none of the border pieces.
struct Piece {
    int kind;
    V2 position;
    bool operator==(const Piece& o) const { return kind == o.kind && position == o.position; }
};

// Lets gtest print pieces when a vector comparison fails.
std::ostream& operator<<(std::ostream& out, const Piece& p) {
    return out << "{" << p.kind << " at " << p.position.x << "," << p.position.y << "}";
}

// Piece k is 10 + k wide and 20 + k high, so that every offset tells which
// piece's size it used.
float w(int kind) { return 10.0f + float(kind); }
float h(int kind) { return 20.0f + float(kind); }

class FieldBorders : public ::testing::Test {
protected:
    // Rows of '#' (playable) and '.' (hole).
    std::vector<Piece> build(const std::vector<std::string>& rows) {
        // Width comes from the first row and height from the number of rows. Each row is read up
        // to its own length.
        M3::GameField& field = board.field();
        field.resize(int(rows[0].size()), int(rows.size()));
        for (size_t y = 0; y < rows.size(); ++y) {
            for (size_t x = 0; x < rows[y].size(); ++x) {
                field.getCell(int(x), int(y))->mType = rows[y][x] == '#' ? M3::CellPlayable : M3::CellHole;
            }
        }
        // A new borders object replaces the previous one on each call. Pieces are added to the
        // shared scene, so tests clear it before a second build.
        borders = std::make_unique<M3::GameFieldBorders>(&field, &scene);
        borders->createPieces();
        // Sizes are set after the pieces exist and before build, so the offsets build computes
        // come from w and h.
        for (int kind = 0; kind < M3::BordersCreator::kPieceKinds; ++kind) {
            borders->mPieces[kind]->mWidth = w(kind);
            borders->mPieces[kind]->mHeight = h(kind);
        }
        borders->build();
        std::vector<Piece> pieces;
        // Collects every node in scene order, and checks that each sits on layer 3 at unit scale.
        for (const M3::DecorationNode* node : scene.mNodes) {
            EXPECT_EQ(node->mLayerID, 3);
            EXPECT_EQ(node->mScale, V2(1.0f, 1.0f));
            int kind = -1;
            for (int k = 0; k < M3::BordersCreator::kPieceKinds; ++k) {
                if (node->mPrototype == borders->mPieces[k]) {
                    kind = k;
                }
            }
            pieces.push_back({kind, node->mPosition});
        }
        return pieces;
    }

    BoardTest::Board board;
    M3::DecorationsScene scene;
    std::unique_ptr<M3::GameFieldBorders> borders;
};

TEST_F(FieldBorders, ALoneCellGetsFourSidesAndFourOuterCorners) {
    // The lone cell is (1, 1), so o is its top left corner (105, 105). Left-side and top pieces
    // are moved back by their own width or height. For example, piece 1 goes to 105 - 11 = 94 in
    // x. Right and bottom pieces start at o plus one cell.
    const float c = 105.0f;
    const V2 o(c, c);
    const std::vector<Piece> want = {
        {0, {o.x + c, o.y}},           {1, {o.x - w(1), o.y}},        {2, {o.x, o.y + c}},
        {3, {o.x, o.y - h(3)}},        {4, {o.x - w(4), o.y - h(4)}}, {6, {o.x + c, o.y - h(6)}},
        {8, {o.x + c, o.y + c}},       {10, {o.x - w(10), o.y + c}},
    };
    EXPECT_EQ(build({"...", ".#.", "..."}), want) << "holes all round";
    ASSERT_EQ(borders->mRecords.size(), 1u);

    // Clears the nodes of the previous build, whose pieces would otherwise come before the new
    // ones.
    scene.clear();
    const std::vector<Piece> edge = build({"#"});
    ASSERT_EQ(edge.size(), 8u) << "the board's edge counts as open too";
    EXPECT_EQ(edge[0], (Piece{0, {c, 0.0f}}));
    EXPECT_EQ(edge[7], (Piece{10, {-w(10), c}}));
}

TEST_F(FieldBorders, CellsTouchingOnlyAtACornerShareOneGapFiller) {
    const float c = 105.0f;
    const std::vector<Piece> pieces = build({".#", "#."});
    // The upper cell (1, 0) comes first: its sides, then the lower cell's
    // sides, then the corners in the same order.
    const std::vector<Piece> want = {
        {0, {2 * c, 0}},          {1, {c - w(1), 0}},        {2, {c, c}},           {3, {c, -h(3)}},
        {0, {c, c}},              {1, {-w(1), c}},           {2, {0, 2 * c}},       {3, {0, c - h(3)}},
        {4, {c - w(4), -h(4)}},   {6, {2 * c, -h(6)}},       {8, {2 * c, c}},
        {4, {-w(4), c - h(4)}},   {5, {c - w(5), c - h(5)}}, {11, {c, c}},          {8, {c, 2 * c}},
        {10, {-w(10), 2 * c}},
    };
    EXPECT_EQ(pieces, want);
}

TEST_F(FieldBorders, InnerCornersOfNotchesAndHoles) {
    const float c = 105.0f;
    // An L: the missing cell (1, 1) makes an inner corner at the three
    // cells' meeting point.
    std::vector<Piece> pieces = build({"##", "#."});
    // The lambda holds pieces by reference, so after pieces is reassigned below it counts the new
    // build.
    auto count = [&](int kind) { return std::count_if(pieces.begin(), pieces.end(), [&](const Piece& p) { return p.kind == kind; }); };
    EXPECT_EQ(std::find(pieces.begin(), pieces.end(), Piece{11, {c, c}}) != pieces.end(), true)
        << "the upper left cell's lower right notch";
    EXPECT_EQ(count(4), 1);
    EXPECT_EQ(count(6), 1);
    EXPECT_EQ(count(10), 1);
    EXPECT_EQ(count(8), 2) << "both outer ends of the L";

    // A hole in the middle of a 3 by 3 board: its four neighbours' sides
    // and the four inner corners around it (5, 7, 9, 11), besides the frame.
    scene.clear();
    pieces = build({"###", "#.#", "###"});
    for (int kind : {5, 7, 9, 11}) {
        EXPECT_EQ(count(kind), 1) << "inner corner " << kind;
    }
    EXPECT_NE(std::find(pieces.begin(), pieces.end(), Piece{5, {2 * c - w(5), 2 * c - h(5)}}), pieces.end());
    EXPECT_NE(std::find(pieces.begin(), pieces.end(), Piece{7, {c, 2 * c - h(7)}}), pieces.end());
    EXPECT_NE(std::find(pieces.begin(), pieces.end(), Piece{9, {2 * c - w(9), c}}), pieces.end());
    EXPECT_NE(std::find(pieces.begin(), pieces.end(), Piece{11, {c, c}}), pieces.end());
    // Of the 3 by 3 board's nine cells, all but the hole get a record.
    EXPECT_EQ(borders->mRecords.size(), 8u) << "every cell touches the hole or the edge";
}

TEST_F(FieldBorders, AFullBoardIsFramedOnlyAtItsEdgesAndShows) {
    const std::vector<Piece> pieces = build({"####", "####", "####"});
    // On a 4 by 3 board the sides are 4 at the top, 4 at the bottom, 3 on the left and 3 on the
    // right, plus the 4 outer corners, which makes 18 pieces.
    EXPECT_EQ(pieces.size(), 4u + 4u + 3u + 3u + 4u) << "14 sides and 4 corners";
    // 12 cells less the two inner cells of the middle row gives 10 records.
    EXPECT_EQ(borders->mRecords.size(), 10u) << "the two inner cells have no open side";
    EXPECT_TRUE(scene.mSpatialGrid->isInitialised()) << "the grid is rebuilt over the new pieces";
    EXPECT_EQ(scene.mPrototypes.size(), 12u);
    EXPECT_TRUE(scene.mDecorationDefList.empty()) << "the pieces are not part of the scene file";
}

// With no scene, createPieces makes no pieces, yet build still records each of the four cells of
// the 2 by 2 board.
TEST(FieldBordersWithoutScene, NothingIsPlaced) {
    BoardTest::Board board;
    board.field().resize(2, 2);
    M3::GameFieldBorders borders(&board.field(), nullptr);
    borders.createPieces();
    borders.build();
    EXPECT_EQ(borders.mPieces[0], nullptr);
    EXPECT_EQ(borders.mRecords.size(), 4u);
}

} // namespace
