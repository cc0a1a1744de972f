#include "game/core/game_field_controller.h"

namespace M3 {

void IGameFieldController::lockFor(float seconds) {
    mLocked = 1;
    mUnlockInterval = seconds;
    mUnlockTimer.restart();
}

void IGameFieldController::pollUnlockTimer() {
    if (mUnlockInterval >= 0.0f && mUnlockTimer.getElapsed() > mUnlockInterval) {
        mUnlockInterval = -1.0f;
        unlock();
    }
}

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

} // namespace M3
