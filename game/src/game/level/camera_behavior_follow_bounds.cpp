/*
 * Moves the board camera after the tokens: each update measures the world rectangle of the cells
 * holding a token, puts the edge that the gravity direction picks at the matching edge of the
 * playable area, clamps the result to the board and glides there with the shared glideCamera step.
 * The insets are the playable area's screen-pixel margins converted to world units at the camera's
 * scale.
 */
#include "game/level/camera_behavior_follow_bounds.h"

#include "game/core/game_field.h"
#include "game/core/match3_game_base.h"
#include "game/level/camera_behavior_follow_point.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace M3 {

namespace {

constexpr float kScaleEpsilon = 1.1920929e-7f;

// Near-zero scales count as 1, so the insets never divide by zero.
float inverseScale(float scale) { return std::fabs(scale) > kScaleEpsilon ? 1.0f / scale : 1.0f; }

} // namespace

OccupiedCellBounds CameraBehaviorFollowBounds::occupiedBounds() const {
    OccupiedCellBounds bounds;
    const GameField* field = mBoard ? mBoard->mField : nullptr;
    if (!field) {
        return bounds;
    }
    int minX = INT_MAX;
    int minY = INT_MAX;
    int maxX = INT_MIN;
    int maxY = INT_MIN;
    const CellCluster* clusters = field->getClusters();
    for (int c = 0; c < field->getClusterCount(); ++c) {
        for (const GameFieldCell& cell : clusters[c].mCells) {
            // Cells without a token are skipped, and so are cells outside the board's width and
            // height.
            if (!cell.mToken || cell.x >= field->getWidth() || cell.y >= field->getHeight()) {
                continue;
            }
            minX = std::min(minX, int(cell.x));
            minY = std::min(minY, int(cell.y));
            maxX = std::max(maxX, int(cell.x));
            maxY = std::max(maxY, int(cell.y));
        }
    }
    // No token was found, so the bounds stay all zero.
    if (minX == INT_MAX) {
        return bounds;
    }
    const KX::Vector2<float> low = field->cellToWorld(minX, minY);
    const KX::Vector2<float> high = field->cellToWorld(maxX, maxY);
    bounds.left = low.x;
    bounds.top = low.y;
    // cellToWorld gives a cell's corner, so adding one cell size reaches the far edge of the last
    // cell.
    bounds.right = high.x + field->mCellSize.x;
    bounds.bottom = high.y + field->mCellSize.y;
    return bounds;
}

// Expects the board, its field and the camera to be set, which update checks before calling it.
void CameraBehaviorFollowBounds::computeTarget() {
    const GameField* field = mBoard->mField;
    const OccupiedCellBounds bounds = occupiedBounds();
    const float sx = inverseScale(mCamera->mScale.x);
    const float sy = inverseScale(mCamera->mScale.y);
    const float w = mCamera->screenWidth();
    const float h = mCamera->screenHeight();
    const PlayableArea& area = field->mPlayableArea;
    // Example: an 800 pixel wide screen with the area's left at 100 and scale 1 gives insetL 300,
    // the world distance from the area's left edge to the screen centre.
    const float insetL = (w / 2.0f - area.left) * sx;
    const float insetR = (area.right - w / 2.0f) * sx;
    const float insetT = (h / 2.0f - area.top) * sy;
    const float insetB = (area.bottom - h / 2.0f) * sy;

    KX::Vector2<float> target = mCamera->mCentre;
    // Gravity values 0 to 3 pin the top, bottom, left or right edge of the bounds; any other value
    // keeps the current centre until the clamp below.
    switch (field->mGravityDirection) {
    case 0:
        target.y = bounds.top + insetT;
        break;
    case 1:
        target.y = bounds.bottom - insetB;
        break;
    case 2:
        target.x = bounds.left + insetL;
        break;
    case 3:
        target.x = bounds.right - insetR;
        break;
    default:
        break;
    }
    // A board narrower (or lower) than the playable area stands in its middle
    // on that axis, not pushed against one side of it.
    const KX::Vector2<float> boardEnd = field->cellToWorld(field->getWidth(), field->getHeight());
    target.x = clampToRangeOrMiddle(target.x, insetL, boardEnd.x - insetR);
    target.y = clampToRangeOrMiddle(target.y, insetT, boardEnd.y - insetB);

    // During a glide, a target within one world unit of the current one is dropped, so the glide
    // is not restarted and its last position is not reset every frame.
    if (mMoving && std::hypot(target.x - mTarget.x, target.y - mTarget.y) <= 1.0f) {
        return;
    }
    mTarget = target;
    mLastPosition = mCamera->mCentre;
    mMoving = 1;
}

void CameraBehaviorFollowBounds::update(float dt) {
    if (!mBoard || !mCamera || !mBoard->mField) {
        return;
    }
    computeTarget();
    if (mMoving) {
        glideCamera(*mCamera, mBoard->mField->mCellSize, mTarget, mLastPosition, mMoving, kGlideFactor, dt);
    }
}

} // namespace M3
