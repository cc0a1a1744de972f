// A uniform spatial grid over a world rectangle that answers, once a frame,
// which registered objects lie in the part of the world the camera shows.
// The grid does not own its entities.
#pragma once

#include "game/core/game_field_renderer.h"
#include "matrix3.h"
#include "vector2.h"

#include <cstdint>
#include <vector>

namespace M3 {

class Camera;

class IRegularGridEntity {
public:
    virtual ~IRegularGridEntity() = default;
    // The extent the entity covers from its position.
    virtual KX::Vector2<float> getSize() const { return KX::Vector2<float>(1.0f, 1.0f); }
    // The world position the entity is registered at.
    virtual KX::Vector2<float> getGridPosition() const = 0;
};

class RegularGrid {
public:
    struct GridCell {
        IRegularGridEntity** mEntities = nullptr;
        uint16_t mCount = 0;
        uint16_t mCapacity = 0;
    };

    struct VisibleCell {
        GridCell* mCell = nullptr;
        int mColumn = 0;
        int mRow = 0;
    };

    // A cell never grows past this many entries.
    static constexpr int kMaxCapacity = 32768;

    RegularGrid() = default;
    ~RegularGrid();
    RegularGrid(const RegularGrid&) = delete;
    RegularGrid& operator=(const RegularGrid&) = delete;

    // 0 on success; 1 (grid left empty) for a degenerate cell size or rectangle.
    int init(const KX::Vector2<float>& minimum, const KX::Vector2<float>& maximum,
             const KX::Vector2<float>& cellSize);
    void release();
    void clearEntities();
    // False when a grid cell on the way is full (the entity is then in none).
    bool insert(IRegularGridEntity* entity);
    void remove(IRegularGridEntity* entity);
    void updateVisibleCells(const Camera* camera);
    void clearMarks();
    bool isAreaMarked(const KX::Vector2<float>& position, const KX::Vector2<float>& size) const;

    // Whether a visible cell's entity is to be read from that cell (each
    // entity once, from the cell holding its position or the first visible
    // column or row when that cell is off screen).
    bool takesEntity(const VisibleCell& cell, const IRegularGridEntity* entity) const;
    // Calls visit(entity) once for each entity the visible cells take.
    template <class Visit>
    void forEachVisibleEntity(Visit visit) const {
        if (!mInitialised) {
            return;
        }
        for (int i = 0; i < mVisibleCount; ++i) {
            const VisibleCell& cell = mVisible[i];
            if (!cell.mCell) {
                continue;
            }
            for (int e = 0; e < cell.mCell->mCount; ++e) {
                if (takesEntity(cell, cell.mCell->mEntities[e])) {
                    visit(cell.mCell->mEntities[e]);
                }
            }
        }
    }
    // The board's elements among them (the grid holds elements only).
    // Places the scene of every element in view, hidden ones and all
    // z-orders included: at the element's position, then through the camera.
    void updateElementScenes(const KX::Matrix3& camera, float dt) const;
    // Appends the elements in view that have a scene and a z-order of 0 or
    // more, drawn over the resting tokens (key 1).
    void collectUpperElements(std::vector<GameFieldRenderer::DrawItem>& list) const;

    bool isInitialised() const { return mInitialised != 0; }
    int columns() const { return mColumns; }
    int rows() const { return mRows; }
    GridCell* cellAt(int column, int row) const;
    // Grid coordinates of a world point, truncated toward zero.
    void toGrid(const KX::Vector2<float>& p, int& column, int& row) const;

    const VisibleCell* visibleCells() const { return mVisible; }
    int visibleCount() const { return mVisibleCount; }
    int firstVisibleColumn() const { return mFirstVisibleColumn; }
    int firstVisibleRow() const { return mFirstVisibleRow; }

private:
    bool rangeOf(const IRegularGridEntity* entity, int& c0, int& r0, int& c1, int& r1) const;

    uint8_t mInitialised = 0;
    GridCell* mCells = nullptr;
    float mCellWidth = 0.0f;
    float mCellHeight = 0.0f;
    int mColumns = 0;
    int mRows = 0;
    float mMinX = 0.0f;
    float mMinY = 0.0f;
    float mMaxX = 0.0f;
    float mMaxY = 0.0f;
    float mExtentX = 0.0f;
    float mExtentY = 0.0f;
    VisibleCell* mVisible = nullptr;
    int mFirstVisibleColumn = 0;
    int mFirstVisibleRow = 0;
    int mVisibleCount = 0;
    uint8_t* mMarks = nullptr;
};

} // namespace M3
