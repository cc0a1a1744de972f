/*
 * Tests a uniform grid that files each entity under every cell its area touches, grows each cell's
 * pointer array on demand and marks the cells a camera can see. init must succeed first; after a
 * refused init the grid stays empty and inserts fail. Entities stay filed until remove or
 * clearEntities. updateVisibleCells must run after each camera change before visibleCells,
 * isAreaMarked or takesEntity are read. takesEntity lets a walk over the visible cells count an
 * entity stored in several cells just once.
 */
#include "game/core/camera.h"
#include "game/core/regular_grid.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using KX::Vector2;
using M3::RegularGrid;

// Minimal entity with a fixed position; it keeps the interface's own getSize, which Wide below
// overrides to cover more cells.
class Entity : public M3::IRegularGridEntity {
public:
    Entity(float x, float y) : mPosition(x, y) {}
    Vector2<float> getGridPosition() const override { return mPosition; }
    Vector2<float> mPosition;
};

// Scans one cell's stored pointers for e; a null cell from cellAt makes the loop condition fail at
// once, so the answer is false.
bool holds(const RegularGrid& grid, int column, int row, const Entity* e) {
    RegularGrid::GridCell* cell = grid.cellAt(column, row);
    for (int i = 0; cell && i < cell->mCount; ++i) {
        if (cell->mEntities[i] == e) {
            return true;
        }
    }
    return false;
}

// Counts the cells of the whole grid that store e, so a test can check that an entity sits in each
// cell it spans and in no other.
int cellsHolding(const RegularGrid& grid, const Entity* e) {
    int n = 0;
    for (int r = 0; r < grid.rows(); ++r) {
        for (int c = 0; c < grid.columns(); ++c) {
            n += holds(grid, c, r, e) ? 1 : 0;
        }
    }
    return n;
}

TEST(RegularGrid, InitAndWhereEntitiesAreRegistered) {
    RegularGrid grid;
    // A zero cell width is refused with 1 and leaves the grid uninitialised.
    EXPECT_EQ(grid.init(Vector2<float>(0, 0), Vector2<float>(1024, 1024), Vector2<float>(0, 512)), 1);
    EXPECT_FALSE(grid.isInitialised());
    EXPECT_EQ(grid.init(Vector2<float>(5, 5), Vector2<float>(5, 5), Vector2<float>(512, 512)), 1);
    Entity lost(10, 10);
    EXPECT_FALSE(grid.insert(&lost)) << "an empty grid registers nothing";

    ASSERT_EQ(grid.init(Vector2<float>(0, 0), Vector2<float>(1024, 1024), Vector2<float>(512, 512)), 0);
    // 1024 divided by cells of 512 is 2, yet the grid reports one column and one row more.
    EXPECT_EQ(grid.columns(), 3);
    EXPECT_EQ(grid.rows(), 3);

    // edge's area at x 511.5 crosses the boundary at 512 into column 1, nearLeft at -0.5 truncates
    // to column 0, and farLeft at -600 lies left of every column.
    Entity edge(511.5f, 100), inside(100, 100), nearLeft(-0.5f, 10), farLeft(-600, 10);
    for (Entity* e : {&edge, &inside, &nearLeft, &farLeft}) {
        grid.insert(e);
    }
    EXPECT_TRUE(holds(grid, 0, 0, &edge));
    EXPECT_TRUE(holds(grid, 1, 0, &edge));
    EXPECT_EQ(cellsHolding(grid, &edge), 2);
    EXPECT_EQ(cellsHolding(grid, &inside), 1);
    EXPECT_TRUE(holds(grid, 0, 0, &nearLeft)) << "truncation toward zero";
    EXPECT_EQ(cellsHolding(grid, &farLeft), 0);

    // remove takes edge out of both its cells and leaves the other entries in place.
    grid.remove(&edge);
    EXPECT_EQ(cellsHolding(grid, &edge), 0);
    EXPECT_TRUE(holds(grid, 0, 0, &inside));
}

TEST(RegularGrid, CellArraysGrowByDoublingAndStopAtTheirLimit) {
    RegularGrid grid;
    ASSERT_EQ(grid.init(Vector2<float>(0, 0), Vector2<float>(1024, 1024), Vector2<float>(512, 512)), 0);
    // Every copy stands at (100, 100), so every insert lands in cell (0, 0).
    std::vector<Entity> entities(RegularGrid::kMaxCapacity, Entity(100, 100));
    RegularGrid::GridCell* cell = grid.cellAt(0, 0);
    for (int i = 0; i < 15; ++i) {
        grid.insert(&entities[static_cast<size_t>(i)]);
    }
    // The first insert allocates 16 slots, and fifteen entries still fit.
    EXPECT_EQ(cell->mCapacity, 16);
    grid.insert(&entities[15]);
    EXPECT_EQ(cell->mCapacity, 32) << "grown when the sixteenth is stored";
    EXPECT_EQ(cell->mCount, 16);

    for (int i = 0; i < 16; ++i) {
        grid.remove(&entities[static_cast<size_t>(i)]);
    }
    EXPECT_EQ(cell->mCount, 0);
    // Removing the last entry frees the array, and the next insert starts over at 16 slots.
    EXPECT_EQ(cell->mCapacity, 0);
    EXPECT_EQ(cell->mEntities, nullptr);
    grid.insert(&entities[0]);
    EXPECT_EQ(cell->mCapacity, 16);
    grid.remove(&entities[0]);

    // The 16-bit capacity must not wrap to 0 past 32768.
    KXTest::LogCapture log;
    // Doubling from 16 reaches 32768 slots, and 32767 inserts fill all but the last.
    for (int i = 0; i < RegularGrid::kMaxCapacity - 1; ++i) {
        ASSERT_TRUE(grid.insert(&entities[static_cast<size_t>(i)])) << i;
    }
    EXPECT_EQ(cell->mCount, 32767);
    EXPECT_EQ(cell->mCapacity, 32768);
    // Storing one more would fill the cell, which the doubling above answers by growing past what
    // the 16-bit capacity holds, so the insert is refused and logged instead.
    EXPECT_FALSE(grid.insert(&entities.back()));
    EXPECT_EQ(cell->mCount, 32767);
    EXPECT_TRUE(log.contains("ERROR: RegularGrid cell (0, 0) is full"));
    grid.clearEntities();
    EXPECT_EQ(cell->mCount, 0);
}

TEST(RegularGrid, VisibleCellsFollowTheCameraAndItsRotation) {
    RegularGrid grid;
    ASSERT_EQ(grid.init(Vector2<float>(0, 0), Vector2<float>(4096, 4096), Vector2<float>(512, 512)), 0);
    M3::Camera camera(1024, 768);
    camera.mViewport = {0, 0, 512, 512};
    camera.mCentre = Vector2<float>(1536, 1536);
    camera.mScale = Vector2<float>(1, 1);
    camera.updateTransform();
    grid.updateVisibleCells(&camera);
    // The viewport (0..512 on screen) maps to world 1024..1536 around the centre.
    ASSERT_GT(grid.visibleCount(), 0);
    // Visible world x and y start at 1024, and 1024 divided by 512 gives column and row 2.
    EXPECT_EQ(grid.firstVisibleColumn(), 2);
    EXPECT_EQ(grid.firstVisibleRow(), 2);
    EXPECT_TRUE(grid.isAreaMarked(Vector2<float>(1100, 1100), Vector2<float>(1, 1)));
    EXPECT_FALSE(grid.isAreaMarked(Vector2<float>(100, 100), Vector2<float>(1, 1)));
    EXPECT_FALSE(grid.isAreaMarked(Vector2<float>(-9000, -9000), Vector2<float>(1, 1)));

    // A wide bounding range: rotated 45 degrees, the corner cells drop out.
    camera.mViewport = {0, 0, 1024, 768};
    camera.mCentre = Vector2<float>(2048, 2048);
    camera.mRotation = 0.0f;
    camera.updateTransform();
    grid.updateVisibleCells(&camera);
    int straight = grid.visibleCount();
    // Pi over four: the list keeps only the cells the rotated view covers, not its whole bounding
    // range, so the range's first-column, first-row corner drops out.
    camera.mRotation = 0.785398163f;
    camera.updateTransform();
    grid.updateVisibleCells(&camera);
    int rotated = grid.visibleCount();
    int c0 = grid.firstVisibleColumn();
    int r0 = grid.firstVisibleRow();
    bool cornerListed = false;
    for (int i = 0; i < rotated; ++i) {
        if (grid.visibleCells()[i].mColumn == c0 && grid.visibleCells()[i].mRow == r0) {
            cornerListed = true;
        }
    }
    EXPECT_FALSE(cornerListed) << "the rotated view does not touch the range's corner";
    EXPECT_GT(straight, 0);
    EXPECT_GT(rotated, 0);

    // Marks of the previous update are cleared.
    camera.mRotation = 0.0f;
    // Moving far away must clear the marks left at 2048 by the last update.
    camera.mCentre = Vector2<float>(3800, 3800);
    camera.updateTransform();
    grid.updateVisibleCells(&camera);
    EXPECT_FALSE(grid.isAreaMarked(Vector2<float>(2048, 2048), Vector2<float>(1, 1)));
    // A null camera returns without touching the marks, so the last update's marks stay.
    grid.updateVisibleCells(nullptr);
    EXPECT_TRUE(grid.isAreaMarked(Vector2<float>(3800, 3800), Vector2<float>(1, 1))) << "a null camera changes nothing";
}

TEST(RegularGrid, EachVisibleEntityIsTakenOnce) {
    RegularGrid grid;
    ASSERT_EQ(grid.init(Vector2<float>(0, 0), Vector2<float>(4096, 4096), Vector2<float>(512, 512)), 0);
    // At x 1023.5 its area crosses 1024, so it is stored in columns 1 and 2.
    Entity spanning(1023.5f, 1000);
    class Wide : public Entity {
    public:
        Wide(float x, float y, float w, float h) : Entity(x, y), mSize(w, h) {}
        // A larger size makes insert file the entity under every cell its area overlaps.
        Vector2<float> getSize() const override { return mSize; }
        Vector2<float> mSize;
    };
    // Four grid cells; and one whose own cell (column 0) is off screen.
    Wide wide(1000, 1000, 100, 100);
    // Its area reaches from column 0 into column 1, and only column 1 is on screen.
    Wide offLeft(400, 1000, 200, 1);
    grid.insert(&spanning);
    grid.insert(&wide);
    grid.insert(&offLeft);
    M3::Camera camera(1024, 768);
    camera.mCentre = Vector2<float>(1024, 1024);
    camera.updateTransform();
    grid.updateVisibleCells(&camera);
    ASSERT_EQ(grid.firstVisibleColumn(), 1);
    int takenSpanning = 0, takenWide = 0, takenOffLeft = 0;
    for (int i = 0; i < grid.visibleCount(); ++i) {
        const RegularGrid::VisibleCell& v = grid.visibleCells()[i];
        for (int k = 0; k < v.mCell->mCount; ++k) {
            // takesEntity picks one visible cell per entity, so this walk over every visible cell
            // counts each entity once even when several visible cells store it.
            if (!grid.takesEntity(v, v.mCell->mEntities[k])) {
                continue;
            }
            takenSpanning += v.mCell->mEntities[k] == &spanning ? 1 : 0;
            takenWide += v.mCell->mEntities[k] == &wide ? 1 : 0;
            takenOffLeft += v.mCell->mEntities[k] == &offLeft ? 1 : 0;
        }
    }
    EXPECT_EQ(cellsHolding(grid, &spanning), 2);
    EXPECT_EQ(cellsHolding(grid, &wide), 4);
    EXPECT_EQ(takenSpanning, 1);
    EXPECT_EQ(takenWide, 1);
    EXPECT_EQ(takenOffLeft, 1) << "from the first visible column";
}

} // namespace
