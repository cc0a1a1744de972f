/*
 * Runs a path level. start finds the path, start and booster elements, builds a PathFinder over
 * the path element's cells and puts the creature on the start cell. Each update leads the camera
 * ahead of the creature and sets the board's gravity from the first token on the path. It also
 * reserves the straight run ahead and steps the creature one cell at a time once the next cell
 * holds no token. mFinished, read by the PathGoal that start adds, is set whenever no path
 * remains.
 */
#include "game/level/path_level_mode.h"

#include "game/core/board_scene_loader.h"
#include "game/core/camera.h"
#include "game/core/game_element.h"
#include "game/core/game_field.h"
#include "game/core/level_goals_controller.h"
#include "game/core/marker_game_elements.h"
#include "game/level/camera_behavior_follow_point.h"
#include "game/level/level_mode_start.h"
#include "game/level/match3_game_extension.h"
#include "game/level/path_finder.h"
#include "game/level/path_goal.h"
#include "game/level/path_visuals.h"
#include "log_system.h"
#include "scene/scene_node.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace M3 {

namespace {

bool sameCell(TokenCell a, TokenCell b) { return a.x == b.x && a.y == b.y; }

TokenCell stepBetween(TokenCell from, TokenCell to) { return TokenCell{to.x - from.x, to.y - from.y}; }

bool hasToken(const GameField& field, TokenCell cell) {
    const GameFieldCell* c = field.getCell(cell.x, cell.y);
    return c && c->mToken;
}

void setReserved(GameField& field, TokenCell cell, uint8_t value) {
    if (GameFieldCell* c = field.getCell(cell.x, cell.y)) {
        c->mReserved = value;
    }
}

} // namespace

PathLevelMode::~PathLevelMode() { freeLevel(); }

// Deletes only what the mode made (creature scene, finder, visuals); element and camera-behaviour
// pointers are just forgotten. Runs before each start and from the destructor.
void PathLevelMode::freeLevel() {
    delete mCreature;
    mCreature = nullptr;
    delete mFinder;
    mFinder = nullptr;
    delete mVisuals;
    mVisuals = nullptr;
    mPathElement = nullptr;
    mStartElement = nullptr;
    mBoosters.clear();
    mPath.clear();
    mPathCells.clear();
    mCameraBehavior = nullptr;
}

// A step of +x gives 2, -x gives 3, -y gives 1 and +y gives 0. Any other step, (0,0) included,
// gives -1, and updateFallDirection then leaves gravity as it is.
int PathLevelMode::gravityForStep(TokenCell step) {
    if (step.x == 1 && step.y == 0) {
        return 2;
    }
    if (step.x == -1 && step.y == 0) {
        return 3;
    }
    if (step.x == 0 && step.y == -1) {
        return 1;
    }
    if (step.x == 0 && step.y == 1) {
        return 0;
    }
    return -1;
}

// Goes through the gravity: +x gives 0, -x gives 1, -y gives 2, +y gives 3, otherwise 255.
int PathLevelMode::markerForStep(TokenCell step) {
    switch (gravityForStep(step)) {
    case 2:
        return 0;
    case 3:
        return 1;
    case 1:
        return 2;
    case 0:
        return 3;
    default:
        return 255;
    }
}

void PathLevelMode::start() {
    freeLevel();
    if (!mGame || !mGame->mField) {
        return;
    }
    GameField& field = *mGame->mField;
    mCameraBehavior = CameraBehaviorFollowPoint::installCentred(mGame, field, 8.5f);
    standardModeStart(mGame, false);

    mGoalCell = TokenCell{kGoalX, kGoalY};
    mVisuals = new PathVisuals(&field);

    for (IGameElement* element : field.getElements()) {
        const char* type = element->getTypeName();
        if (!type) {
            continue;
        }
        // With several path or start elements the last one met wins; every booster is kept.
        if (std::strcmp(type, "PathGameElement") == 0) {
            mPathElement = element;
        } else if (std::strcmp(type, "PathStartGameElement") == 0) {
            mStartElement = element;
        } else if (std::strcmp(type, "PathBoosterGameElement") == 0) {
            mBoosters.push_back(element);
        }
    }

    std::vector<ElementCell> covered;
    if (mPathElement) {
        mPathElement->getCoveredCells(covered, &field);
    }
    for (const ElementCell& cell : covered) {
        mPathCells.push_back(TokenCell{cell.x, cell.y});
    }
    // Without a path element the finder allows no cell, so no way is found and the first update
    // marks the goal finished.
    mFinder = new PathFinder(&field, mPathCells);
    mVisuals->setCells(mPathCells);

    // Without a start element the creature starts at the cell of a default-constructed point.
    const KX::Vector2<float> startPoint = mStartElement ? mStartElement->mPosition : KX::Vector2<float>();
    mCreatureCell = field.worldToCell(startPoint);
    mPosition = field.cellToWorld(mCreatureCell.x, mCreatureCell.y);
    mStepTarget = mPosition;
    mStepDirection = TokenCell{0, 0};
    mStepping = false;
    mSpeed = kSpeed;
    mLastDirection = TokenCell{0, 0};
    mLastFallDirection = TokenCell{0, 0};
    mCreature = loadBoardScene("lizun_xml");
    // mLastDirection is zero here, so the camera jumps straight onto the creature.
    aimCamera(true);

    if (mGame->mGoals) {
        mGame->mGoals->mGoals.push_back(new PathGoal(this));
    }
    // Makes the first update search the path.
    mRepath = 1;
    mStopped = 0;
    mFinished = 0;
    if (!mPathElement || !mStartElement) {
        KX::writeLog("PathLevelMode: the level has no %s; the creature has no path to walk",
                     mPathElement ? "PathStartGameElement" : "PathGameElement");
    }
}

void PathLevelMode::aimCamera(bool jump) {
    if (!mGame || !mGame->mField || !mCameraBehavior) {
        return;
    }
    const GameField& field = *mGame->mField;
    // E.g. a creature at (100, 50) with last direction (1, 0), cell width 40 and gravity 2 leads
    // by 4 cells, giving a target of (260, 50).
    const float lead = (field.mGravityDirection == 0 || field.mGravityDirection == 2) ? 4.0f : 3.0f;
    const KX::Vector2<float> point(mPosition.x + static_cast<float>(mLastDirection.x) * field.mCellSize.x * lead,
                                   mPosition.y + static_cast<float>(mLastDirection.y) * field.mCellSize.y * lead);
    mCameraBehavior->setTarget(point);
    if (jump) {
        mCameraBehavior->jumpToTarget();
    }
}

void PathLevelMode::update(float dt) {
    if (!mGame || !mGame->mField) {
        return;
    }
    GameField& field = *mGame->mField;
    aimCamera(false);
    updateFallDirection();
    moveCreature(dt);
    if (mCreature && field.getCamera()) {
        mCreature->updateWithWorldMatrix(
            dt, KX::Matrix3::translation(mPosition.x, mPosition.y) * field.getCamera()->mTransform);
    }
    if (mVisuals) {
        mVisuals->update(dt);
    }
}

void PathLevelMode::updateFallDirection() {
    GameField& field = *mGame->mField;
    // E.g. for a creature at (0,0), path (1,0),(2,0),(2,1) and a token on (2,1), the step changes
    // at (2,0), so turn is (2,0) and direction is (0,1). Gravity becomes 0 and marker 3 is shown
    // at (2,0). With no token on the path, direction stays (0,0) and gravity is kept.
    TokenCell previous = mCreatureCell;
    TokenCell seen{0, 0};
    TokenCell turn = mCreatureCell;
    TokenCell direction{0, 0};
    for (const TokenCell& cell : mPath) {
        if (!field.getCell(cell.x, cell.y)) {
            continue;
        }
        const TokenCell d = stepBetween(previous, cell);
        if (!sameCell(d, seen)) {
            turn = previous;
            seen = d;
        }
        if (hasToken(field, cell)) {
            direction = d;
            break;
        }
        previous = cell;
    }

    const int gravity = gravityForStep(direction);
    if (gravity >= 0) {
        field.mGravityDirection = gravity;
    }
    if (!sameCell(direction, mLastFallDirection) && !sameCell(direction, TokenCell{0, 0})) {
        mLastFallDirection = direction;
        if (mVisuals) {
            mVisuals->showFallDirection(turn, markerForStep(direction));
        }
    }

    if (mRepath) {
        if (mFinder) {
            // This copies the path, since the finder reuses its vector and moveCreature erases
            // from the front of mPath.
            mPath = mFinder->findPath(mCreatureCell, mGoalCell);
        }
        // Without a way the goal counts as reached: nothing the player does
        // could make one, and a broken level must not stop the campaign.
        reserveAhead();
        // Cleared only after reserveAhead, which re-reserves while it is set even when the
        // direction is unchanged.
        mRepath = 0;
    } else {
        reserveAhead();
    }
    mFinished = mPath.empty() ? 1 : 0;
}

bool PathLevelMode::isInPath(TokenCell cell) const {
    return std::any_of(mPath.begin(), mPath.end(), [cell](const TokenCell& c) { return sameCell(c, cell); });
}

bool PathLevelMode::isFreshBoosterCell(TokenCell cell) const {
    std::vector<ElementCell> covered;
    for (IGameElement* element : mBoosters) {
        // The cast holds because start fills mBoosters only with elements typed
        // PathBoosterGameElement.
        auto* booster = static_cast<PathBoosterGameElement*>(element);
        if (booster->mUsed) {
            continue;
        }
        booster->getCoveredCells(covered, mGame->mField);
        for (const ElementCell& c : covered) {
            if (c.x == cell.x && c.y == cell.y) {
                return true;
            }
        }
    }
    return false;
}

void PathLevelMode::reserveAhead() {
    if (mPath.empty()) {
        return;
    }
    const TokenCell c = mCreatureCell;
    const TokenCell a = mPath.front();
    const TokenCell step = stepBetween(c, a);
    // Nothing to do when the creature already stands on the next path cell, or when this
    // direction's run was reserved before and no new path came.
    if (sameCell(a, c) || (sameCell(step, mLastDirection) && !mRepath)) {
        return;
    }
    mLastDirection = step;
    GameField& field = *mGame->mField;
    // The booster cell itself is reserved before stopping. E.g. creature (0,0) and path
    // (1,0),(2,0),(3,0),(3,1) reserve (1,0),(2,0),(3,0), and the loop stops since (4,0) is off the
    // path.
    for (TokenCell cell = a; isInPath(cell); cell = TokenCell{cell.x + step.x, cell.y + step.y}) {
        setReserved(field, cell, 1);
        if (isFreshBoosterCell(cell)) {
            break;
        }
    }
}

void PathLevelMode::moveCreature(float dt) {
    if (mPath.empty()) {
        return;
    }
    GameField& field = *mGame->mField;
    // A step starts only once the next path cell holds no token, and never while mStopped is set,
    // which start clears.
    if (!mStepping && !mStopped) {
        const TokenCell next = mPath.front();
        mStepTarget = field.cellToWorld(next.x, next.y);
        if (hasToken(field, next)) {
            return;
        }
        mStepping = true;
        mCreatureCell = field.worldToCell(mPosition);
        mStepDirection = stepBetween(mCreatureCell, next);
    }
    if (!mStepping) {
        return;
    }
    const float dx = mStepTarget.x - mPosition.x;
    const float dy = mStepTarget.y - mPosition.y;
    const float distance = std::sqrt(dx * dx + dy * dy);
    const float travel = dt * mSpeed;
    // Moves at most travel units and snaps once closer than that, so it never overshoots: travel 6
    // from 10 away moves 6, and the next frame snaps. A zero distance also snaps, avoiding a
    // division by zero.
    if (distance >= travel && distance > 0.0f) {
        mPosition.x += dx / distance * travel;
        mPosition.y += dy / distance * travel;
        return;
    }
    mPosition = mStepTarget;
    mPath.erase(mPath.begin());
    mStepping = false;
    if (isFreshBoosterCell(field.worldToCell(mPosition))) {
        mStopped = 1;
    }
    if (!mStopped) {
        // mCreatureCell still names the cell just left, so that reservation is released. At a
        // fresh booster it stays reserved.
        setReserved(field, mCreatureCell, 0);
    }
    // The creature now rests on the cell it reached: the fall direction,
    // the reservations and the camera measure from there, not from the cell
    // it left.
    mCreatureCell = field.worldToCell(mPosition);
}

void PathLevelMode::drawUnderTokens() {
    if (mVisuals) {
        mVisuals->drawCells();
    }
}

void PathLevelMode::drawOverTokens() {
    if (mCreature) {
        AE::renderScene(mCreature);
    }
    if (mVisuals) {
        mVisuals->drawFallDirection();
    }
}

} // namespace M3
