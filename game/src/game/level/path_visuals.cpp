/*
 * Draws a scene on each path cell and one fall-direction marker, both placed in world space under
 * the field's camera. setCells gives the cells; update moves and advances only the cell scenes
 * whose area the camera grid marks, and drawCells renders that same set, so update should run
 * before drawing. mCells and mCellScenes run in parallel: scene i belongs to cell i.
 */
#include "game/level/path_visuals.h"

#include "game/core/board_scene_loader.h"
#include "game/core/camera.h"
#include "game/core/element_scene.h"
#include "game/core/game_field.h"
#include "game/core/regular_grid.h"
#include "scene/scene_node.h"

#include <cstdio>

namespace M3 {

PathVisuals::PathVisuals(GameField* field) : mField(field) {
    mFallDirection = loadBoardScene("change_fall_direction_xml");
}

PathVisuals::~PathVisuals() {
    freeCellScenes();
    delete mFallDirection;
}

void PathVisuals::freeCellScenes() {
    for (AE::ISceneNode* scene : mCellScenes) {
        delete scene;
    }
    mCellScenes.clear();
}

// Old scenes are deleted first, so a second call with a new path keeps nothing of the old one.
void PathVisuals::setCells(const std::vector<TokenCell>& cells) {
    freeCellScenes();
    mCells = cells;
    for (size_t i = 0; i < mCells.size(); ++i) {
        mCellScenes.push_back(loadBoardScene("path_cell_xml"));
    }
}

void PathVisuals::showFallDirection(TokenCell cell, int index) {
    if (!mFallDirection || !mField) {
        return;
    }
    // Stopping and rewinding to time 0 makes a repeated call replay the marker from its start;
    // index 2 plays the marker named "marker2".
    mFallDirection->stop(true);
    mFallDirection->setTime(0.0f, true);
    mFallDirectionPosition = mField->cellToWorld(cell.x, cell.y);
    mFallDirection->stopMarkers(true, true);
    char marker[16];
    std::snprintf(marker, sizeof(marker), "marker%i", index);
    playElementMarker(mFallDirection, marker, true);
}

bool PathVisuals::isCellVisible(TokenCell cell) const {
    const RegularGrid* grid = mField->getGrid();
    return grid && grid->isAreaMarked(mField->cellToWorld(cell.x, cell.y), mField->mCellSize);
}

void PathVisuals::update(float dt) {
    if (!mField || !mField->getCamera()) {
        return;
    }
    const KX::Matrix3& camera = mField->getCamera()->mTransform;
    for (size_t i = 0; i < mCells.size(); ++i) {
        if (mCellScenes[i] && isCellVisible(mCells[i])) {
            const KX::Vector2<float> corner = mField->cellToWorld(mCells[i].x, mCells[i].y);
            // The cell's corner is applied before the camera transform, so the scene sits in world
            // units under the camera.
            mCellScenes[i]->updateWithWorldMatrix(dt, KX::Matrix3::translation(corner.x, corner.y) * camera);
        }
    }
    if (mFallDirection) {
        mFallDirection->updateWithWorldMatrix(
            dt, KX::Matrix3::translation(mFallDirectionPosition.x, mFallDirectionPosition.y) * camera);
    }
}

void PathVisuals::drawCells() {
    if (!mField) {
        return;
    }
    for (size_t i = 0; i < mCells.size(); ++i) {
        if (mCellScenes[i] && isCellVisible(mCells[i])) {
            AE::renderScene(mCellScenes[i]);
        }
    }
}

void PathVisuals::drawFallDirection() {
    if (mFallDirection) {
        AE::renderScene(mFallDirection);
    }
}

} // namespace M3
