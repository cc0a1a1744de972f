// Reads the entities of a spatial grid's visible cells into a list, each
// entity once: from the cell that holds its position, or from the first
// visible column or row when its position lies before them.
#pragma once

#include "game/core/regular_grid.h"

#include <vector>

namespace M3 {

// Every entity of the grid must be an Entity.
template <class Entity>
void collectVisibleEntities(const RegularGrid& grid, std::vector<Entity*>& visible) {
    visible.clear();
    const RegularGrid::VisibleCell* cells = grid.visibleCells();
    for (int i = 0; i < grid.visibleCount(); ++i) {
        const RegularGrid::VisibleCell& cell = cells[i];
        if (!cell.mCell) {
            continue;
        }
        for (int e = 0; e < cell.mCell->mCount; ++e) {
            IRegularGridEntity* entity = cell.mCell->mEntities[e];
            if (entity && grid.takesEntity(cell, entity)) {
                visible.push_back(static_cast<Entity*>(entity));
            }
        }
    }
}

} // namespace M3
