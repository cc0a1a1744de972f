/*
 * Shared helpers of the board's input controllers: a lock that the unlock callback ends once its
 * interval has run, a check of cells against the allowed areas while restricted, and the mapping
 * of a virtual-screen point onto the field's playable area and, through the inverse camera
 * transform, onto a cell.
 */
#include "game/core/game_field_controller.h"

#include "game/core/camera.h"
#include "game/core/game_field.h"
#include "game/core/match3_game_base.h"

namespace M3 {

void IGameFieldController::lockFor(float seconds) {
    mLocked = 1;
    mUnlockInterval = seconds;
    mUnlockTimer.restart();
}

void IGameFieldController::pollUnlockTimer() { KX::WTimer::update(mUnlockTimer, mUnlockInterval, &mUnlockCallback); }

// Area bounds are inclusive: an area with x0 = x1 = 2 allows column 2 alone. Unrestricted, every
// cell passes, also cells off the field.
bool IGameFieldController::isRestricted(int x, int y) const {
    if (!mRestricted) {
        return false;
    }
    for (const CellArea& area : mAllowedAreas) {
        if (x >= area.x0 && x <= area.x1 && y >= area.y0 && y <= area.y1) {
            return false;
        }
    }
    return true;
}

bool IGameFieldController::isInPlayableArea(float x, float y) const {
    const GameField* field = mOwner ? mOwner->mField : nullptr;
    if (!field) {
        return false;
    }
    const PlayableArea& area = field->mPlayableArea;
    return area.left <= x && x <= area.right && area.top <= y && y <= area.bottom;
}

TokenCell IGameFieldController::screenToCell(float x, float y) const {
    const GameField* field = mOwner ? mOwner->mField : nullptr;
    if (!field || !field->getCamera()) {
        // (-1, -1) lies outside any field, so getCell returns null for it.
        return TokenCell{-1, -1};
    }
    KX::Matrix3 inverse;
    KX::Matrix3::inverse(field->getCamera()->mTransform, inverse);
    return field->worldToCell(inverse.transformPoint(KX::Vector2<float>(x, y)));
}

} // namespace M3
