/*
 * Holds the glide step that the camera behaviours share, and the point-following behaviour itself.
 * setTarget clamps a point so the playable area stays within the allowed cells and starts a glide.
 * update then advances that glide one step per frame through glideCamera. The glide ends when the
 * camera reaches the target or is moved from outside.
 */
#include "game/level/camera_behavior_follow_point.h"

#include "game/core/game_field.h"
#include "game/level/centred_viewport.h"
#include "game/level/match3_game_extension.h"

#include <cmath>

namespace M3 {

namespace {

float distance(const KX::Vector2<float>& a, const KX::Vector2<float>& b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

} // namespace

// Example: value 12 in [4, 10] gives 10; when hi is not above lo, as with lo 10 and hi 4, the
// result is their middle, 7, whatever the value.
float clampToRangeOrMiddle(float value, float lo, float hi) {
    if (hi - lo > 0.0f) {
        if (value < lo) {
            value = lo;
        }
        if (value > hi) {
            value = hi;
        }
        return value;
    }
    return (lo + hi) / 2.0f;
}

void glideCamera(Camera& camera, const KX::Vector2<float>& cellSize, const KX::Vector2<float>& target,
                 KX::Vector2<float>& lastPosition, unsigned char& moving, float factor, float dt) {
    // The stop distance is 5% of the cell diagonal, and the same distance is used to detect
    // outside moves.
    const float threshold = 0.05f * std::sqrt(cellSize.x * cellSize.x + cellSize.y * cellSize.y);
    // The camera no longer stands where the last step left it, so something else moved it and the
    // glide gives way.
    if (distance(lastPosition, camera.mCentre) > threshold) {
        moving = 0;
        return;
    }
    KX::Vector2<float> position = camera.mCentre;
    // Each step covers factor times dt of the remaining distance: 100 units away, with factor
    // 0.995 and dt 0.016, the camera moves about 1.6.
    position.x += (target.x - position.x) * factor * dt;
    position.y += (target.y - position.y) * factor * dt;
    camera.mCentre = position;
    lastPosition = position;
    moving = distance(position, target) > threshold ? 1 : 0;
}

void CameraBehaviorFollowPoint::setTarget(const KX::Vector2<float>& point) {
    if (!mOwner || !mCamera || !mOwner->mField) {
        return;
    }
    const GameField& field = *mOwner->mField;
    const float w = mCamera->screenWidth();
    const float h = mCamera->screenHeight();
    const PlayableArea& area = field.mPlayableArea;
    // The insets are screen pixels; the clamp works in the world, so they
    // are measured at the camera's scale, as the follow-bounds behaviour
    // does: otherwise a board shown below 1:1 keeps its last rows out of
    // the playable area.
    const float sx = std::fabs(mCamera->mScale.x) > 1.1920929e-7f ? 1.0f / mCamera->mScale.x : 1.0f;
    const float sy = std::fabs(mCamera->mScale.y) > 1.1920929e-7f ? 1.0f / mCamera->mScale.y : 1.0f;
    const float insetL = (w / 2.0f - area.left) * sx;
    const float insetT = (h / 2.0f - area.top) * sy;
    const float insetR = (area.right - w / 2.0f) * sx;
    const float insetB = (area.bottom - h / 2.0f) * sy;
    // A -1 in either coordinate drops both, so the corner falls back to (0, 0); the far corner
    // below falls back to the board's width and height in the same way.
    int minX = mMinCell[0];
    int minY = mMinCell[1];
    if (minX == -1 || minY == -1) {
        minX = 0;
        minY = 0;
    }
    int maxX = mMaxCell[0];
    int maxY = mMaxCell[1];
    if (maxX == -1 || maxY == -1) {
        maxX = field.getWidth();
        maxY = field.getHeight();
    }
    const KX::Vector2<float> low = field.cellToWorld(minX, minY);
    const KX::Vector2<float> high = field.cellToWorld(maxX, maxY);
    KX::Vector2<float> clamped(clampToRangeOrMiddle(point.x, low.x + insetL, high.x - insetR),
                               clampToRangeOrMiddle(point.y, low.y + insetT, high.y - insetB));
    // Snapping moves the clamped point to the corner of the cell that holds it.
    if (mSnapToCell) {
        const TokenCell cell = field.worldToCell(clamped);
        clamped = field.cellToWorld(cell.x, cell.y);
    }
    // A mode that aims every frame at a point that stays put (the path's
    // creature standing still) must not keep the camera "moving" for good:
    // the board looks for moves, and shuffles, only while the camera rests.
    const float threshold = 0.05f * std::sqrt(field.mCellSize.x * field.mCellSize.x +
                                              field.mCellSize.y * field.mCellSize.y);
    if (!mMoving && distance(clamped, mTarget) <= threshold && distance(mCamera->mCentre, clamped) <= threshold) {
        return;
    }
    mTarget = clamped;
    mLastPosition = mCamera->mCentre;
    mMoving = 1;
}

// Nothing happens while the camera rests; setTarget starts the next glide.
void CameraBehaviorFollowPoint::update(float dt) {
    if (!mOwner || !mCamera || !mMoving || !mOwner->mField) {
        return;
    }
    glideCamera(*mCamera, mOwner->mField->mCellSize, mTarget, mLastPosition, mMoving, kGlideFactor, dt);
}

void CameraBehaviorFollowPoint::jumpToTarget() {
    mLastPosition = mTarget;
    if (mCamera) {
        mCamera->mCentre = mTarget;
    }
    mMoving = 0;
}

// The field's viewport is set to the centred cells before the behaviour is handed to the camera.
CameraBehaviorFollowPoint* CameraBehaviorFollowPoint::installCentred(Match3GameExtension* owner, GameField& field,
                                                                     float cells) {
    Camera* camera = field.getCamera();
    CameraBehaviorFollowPoint* behavior = new CameraBehaviorFollowPoint(owner, camera);
    float viewport[4];
    centredCellViewport(camera->screenWidth(), camera->screenHeight(), field.mCellSize.x, field.mCellSize.y, cells,
                        cells, viewport);
    field.setCameraViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    camera->setBehavior(behavior);
    return behavior;
}

} // namespace M3
