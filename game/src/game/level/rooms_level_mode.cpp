/*
 * Moves a follow camera through the field's room elements one room at a time. While checking is
 * on, update looks at intervals for elements touching the current room that a running destroy goal
 * still needs; once none remain, the room's doors open and the move timer restarts. When it fires,
 * the camera glides to the next room and checking resumes unless that room is the last.
 */
#include "game/level/rooms_level_mode.h"

#include "game/core/camera.h"
#include "game/core/game_element.h"
#include "game/core/game_element_def.h"
#include "game/core/game_elements_manager.h"
#include "game/core/game_field.h"
#include "game/core/interior_door_game_element.h"
#include "game/core/level_goal.h"
#include "game/core/level_goals_controller.h"
#include "game/level/camera_behavior_follow_point.h"
#include "game/level/level_mode_start.h"
#include "game/level/match3_game_extension.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace M3 {

namespace {

// An element with no type name matches nothing.
bool hasType(const IGameElement* element, const char* type) {
    const char* name = element->getTypeName();
    return name && std::strcmp(name, type) == 0;
}

} // namespace

void RoomsLevelMode::start() {
    if (!mGame || !mGame->mField) {
        return;
    }
    GameField& field = *mGame->mField;
    mCameraBehavior = CameraBehaviorFollowPoint::installCentred(mGame, field, kRoomCells);
    standardModeStart(mGame, false);

    mRooms.clear();
    // Rooms keep the order in which the field lists its elements, and that order is the order they
    // are visited in.
    for (IGameElement* element : field.getElements()) {
        if (hasType(element, "RoomGameElement")) {
            mRooms.push_back(element);
        }
    }
    // The room index stays from the last play: a replay that ended in the
    // first room keeps the camera where the level puts it (the level's start
    // position shows that room), without a jump.
    if (!mRooms.empty()) {
        goToRoom(0, true);
        // A replay that stays in the first room keeps the camera as it is.
        if (mCurrentRoom >= 0 && mCurrentRoom < static_cast<int>(mRooms.size())) {
            showOneRoom(field, roomMiddle(mRooms[static_cast<size_t>(mCurrentRoom)]), field.getCamera()->mCentre);
        }
    }
    mMoveTimer.reset(kMoveDelay, &RoomsLevelMode::onMoveTimer, this);
    mChecking = 1;
}

// The view is 9 by 9 cells as the camera draws them, at its scale, around
// the place where the room's middle comes to rest on the screen: at a scale
// below 1 the same count of unscaled cells would show the next room beside
// the current one, cut off at the view's edge.
void RoomsLevelMode::showOneRoom(GameField& field, const KX::Vector2<float>& middle,
                                 const KX::Vector2<float>& cameraAtRest) {
    const Camera* camera = field.getCamera();
    if (!camera) {
        return;
    }
    // The room size is scaled by the camera's scale; the centre is the screen middle moved by how
    // far the room's middle lies from where the camera rests. With the middle at the resting
    // centre and 80-unit cells at scale 0.5, a 9-cell room gives a 360-wide viewport centred on
    // the screen.
    const float w = kRoomCells * field.mCellSize.x * std::fabs(camera->mScale.x);
    const float h = kRoomCells * field.mCellSize.y * std::fabs(camera->mScale.y);
    const float cx = camera->screenWidth() / 2.0f + (middle.x - cameraAtRest.x) * camera->mScale.x;
    const float cy = camera->screenHeight() / 2.0f + (middle.y - cameraAtRest.y) * camera->mScale.y;
    field.setCameraViewport(cx - w / 2.0f, cy - h / 2.0f, cx + w / 2.0f, cy + h / 2.0f);
}

RoomsLevelMode::Rect RoomsLevelMode::getElementRect(const IGameElement* element) const {
    const GameField& field = *mGame->mField;
    const TokenCell cell = field.worldToCell(element->mPosition);
    const ElementBox& b = element->mShape.bounds();
    int minX = 0;
    int minY = 0;
    int maxX = 0;
    int maxY = 0;
    // Extremes of the shape's set bits, as cell offsets from the element's own cell. They start at
    // 0, so the rectangle always reaches the element's cell.
    for (int y = b.y0; y <= b.y1; ++y) {
        for (int x = b.x0; x <= b.x1; ++x) {
            if (element->mShape.testBit(x, y)) {
                minX = std::min(minX, x);
                minY = std::min(minY, y);
                maxX = std::max(maxX, x);
                maxY = std::max(maxY, y);
            }
        }
    }
    const KX::Vector2<float> low = field.cellToWorld(cell.x + minX, cell.y + minY);
    const KX::Vector2<float> high = field.cellToWorld(cell.x + maxX, cell.y + maxY);
    return Rect{low.x, low.y, high.x, high.y};
}

RoomsLevelMode::Rect RoomsLevelMode::currentRoomRect() const {
    // With no current room (index -1 or past the end) the result is a default Rect.
    if (mCurrentRoom < 0 || mCurrentRoom >= static_cast<int>(mRooms.size())) {
        return Rect();
    }
    return getElementRect(mRooms[static_cast<size_t>(mCurrentRoom)]);
}

void RoomsLevelMode::goToRoom(int index, bool jump) {
    const int last = static_cast<int>(mRooms.size()) - 1;
    // With no rooms, last is -1 and the clamp gives -1, so nothing happens; an index past the end
    // stays on the last room.
    index = std::min(std::max(index, 0), last);
    if (index == mCurrentRoom || index < 0) {
        return;
    }
    mCurrentRoom = index;
    if (!mCameraBehavior) {
        return;
    }
    const GameField& field = *mGame->mField;
    const IGameElement* room = mRooms[static_cast<size_t>(index)];
    const ElementBox& b = room->mShape.bounds();
    // The far bound steps one cell further from zero so the camera limits cover the last row and
    // column: bounds 0..8 give limits 0..9.
    const int xe = b.x1 >= 0 ? b.x1 + 1 : b.x1 - 1;
    const int ye = b.y1 >= 0 ? b.y1 + 1 : b.y1 - 1;
    const TokenCell cell = field.worldToCell(room->mPosition);
    mCameraBehavior->mMinCell[0] = cell.x + b.x0;
    mCameraBehavior->mMinCell[1] = cell.y + b.y0;
    mCameraBehavior->mMaxCell[0] = cell.x + xe;
    mCameraBehavior->mMaxCell[1] = cell.y + ye;
    mCameraBehavior->setTarget(roomMiddle(room));
    if (jump) {
        mCameraBehavior->jumpToTarget();
    }
}

KX::Vector2<float> RoomsLevelMode::roomMiddle(const IGameElement* room) const {
    const GameField& field = *mGame->mField;
    const ElementBox& b = room->mShape.bounds();
    const int xe = b.x1 >= 0 ? b.x1 + 1 : b.x1 - 1;
    const int ye = b.y1 >= 0 ? b.y1 + 1 : b.y1 - 1;
    // World corners of the shape's bounds, the far one stepped as in goToRoom. Bounds 0..8 with
    // 80-unit cells give 0 and 720 from the element's position, so the middle sits 360 in.
    const KX::Vector2<float> a(room->mPosition.x + static_cast<float>(b.x0) * field.mCellSize.x,
                               room->mPosition.y + static_cast<float>(b.y0) * field.mCellSize.y);
    const KX::Vector2<float> z(room->mPosition.x + static_cast<float>(xe) * field.mCellSize.x,
                               room->mPosition.y + static_cast<float>(ye) * field.mCellSize.y);
    return KX::Vector2<float>((a.x + z.x) / 2.0f, (a.y + z.y) / 2.0f);
}

void RoomsLevelMode::update(float dt) {
    // The check time grows even while checking is off, so the first check after checking resumes
    // can come on the very next update.
    mCheckTime += dt;
    if (mChecking && mCheckTime > mCheckInterval) {
        mCheckTime = 0.0f;
        checkRoomCleared();
    }
    mMoveTimer.update(dt);
}

// Only running goals count: a destroy-by-type goal matches the element's def type, a
// destroy-by-name goal its def name. Missing goals, manager or def give false.
bool RoomsLevelMode::isNeededByRunningGoal(const IGameElement* element) const {
    if (!mGame->mGoals || !mGame->mElementsManager) {
        return false;
    }
    const GameElementDef* def = mGame->mElementsManager->getDefByIndex(element->mDefIndex);
    if (!def) {
        return false;
    }
    for (const ILevelGoal* goal : mGame->mGoals->getGoals()) {
        if (goal->getStatus() != GoalRunning) {
            continue;
        }
        const char* type = goal->getTypeName();
        if (std::strcmp(type, "LevelGoalDestroyGameElementsByType") == 0 &&
            static_cast<const LevelGoalDestroyGameElementsByType*>(goal)->mGameElementType == def->mType) {
            return true;
        }
        if (std::strcmp(type, "LevelGoalDestroyGameElementsByName") == 0 &&
            static_cast<const LevelGoalDestroyGameElementsByName*>(goal)->mGameElementName == def->mName) {
            return true;
        }
    }
    return false;
}

void RoomsLevelMode::checkRoomCleared() {
    if (!mGame || !mGame->mField) {
        return;
    }
    mBlockers.clear();
    const Rect room = currentRoomRect();
    for (IGameElement* element : mGame->mField->getElements()) {
        // Elements that touch the room rectangle count as blockers, not only those inside it.
        if (touches(getElementRect(element), room) && isNeededByRunningGoal(element)) {
            mBlockers.push_back(element);
        }
    }
    if (!mBlockers.empty()) {
        return;
    }
    // Checking stops here so the doors open once; the move timer takes over.
    openDoors();
    mMoveTimer.restart();
    mChecking = 0;
}

void RoomsLevelMode::openDoors() {
    const Rect room = currentRoomRect();
    for (IGameElement* element : mGame->mField->getElements()) {
        if (hasType(element, "InteriorDoorGameElement") && touches(getElementRect(element), room)) {
            static_cast<InteriorDoorGameElement*>(element)->openDoor();
        }
    }
}

void RoomsLevelMode::onMoveTimer(RepeatingTimer* timer, void* self) {
    auto* mode = static_cast<RoomsLevelMode*>(self);
    mode->goToRoom(mode->mCurrentRoom + 1, false);
    // In the last room checking stays off, so this mode neither checks its blockers nor opens its
    // doors.
    mode->mChecking = mode->mCurrentRoom != static_cast<int>(mode->mRooms.size()) - 1 ? 1 : 0;
    // Stopped after one move; checkRoomCleared restarts it for the next room.
    timer->stop();
}

} // namespace M3
