/*
 * Keeps a uniform grid over a world rectangle, each cell holding a growable array of the entities
 * whose covered area overlaps it. init must succeed before insert, remove or updateVisibleCells do
 * anything. updateVisibleCells runs once a frame to list and mark the cells the camera sees, and
 * forEachVisibleEntity walks that list, with takesEntity letting an entity that spans several
 * cells be visited once. Entities are located by their current position and size, so an entity
 * must be removed before either changes and inserted again after.
 */
#include "game/core/regular_grid.h"

#include "game/core/camera.h"
#include "game/core/game_element.h"
#include "scene/scene_node.h"
#include "log_system.h"
#include "matrix3.h"
#include "oriented_rect.h"

#include <algorithm>
#include <cstring>

namespace M3 {

namespace {

// The float machine epsilon: cell sizes and rectangle diagonals below it are rejected.
constexpr float kEpsilon = 1.1920929e-7f;
constexpr int kFirstCapacity = 16;

// Truncation toward zero.
int truncateToInt(float v) { return static_cast<int>(v); }

} // namespace

RegularGrid::~RegularGrid() { release(); }

int RegularGrid::init(const KX::Vector2<float>& minimum, const KX::Vector2<float>& maximum,
                      const KX::Vector2<float>& cellSize) {
    // Any previous grid is freed first, so a failed init leaves the grid empty and uninitialised;
    // the negated comparisons also reject NaN sizes.
    release();
    if (!(cellSize.x >= kEpsilon) || !(cellSize.y >= kEpsilon) || !((maximum - minimum).length() >= kEpsilon)) {
        return 1;
    }
    mCellWidth = cellSize.x;
    mCellHeight = cellSize.y;
    mMinX = minimum.x;
    mMinY = minimum.y;
    mMaxX = maximum.x;
    mMaxY = maximum.y;
    mExtentX = maximum.x - minimum.x;
    mExtentY = maximum.y - minimum.y;
    // The +1 gives the maximum edge its own cell: an extent of 100 with cells of 32 gives 3.125,
    // truncated to 3, so 4 columns, and a point at the maximum falls in column 3.
    mColumns = std::max(truncateToInt(mExtentX / mCellWidth) + 1, 1);
    mRows = std::max(truncateToInt(mExtentY / mCellHeight) + 1, 1);
    size_t count = static_cast<size_t>(mColumns) * static_cast<size_t>(mRows);
    mCells = new GridCell[count];
    mVisible = new VisibleCell[count];
    // Marks start cleared because clearMarks only resets the cells of the last visible list.
    mMarks = new uint8_t[count]();
    mVisibleCount = 0;
    mInitialised = 1;
    return 0;
}

void RegularGrid::release() {
    clearEntities();
    delete[] mCells;
    delete[] mVisible;
    delete[] mMarks;
    mCells = nullptr;
    mVisible = nullptr;
    mMarks = nullptr;
    mCellWidth = mCellHeight = 0.0f;
    mColumns = mRows = 0;
    mMinX = mMinY = mMaxX = mMaxY = 0.0f;
    mExtentX = mExtentY = 0.0f;
    mVisibleCount = 0;
    mFirstVisibleColumn = mFirstVisibleRow = 0;
    mInitialised = 0;
}

void RegularGrid::clearEntities() {
    if (!mCells) {
        return;
    }
    int count = mColumns * mRows;
    for (int i = 0; i < count; ++i) {
        delete[] mCells[i].mEntities;
        mCells[i] = GridCell();
    }
}

void RegularGrid::toGrid(const KX::Vector2<float>& p, int& column, int& row) const {
    // Truncation toward zero sends points up to one cell before the minimum to index 0 as well
    // (-0.5 cells gives 0, -1.5 gives -1); callers clamp or reject indices outside the grid.
    column = truncateToInt((p.x - mMinX) / mCellWidth);
    row = truncateToInt((p.y - mMinY) / mCellHeight);
}

RegularGrid::GridCell* RegularGrid::cellAt(int column, int row) const {
    if (!mCells || column < 0 || row < 0 || column >= mColumns || row >= mRows) {
        return nullptr;
    }
    return &mCells[column + row * mColumns];
}

bool RegularGrid::rangeOf(const IRegularGridEntity* entity, int& c0, int& r0, int& c1, int& r1) const {
    if (!entity || !mInitialised) {
        return false;
    }
    KX::Vector2<float> position = entity->getGridPosition();
    toGrid(position, c0, r0);
    toGrid(position + entity->getSize(), c1, r1);
    return true;
}

bool RegularGrid::insert(IRegularGridEntity* entity) {
    int c0, r0, c1, r1;
    if (!rangeOf(entity, c0, r0, c1, r1)) {
        // A null entity counts as stored; a non-null one on an uninitialised grid does not.
        return entity == nullptr;
    }
    bool stored = true;
    for (int row = std::max(r0, 0); row <= std::min(r1, mRows - 1); ++row) {
        for (int column = std::max(c0, 0); column <= std::min(c1, mColumns - 1); ++column) {
            GridCell& cell = mCells[column + row * mColumns];
            // A cell gets its first array of 16 when empty and doubles when one slot is left, so
            // the 16th entry arrives in an array of 32.
            if (cell.mCount == 0 || cell.mCount == cell.mCapacity - 1) {
                int capacity = cell.mCapacity == 0 ? kFirstCapacity : cell.mCapacity * 2;
                if (capacity > kMaxCapacity) {
                    // Doubling once more would not fit the 16-bit capacity.
                    KX::writeLog("ERROR: RegularGrid cell (%i, %i) is full", column, row);
                    stored = false;
                    // The entity stays out of this cell only; the other cells of its range still
                    // take it, and the call returns false.
                    continue;
                }
                IRegularGridEntity** grown = new IRegularGridEntity*[capacity];
                if (cell.mCount > 0) {
                    std::memcpy(grown, cell.mEntities, sizeof(IRegularGridEntity*) * cell.mCount);
                }
                delete[] cell.mEntities;
                cell.mEntities = grown;
                cell.mCapacity = static_cast<uint16_t>(capacity);
            }
            cell.mEntities[cell.mCount++] = entity;
        }
    }
    return stored;
}

void RegularGrid::remove(IRegularGridEntity* entity) {
    int c0, r0, c1, r1;
    if (!rangeOf(entity, c0, r0, c1, r1)) {
        return;
    }
    for (int row = std::max(r0, 0); row <= std::min(r1, mRows - 1); ++row) {
        for (int column = std::max(c0, 0); column <= std::min(c1, mColumns - 1); ++column) {
            GridCell& cell = mCells[column + row * mColumns];
            for (int i = 0; i < cell.mCount; ++i) {
                if (cell.mEntities[i] == entity) {
                    // The last entry fills the gap, so the order inside a cell is not kept.
                    cell.mEntities[i] = cell.mEntities[cell.mCount - 1];
                    --cell.mCount;
                    break;
                }
            }
            // An emptied cell gives its array back, and its next insert starts again at 16.
            if (cell.mCount == 0 && cell.mEntities) {
                delete[] cell.mEntities;
                cell.mEntities = nullptr;
                cell.mCapacity = 0;
            }
        }
    }
}

void RegularGrid::clearMarks() {
    for (int i = 0; i < mVisibleCount; ++i) {
        mMarks[mVisible[i].mColumn + mVisible[i].mRow * mColumns] = 0;
    }
}

void RegularGrid::updateVisibleCells(const Camera* camera) {
    if (!camera || !mInitialised) {
        return;
    }
    // Marks are cleared from the old visible list before the count is reset, since afterwards the
    // list no longer says which cells were marked.
    clearMarks();
    mVisibleCount = 0;

    KX::Matrix3 inverse;
    // The viewport corners are mapped back into the world by the inverse camera transform, and
    // their grid bounding box, clamped to the grid, limits the cells tested.
    KX::Matrix3::inverse(camera->mTransform, inverse);
    const CameraViewport& v = camera->mViewport;
    KX::Vector2<float> corners[4] = {
        inverse.transformPoint(KX::Vector2<float>(v.x0, v.y0)), inverse.transformPoint(KX::Vector2<float>(v.x1, v.y0)),
        inverse.transformPoint(KX::Vector2<float>(v.x1, v.y1)), inverse.transformPoint(KX::Vector2<float>(v.x0, v.y1))};
    int minC, minR;
    toGrid(corners[0], minC, minR);
    int maxC = minC;
    int maxR = minR;
    for (int i = 1; i < 4; ++i) {
        int c, r;
        toGrid(corners[i], c, r);
        minC = std::min(minC, c);
        minR = std::min(minR, r);
        maxC = std::max(maxC, c);
        maxR = std::max(maxR, r);
    }
    minC = std::clamp(minC, 0, mColumns - 1);
    maxC = std::clamp(maxC, 0, mColumns - 1);
    minR = std::clamp(minR, 0, mRows - 1);
    maxR = std::clamp(maxR, 0, mRows - 1);
    // These clamped minima let takesEntity hand entities that begin left of or above the view to
    // the first visible column or row.
    mFirstVisibleColumn = minC;
    mFirstVisibleRow = minR;

    float halfW = mCellWidth * 0.5f;
    float halfH = mCellHeight * 0.5f;
    KX::OrientedRectProbe view(camera->getVisibleArea(), halfW, halfH);
    for (int row = minR; row <= maxR; ++row) {
        for (int column = minC; column <= maxC; ++column) {
            KX::Vector2<float> centre(mMinX + column * mCellWidth + halfW, mMinY + row * mCellHeight + halfH);
            if (view.intersects(centre)) {
                int index = column + row * mColumns;
                mVisible[mVisibleCount++] = {&mCells[index], column, row};
                mMarks[index] = 1;
            }
        }
    }
}

bool RegularGrid::isAreaMarked(const KX::Vector2<float>& position, const KX::Vector2<float>& size) const {
    if (!mInitialised) {
        return false;
    }
    int c0, r0, c1, r1;
    toGrid(position, c0, r0);
    toGrid(position + size, c1, r1);
    for (int row = std::max(r0, 0); row <= std::min(r1, mRows - 1); ++row) {
        for (int column = std::max(c0, 0); column <= std::min(c1, mColumns - 1); ++column) {
            if (mMarks[column + row * mColumns]) {
                return true;
            }
        }
    }
    return false;
}

bool RegularGrid::takesEntity(const VisibleCell& cell, const IRegularGridEntity* entity) const {
    KX::Vector2<float> p = entity->getGridPosition();
    float left = mMinX + cell.mColumn * mCellWidth;
    float top = mMinY + cell.mRow * mCellHeight;
    // With cells of 32 from 0, an entity at x 10 and width 70 lies in columns 0 to 2: it is taken
    // from column 0, or from column 2 when that is the first visible column, since column 1
    // neither holds its position nor is first.
    bool xOk = (p.x - left >= 0.0f) || cell.mColumn == mFirstVisibleColumn;
    bool yOk = (p.y - top >= 0.0f) || cell.mRow == mFirstVisibleRow;
    return xOk && yOk;
}

void RegularGrid::updateElementScenes(const KX::Matrix3& camera, float dt) const {
    forEachVisibleEntity([&](IRegularGridEntity* entity) {
        IGameElement* element = static_cast<IGameElement*>(entity);
        if (element->mScene) {
            // The world matrix is the element's translation combined with the camera matrix, set
            // anew every frame.
            element->mScene->updateWithWorldMatrix(
                dt, KX::Matrix3::translation(element->mPosition.x, element->mPosition.y) * camera);
        }
    });
}

void RegularGrid::collectUpperElements(std::vector<GameFieldRenderer::DrawItem>& list) const {
    forEachVisibleEntity([&](IRegularGridEntity* entity) {
        IGameElement* element = static_cast<IGameElement*>(entity);
        if (element->mScene && element->mZOrder >= 0) {
            list.push_back(GameFieldRenderer::DrawItem{nullptr, element, 1.0f});
        }
    });
}

} // namespace M3
