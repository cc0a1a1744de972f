/*
 * Drives swap-based levels: pressing, dragging or clicking two neighbouring tokens selects them,
 * startSwap exchanges them in their cells at once and sets them moving, and updatePendingSwaps
 * waits for both to arrive, then destroys the lines they made or sends them back. Each update also
 * destroys lines that formed among resting tokens, without score before the first move, and keeps
 * a view area built from the camera and the playable area. Every move-check interval it lists the
 * possible moves to play hint markers or to ask for a shuffle. findMatch builds a line group from
 * the horizontal and vertical runs of one group through a cell.
 */
#include "game/core/game_field_controller_swap.h"

#include "game/core/board_scene_loader.h"
#include "game/core/camera.h"
#include "game/core/game_field.h"
#include "game/core/game_field_token_component.h"
#include "game/core/game_field_token_component_def.h"
#include "game/core/game_field_token_manager.h"
#include "game/core/game_field_token_spawner.h"
#include "game/core/level_stats.h"
#include "game/core/match3_game_base.h"
#include "game/shell/app_input_event.h"
#include "game/shell/game_message.h"
#include "game/shell/game_message_dispatcher.h"
#include "fatal_error.h"
#include "scene/marker.h"
#include "scene/scene_node.h"

#include <algorithm>
#include <cmath>

namespace M3 {

namespace {

// A countdown at or below this tiny value counts as run out, so a remainder left by float rounding
// does not put the check off by a frame.
constexpr float kCountdownEpsilon = 1.0f / 8388608.0f;

int squaredDistance(const TokenCell& a, const TokenCell& b) {
    const int dx = a.x - b.x;
    const int dy = a.y - b.y;
    return dx * dx + dy * dy;
}

bool sameCell(const TokenCell& a, const TokenCell& b) { return a.x == b.x && a.y == b.y; }

// Looks at every layer up to kMaxLayers, unlike topStaysInPlace which reads the top one alone.
bool stayInPlaceOnSwap(const GameFieldToken* token) {
    for (int i = 0; i < token->mComponentCount && i < GameFieldToken::kMaxLayers; ++i) {
        const GameFieldTokenComponent* component = token->mComponents[i];
        if (component && component->mDef && component->mDef->mStayInPlaceOnSwap) {
            return true;
        }
    }
    return false;
}

// The top layer is the last of at most kMaxLayers; a token with no layers gives top -1 and false.
bool topStaysInPlace(const GameFieldToken* token) {
    const int top = std::min(token->mComponentCount, static_cast<int32_t>(GameFieldToken::kMaxLayers)) - 1;
    const GameFieldTokenComponent* component = top >= 0 ? token->mComponents[top] : nullptr;
    return component && component->mDef && component->mDef->mStayInPlaceOnSwap;
}

} // namespace

// A run keeps each token once and silently stops growing at MatchGroup::kMaxTokens.
void GameFieldControllerSwap::Run::add(GameFieldToken* token) {
    if (mCount >= MatchGroup::kMaxTokens) {
        return;
    }
    for (int i = 0; i < mCount; ++i) {
        if (mTokens[i] == token) {
            return;
        }
    }
    mTokens[mCount++] = token;
}

// Both selection cursors come from the same scene and start playing; a failed load leaves its slot
// null, which the drawing and placing loops skip.
GameFieldControllerSwap::GameFieldControllerSwap(Match3GameBase* owner) : IGameFieldController(owner) {
    for (AE::ISceneNode*& cursor : mCursors) {
        cursor = loadBoardScene("token_selection_cursor_xml");
        if (cursor) {
            cursor->setPlaying(true, true);
        }
    }
}

GameFieldControllerSwap::~GameFieldControllerSwap() {
    for (AE::ISceneNode*& cursor : mCursors) {
        delete cursor;
        cursor = nullptr;
    }
}

int GameFieldControllerSwap::groupOf(const GameFieldToken* token) {
    return GameFieldToken::getGroup(token->mComponents, token->mComponentCount);
}

GameField* GameFieldControllerSwap::field() const { return mOwner ? mOwner->mField : nullptr; }

// asSender names this controller as the message's sender; otherwise the sender stays null.
void GameFieldControllerSwap::send(int type, intptr_t param0, intptr_t param1, intptr_t object, bool asSender) {
    GameMessage message;
    message.mType = type;
    message.mParam0 = param0;
    message.mParam1 = param1;
    message.mObject = object;
    message.mSender = asSender ? this : nullptr;
    sendGameMessage(message);
}

// Idle time grows only while the player could move. The view area is refreshed before
// checkAvailableMoves reads it through isCellInView, and cascades are destroyed before arrived
// swaps are judged.
void GameFieldControllerSwap::update(float dt) {
    mIdleTime += mActive && !mLocked ? dt : 0.0f;
    if (!mActive) {
        // Lines are destroyed also while the player may not move.
        destroyCascadeMatches();
        return;
    }
    pollUnlockTimer();
    updateViewArea();
    destroyCascadeMatches();
    updatePendingSwaps();
    checkAvailableMoves(dt);
    updateCursors(dt);
}

void GameFieldControllerSwap::draw() { drawCursors(); }

// A cursor whose cell is the one still held down is not drawn.
void GameFieldControllerSwap::drawCursors() {
    for (int i = 0; i < mSelectionCount && i < 2; ++i) {
        if (!mCursors[i] || (mHolding && sameCell(mSelection[i], mPressedCell))) {
            continue;
        }
        AE::renderScene(mCursors[i]);
    }
}

void GameFieldControllerSwap::updateCursors(float dt) {
    GameField* board = field();
    if (!board) {
        return;
    }
    // Each cursor is placed at the world corner of its selected cell and then taken through the
    // camera transform.
    for (int i = 0; i < mSelectionCount && i < 2; ++i) {
        if (!mCursors[i]) {
            continue;
        }
        const KX::Vector2<float> at = board->cellToWorld(mSelection[i].x, mSelection[i].y);
        mCursors[i]->updateWithWorldMatrix(dt, KX::Matrix3::translation(at.x, at.y) * board->getCamera()->mTransform);
    }
}

// Selecting needs a token that is not chained, not being destroyed or shuffled, and swappable;
// unlike movableCell it need not be resting.
bool GameFieldControllerSwap::isSelectable(const TokenCell& cell) const {
    GameField* board = field();
    GameFieldCell* at = board ? board->getCell(cell.x, cell.y) : nullptr;
    if (!at || !at->mToken || at->mChained) {
        return false;
    }
    const GameFieldToken* token = at->mToken;
    return token->mState != TokenDestroying && token->mState != TokenShuffling && GameFieldToken::isSwapable(token);
}

// A press on a usable cell starts a hold and selects it. A release ends the hold and also selects
// the release cell when it differs; while held, reaching a direct neighbour of the pressed cell
// ends the hold as a drag. Either way a cell that cannot be used clears the whole selection, and
// two neighbouring selected cells are swapped.
int GameFieldControllerSwap::onInput(const AppInputEvent& event) {
    if (!mActive || mLocked) {
        return 0;
    }
    const float sx = static_cast<float>(event.mCursor.x);
    const float sy = static_cast<float>(event.mCursor.y);
    const TokenCell cell = screenToCell(sx, sy);
    int result = 0;
    bool selected = false;
    if (event.mLeftPressed && isInPlayableArea(sx, sy) && isSelectable(cell) && !isRestricted(cell.x, cell.y)) {
        mPressedCell = cell;
        mHolding = 1;
        selectCell(cell);
    }
    if (event.mLeftReleased && mHolding) {
        mReleasedCell = cell;
        mHolding = 0;
        // 1 tells the caller a hold ended, by release or by drag; everything else returns 0.
        result = 1;
        selected = true;
        if (!sameCell(cell, mPressedCell)) {
            selectCell(cell);
        }
        if (isRestricted(cell.x, cell.y) || !isSelectable(cell)) {
            clearSelection();
        }
    } else if (!event.mLeftReleased && mHolding && squaredDistance(cell, mPressedCell) == 1) {
        // The drag: the swap starts as soon as the pointer reaches a neighbour.
        mHolding = 0;
        result = 1;
        selected = true;
        selectCell(cell);
        if (isRestricted(cell.x, cell.y) || !isSelectable(cell)) {
            clearSelection();
        }
    }
    // selectCell never leaves two equal or distant cells selected, so here they are direct
    // neighbours. trySwap turns the pair round once more, so the first selection's token is the
    // one startSwap moves.
    if (selected && mSelectionCount == 2 && squaredDistance(mSelection[0], mSelection[1]) <= 1) {
        trySwap(mSelection[1], mSelection[0]);
        clearSelection();
    }
    // Any press or release resets the idle time, even one off the board or while nothing is
    // selectable.
    if (event.mLeftPressed || event.mLeftReleased) {
        mIdleTime = 0.0f;
    }
    return result;
}

// A null token, or a layer without a scene or without the marker, is skipped.
void GameFieldControllerSwap::playTokenMarker(GameFieldToken* token, const char* marker) {
    if (!token) {
        return;
    }
    for (int i = 0; i < token->mComponentCount && i < GameFieldToken::kMaxLayers; ++i) {
        GameFieldTokenComponent* component = token->mComponents[i];
        AE::ISceneNode* scene = component && component->mResource ? component->mResource->mScene : nullptr;
        if (!scene) {
            continue;
        }
        if (AE::Marker* found = scene->getMarker(marker)) {
            found->play(true);
        }
    }
}

// With two selected, the oldest is unselected and the pair shifts: (A, B) plus C gives (B, C). The
// same cell twice collapses to one selection without replaying select. Two cells further apart
// than neighbours restart at the new cell: A at (1, 1) then B at (3, 1) has squared distance 4, so
// A is unselected and B stands alone. A single selection is announced with TokenClicked.
void GameFieldControllerSwap::selectCell(const TokenCell& cell) {
    GameField* board = field();
    auto tokenAt = [board](const TokenCell& at) -> GameFieldToken* {
        GameFieldCell* c = board ? board->getCell(at.x, at.y) : nullptr;
        return c ? c->mToken : nullptr;
    };
    if (mSelectionCount == 2) {
        playTokenMarker(tokenAt(mSelection[0]), "unselect");
        mSelection[0] = mSelection[1];
        mSelection[1] = cell;
    } else {
        mSelection[mSelectionCount++] = cell;
    }
    bool kept = true;
    if (mSelectionCount == 2 && sameCell(mSelection[0], mSelection[1])) {
        mSelectionCount = 1;
        kept = false;
    }
    if (kept && mSelectionCount == 2 && squaredDistance(mSelection[0], mSelection[1]) > 1) {
        playTokenMarker(tokenAt(mSelection[0]), "unselect");
        mSelection[0] = cell;
        mSelectionCount = 1;
    }
    if (kept) {
        playTokenMarker(tokenAt(mSelection[mSelectionCount - 1]), "select");
        // A fresh single selection restarts the first cursor's animation from the beginning.
        if (mSelectionCount == 1 && mCursors[0]) {
            mCursors[0]->setTime(0.0f, true);
        }
    }
    if (mSelectionCount == 1) {
        send(TokenClicked, mSelection[0].x, mSelection[0].y, 0, false);
    }
}

// Every selected token plays unselect before the count drops to zero; an empty cell yields a null
// token, which playTokenMarker ignores.
void GameFieldControllerSwap::clearSelection() {
    GameField* board = field();
    for (int i = 0; i < mSelectionCount; ++i) {
        GameFieldCell* cell = board ? board->getCell(mSelection[i].x, mSelection[i].y) : nullptr;
        playTokenMarker(cell ? cell->mToken : nullptr, "unselect");
    }
    mSelectionCount = 0;
}

// Only two resting tokens start a swap; tokens already moving, swapping or being destroyed are
// left alone.
void GameFieldControllerSwap::trySwap(const TokenCell& a, const TokenCell& b) {
    GameField* board = field();
    GameFieldCell* ca = board ? board->getCell(a.x, a.y) : nullptr;
    GameFieldCell* cb = board ? board->getCell(b.x, b.y) : nullptr;
    if (ca && cb && ca->mToken && cb->mToken && ca->mToken->mState == TokenResting &&
        cb->mToken->mState == TokenResting) {
        startSwap(b, a, TokenSwapping);
    }
}

// Fails when the pending list is full, the cells are not neighbours, either cell is off the field,
// or either holds no token. The cells exchange their tokens at once, before any movement; each
// token gets its new cell and target and a speed of twice the cell diagonal along the straight
// line from where it is. With 105 by 105 cells the speed is 2 × 148.5, about 297. The record holds
// the cells with the tokens now in them, so updatePendingSwaps can tell when something else
// changed either cell.
bool GameFieldControllerSwap::startSwap(const TokenCell& from, const TokenCell& to, int state) {
    GameField* board = field();
    GameFieldCell* cellFrom = board ? board->getCell(from.x, from.y) : nullptr;
    GameFieldCell* cellTo = board ? board->getCell(to.x, to.y) : nullptr;
    if (mPendingSwapCount >= kMaxPendingSwaps || squaredDistance(from, to) > 1 || !cellFrom || !cellTo ||
        !cellFrom->mToken || !cellTo->mToken) {
        return false;
    }
    const float speed = 2.0f * board->mCellSize.length();
    GameFieldToken* moving = cellFrom->mToken;
    GameFieldToken* other = cellTo->mToken;
    auto head = [&](GameFieldToken* token, const TokenCell& cell) {
        token->mCell = cell;
        token->mState = state;
        token->mTarget = board->cellToWorld(cell.x, cell.y);
        KX::Vector2<float> direction(token->mTarget.x - token->mPosition.x, token->mTarget.y - token->mPosition.y);
        direction.normalize();
        token->mVelocity = KX::Vector2<float>(direction.x * speed, direction.y * speed);
    };
    head(moving, to);
    head(other, from);
    cellTo->mToken = moving;
    cellFrom->mToken = other;
    PendingSwap& swap = mPendingSwaps[mPendingSwapCount++];
    swap.cellA = cellTo;
    swap.cellB = cellFrom;
    swap.tokenA = moving;
    swap.tokenB = other;
    return true;
}

// Snaps the token onto the corner of the cell it now names and stops it, whatever state it was in.
void GameFieldControllerSwap::stopTokenSwap(GameFieldToken* token) {
    GameField* board = field();
    if (!token || !board) {
        return;
    }
    token->mState = TokenResting;
    token->mPosition = board->cellToWorld(token->mCell.x, token->mCell.y);
    token->mTarget = token->mPosition;
    token->mVelocity = KX::Vector2<float>(0.0f, 0.0f);
}

// Ends the opening, so cascades are destroyed and scored from now on.
void GameFieldControllerSwap::countMove() {
    mOpening = false;
    if (mOwner && mOwner->mLevelStats) {
        ++mOwner->mLevelStats->mMoves;
    }
    send(MoveMade, 0, 0, 0, false);
}

// A finished swap is replaced by the last entry and the same index is looked at again, so i
// advances only past swaps still under way.
void GameFieldControllerSwap::updatePendingSwaps() {
    GameField* board = field();
    if (!board) {
        return;
    }
    int i = 0;
    while (i < mPendingSwapCount) {
        // A copy, since removeSwap overwrites the slot while these values are still needed.
        const PendingSwap swap = mPendingSwaps[i];
        auto removeSwap = [&]() { mPendingSwaps[i] = mPendingSwaps[--mPendingSwapCount]; };
        if (swap.cellA->mToken != swap.tokenA || swap.cellB->mToken != swap.tokenB) {
            // Something else changed the cells: a token that still swaps and
            // still stands in its cell rests there.
            for (GameFieldToken* token : {swap.tokenA, swap.tokenB}) {
                GameFieldCell* home = board->getCell(token->mCell.x, token->mCell.y);
                if (home && home->mToken == token && token->mState >= TokenSwapping &&
                    token->mState <= TokenSwapBackArrived) {
                    stopTokenSwap(token);
                }
            }
            removeSwap();
            continue;
        }
        // Both arrived: a line through either new cell keeps the exchange.
        if (swap.tokenA->mState == TokenSwapArrived && swap.tokenB->mState == TokenSwapArrived) {
            const TokenCell a{swap.cellA->x, swap.cellA->y};
            const TokenCell b{swap.cellB->x, swap.cellB->y};
            MatchGroup groupA;
            MatchGroup groupB;
            findMatch(groupA, a, false, false);
            findMatch(groupB, b, false, false);
            const bool matched = groupA.mMatched || groupB.mMatched;
            if (matched) {
                stopTokenSwap(swap.tokenA);
                stopTokenSwap(swap.tokenB);
                if (groupA.mMatched) {
                    board->destroyMatchGroup(groupA, DestroyByMove);
                    sendCameraFocus(groupA);
                }
                // Group A's tokens are being destroyed now and no longer take part.
                findMatch(groupB, b, false, false);
                if (groupB.mMatched) {
                    board->destroyMatchGroup(groupB, DestroyByMove);
                    sendCameraFocus(groupB);
                }
            }
            removeSwap();
            // Whether lines were made or not, a stay-in-place layer on either token stops both in
            // the cells they now hold, sends SwapTriggered with both tokens and counts as a move.
            if (stayInPlaceOnSwap(swap.tokenA) || stayInPlaceOnSwap(swap.tokenB)) {
                stopTokenSwap(swap.tokenA);
                stopTokenSwap(swap.tokenB);
                send(SwapTriggered, GameMessage::fromPointer(swap.tokenA), 0, GameMessage::fromPointer(swap.tokenB),
                     false);
                countMove();
            } else if (matched) {
                countMove();
            } else {
                // No line and no such layer: the tokens head back to their old cells as a new
                // pending swap, in the swapping-back state.
                startSwap(b, a, TokenSwappingBack);
            }
            continue;
        }
        // The way back is done: both rest in their old cells and the record is dropped.
        if (swap.tokenA->mState == TokenSwapBackArrived && swap.tokenB->mState == TokenSwapBackArrived) {
            stopTokenSwap(swap.tokenA);
            stopTokenSwap(swap.tokenB);
            removeSwap();
            continue;
        }
        ++i;
    }
}

// Forgets swaps, selection and hold without touching any token or playing markers.
void GameFieldControllerSwap::clearPendingSwaps() {
    mPendingSwapCount = 0;
    mSelectionCount = 0;
    mHolding = 0;
}

bool GameFieldControllerSwap::isTokenInPendingSwap(const GameFieldToken* token) const {
    for (int i = 0; i < mPendingSwapCount; ++i) {
        if (mPendingSwaps[i].tokenA == token || mPendingSwaps[i].tokenB == token) {
            return true;
        }
    }
    return false;
}

void GameFieldControllerSwap::onGameMessage(GameMessage& message) {
    if (message.mType == LevelStarted) {
        // The level loader has rebuilt the board: pending swaps would point
        // into freed clusters and at returned tokens.
        clearPendingSwaps();
        removeStartMatches();
        // Until the player's first move, lines go without points, also
        // those that form under a booster's work: boosters alone win nothing.
        mOpening = true;
    }
}

void GameFieldControllerSwap::sendCameraFocus(const MatchGroup& group) {
    send(CameraFocus, group.mCell.x, group.mCell.y, 0, true);
}

// Walks from the cell, itself included, one step at a time in one direction, adding tokens until a
// cell is off the field or empty, or its token is being destroyed, of another group, not resting
// while restingOnly, or out of view while inViewOnly. Group -1 collects nothing.
void GameFieldControllerSwap::collectRun(Run& run, int group, const TokenCell& cell, const TokenCell& direction,
                                         bool restingOnly, bool inViewOnly) {
    GameField* field = mOwner ? mOwner->mField : nullptr;
    if (!field || group == -1) {
        return;
    }
    TokenCell at = cell;
    for (;;) {
        GameFieldCell* current = field->getCell(at.x, at.y);
        if (!current || !current->mToken) {
            return;
        }
        GameFieldToken* token = current->mToken;
        if (token->mState == TokenDestroying || (restingOnly && token->mState != TokenResting) ||
            groupOf(token) != group || (inViewOnly && !isCellInView(at))) {
            return;
        }
        run.add(token);
        at.x += direction.x;
        at.y += direction.y;
    }
}

void GameFieldControllerSwap::collectHorizontalRun(Run& run, const TokenCell& cell, int group, bool restingOnly,
                                                   bool inViewOnly) {
    collectRun(run, group, cell, TokenCell{-1, 0}, restingOnly, inViewOnly);
    // The cell itself was looked at by the first walk: the second starts past
    // it, and only when the cell took part.
    if (run.mCount > 0) {
        collectRun(run, group, TokenCell{cell.x + 1, cell.y}, TokenCell{1, 0}, restingOnly, inViewOnly);
    }
}

void GameFieldControllerSwap::collectVerticalRun(Run& run, const TokenCell& cell, int group, bool restingOnly,
                                                 bool inViewOnly) {
    collectRun(run, group, cell, TokenCell{0, -1}, restingOnly, inViewOnly);
    if (run.mCount > 0) {
        collectRun(run, group, TokenCell{cell.x, cell.y + 1}, TokenCell{0, 1}, restingOnly, inViewOnly);
    }
}

// For L and T shapes: each token of a line is tried in turn as the start of a crossing run, and
// the first crossing of three or more replaces cross; otherwise cross keeps what it had. A row
// (2,5) (3,5) (4,5) with (4,3) and (4,4) above finds the column (4,3) (4,4) (4,5) from the token
// at (4,5).
void GameFieldControllerSwap::extendCrossRun(Run& cross, bool searchHorizontally, const Run& run,
                                             const TokenCell& cell, bool restingOnly, bool inViewOnly) {
    (void)cell; // every crossing line starts from a token of the run, the cell's own first
    for (int i = 0; i < run.mCount; ++i) {
        const GameFieldToken* token = run.mTokens[i];
        Run candidate;
        if (searchHorizontally) {
            collectHorizontalRun(candidate, token->mCell, groupOf(token), restingOnly, inViewOnly);
        } else {
            collectVerticalRun(candidate, token->mCell, groupOf(token), restingOnly, inViewOnly);
        }
        if (candidate.mCount >= 3) {
            cross = candidate;
            return;
        }
    }
}

// A start token that fails the walk's tests, such as one not resting while restingOnly, leaves
// both runs empty, so nothing matches.
void GameFieldControllerSwap::findMatch(MatchGroup& group, const TokenCell& cell, bool restingOnly, bool inViewOnly) {
    group.mCell = cell;
    group.mCount = 0;
    group.mMatched = 0;
    GameField* field = mOwner ? mOwner->mField : nullptr;
    GameFieldCell* start = field ? field->getCell(cell.x, cell.y) : nullptr;
    if (!start || !start->mToken) {
        return;
    }
    const int g = groupOf(start->mToken);
    Run horizontal;
    Run vertical;
    collectHorizontalRun(horizontal, cell, g, restingOnly, inViewOnly);
    collectVerticalRun(vertical, cell, g, restingOnly, inViewOnly);
    // The other direction is extended only when one direction alone is a line; when both or
    // neither are, nothing is extended.
    if (horizontal.mCount >= 3 && vertical.mCount <= 2) {
        extendCrossRun(vertical, false, horizontal, cell, restingOnly, inViewOnly);
    } else if (vertical.mCount >= 3 && horizontal.mCount <= 2) {
        extendCrossRun(horizontal, true, vertical, cell, restingOnly, inViewOnly);
    }
    // Runs of two or fewer never enter the group, so a line with a stray neighbour pair holds only
    // the line.
    group.mMatched = horizontal.mCount >= 3 || vertical.mCount >= 3;
    if (horizontal.mCount >= 3) {
        for (int i = 0; i < horizontal.mCount; ++i) {
            group.add(horizontal.mTokens[i]);
        }
    }
    if (vertical.mCount >= 3) {
        for (int i = 0; i < vertical.mCount; ++i) {
            group.add(vertical.mTokens[i]);
        }
    }
}

// Looks for lines of resting tokens in every cell of the visible clusters and destroys them as
// automatic, or replaces them during the opening.
void GameFieldControllerSwap::destroyCascadeMatches() {
    GameField* field = mOwner ? mOwner->mField : nullptr;
    if (!field) {
        return;
    }
    // The gravity vector is truncated to whole cells; the three offsets are the cell against
    // gravity and the two cells across it. For gravity (0, 1) they are (0, -1), (1, 0) and (-1,
    // 0).
    const KX::Vector2<float> g = field->getGravityVector();
    const int gx = static_cast<int>(g.x);
    const int gy = static_cast<int>(g.y);
    const TokenCell around[3] = {{-gx, -gy}, {gy, gx}, {-gy, -gx}};
    MatchGroup group;
    for (CellCluster* cluster : field->getVisibleClusters()) {
        for (GameFieldCell& cell : cluster->mCells) {
            // Edge clusters may reach past the field's width or height; those cells are skipped.
            if (cell.x >= field->getWidth() || cell.y >= field->getHeight()) {
                continue;
            }
            // findMatch resets count and match flag each time, so one group serves the whole scan.
            findMatch(group, TokenCell{cell.x, cell.y}, true, false);
            if (!group.mMatched) {
                continue;
            }
            // A same-group token still arriving next to the line will make
            // it longer: wait for it.
            const int first = groupOf(group.mTokens[0]);
            bool waiting = false;
            for (int i = 0; i < group.mCount && !waiting; ++i) {
                for (const TokenCell& offset : around) {
                    GameFieldCell* next =
                        field->getCell(group.mTokens[i]->mCell.x + offset.x, group.mTokens[i]->mCell.y + offset.y);
                    if (next && next->mToken && next->mToken->mState == TokenMoving && groupOf(next->mToken) == first) {
                        waiting = true;
                        break;
                    }
                }
            }
            if (waiting) {
                continue;
            }
            // Points the player never played for: the first board scores
            // nothing, whatever the draws and shuffles that made it.
            if (mOpening) {
                replaceGroup(group);
                continue;
            }
            field->destroyMatchGroup(group, DestroyAutomatic);
        }
    }
}

// Each replacement may itself form a line, so whole-board passes repeat until one finds none, but
// at most kMaxStartScans passes.
void GameFieldControllerSwap::removeStartMatches() {
    mStartScans = 0;
    while (mStartScans < kMaxStartScans) {
        ++mStartScans;
        if (!replaceMatchesOnce()) {
            break;
        }
    }
}

// Unlike the cascade scan, every cluster counts here, shown or not. Returns whether this pass
// replaced any line.
bool GameFieldControllerSwap::replaceMatchesOnce() {
    GameField* field = mOwner ? mOwner->mField : nullptr;
    GameFieldTokenManager* tokens = mOwner ? mOwner->mTokenManager : nullptr;
    if (!field || !tokens) {
        return false;
    }
    bool found = false;
    for (int c = 0; c < field->getClusterCount(); ++c) {
        for (GameFieldCell& cell : field->getClusters()[c].mCells) {
            if (cell.x >= field->getWidth() || cell.y >= field->getHeight()) {
                continue;
            }
            MatchGroup group;
            findMatch(group, TokenCell{cell.x, cell.y}, true, false);
            if (!group.mMatched) {
                continue;
            }
            found = true;
            replaceGroup(group);
        }
    }
    return found;
}

// Each token leaves its cell and goes back to the token manager; the spawner, when there is one,
// puts a new token in the emptied cell.
void GameFieldControllerSwap::replaceGroup(const MatchGroup& group) {
    GameField* field = mOwner ? mOwner->mField : nullptr;
    GameFieldTokenManager* tokens = mOwner ? mOwner->mTokenManager : nullptr;
    if (!field || !tokens) {
        return;
    }
    for (int i = 0; i < group.mCount; ++i) {
        GameFieldToken* token = group.mTokens[i];
        GameFieldCell* home = field->getCell(token->mCell.x, token->mCell.y);
        home->mToken = nullptr;
        tokens->freeToken(token);
        if (mOwner->mSpawner) {
            mOwner->mSpawner->spawnToken(home, true, false, 2, true);
        }
    }
}

// The view is the camera's visible rectangle with its extent and centre replaced by the playable
// area seen in the world: half the area's size over the camera scale (a zero scale counts as 1),
// less half a cell, and the area's screen centre taken through the inverse camera. A
// 630-pixel-wide area at scale 1 with 105-pixel cells gives a half width of 315 − 52.5 = 262.5.
void GameFieldControllerSwap::updateViewArea() {
    GameField* board = field();
    Camera* camera = board ? board->getCamera() : nullptr;
    if (!camera) {
        return;
    }
    mViewArea.mVisible = camera->getVisibleArea();
    KX::OrientedRect view = mViewArea.mVisible;
    const PlayableArea& area = board->mPlayableArea;
    const float sx = camera->mScale.x != 0.0f ? camera->mScale.x : 1.0f;
    const float sy = camera->mScale.y != 0.0f ? camera->mScale.y : 1.0f;
    // The playable area as the camera shows it in the world, shrunk by half
    // a cell on each side.
    view.mHalf1 = std::max(0.0f, (area.right - area.left) / 2.0f / sx - board->mCellSize.x / 2.0f);
    view.mHalf2 = std::max(0.0f, (area.bottom - area.top) / 2.0f / sy - board->mCellSize.y / 2.0f);
    KX::Matrix3 inverse;
    KX::Matrix3::inverse(camera->mTransform, inverse);
    view.mCentre = inverse.transformPoint(
        KX::Vector2<float>((area.left + area.right) / 2.0f, (area.top + area.bottom) / 2.0f));
    mViewArea.mView = view;
    mViewArea.mProbe = KX::OrientedRectProbe(view, board->mCellSize.x / 2.0f, board->mCellSize.y / 2.0f);
    mViewArea.mValid = 1;
    // Unturned, a cell's square overlaps the view (touching counts) exactly
    // when its index lies in a range: no per-cell projection needed.
    const float w = board->mCellSize.x;
    const float h = board->mCellSize.y;
    // Unturned means the first axis has no y part and the second no x part, within 1e-6, with
    // cells of positive size.
    mViewArea.mAxisAligned = std::fabs(view.mAxis1.y) < 1e-6f && std::fabs(view.mAxis2.x) < 1e-6f && w > 0.0f && h > 0.0f;
    if (mViewArea.mAxisAligned) {
        const float hx = std::fabs(view.mAxis1.x) * view.mHalf1;
        const float hy = std::fabs(view.mAxis2.y) * view.mHalf2;
        // Cell i covers [i·w, (i+1)·w], so it touches [c − hx, c + hx] for i from ceil((c − hx)/w
        // − 1) to floor((c + hx)/w). With w = 105, c = 315 and hx = 262.5: ceil(0.5 − 1) = 0 and
        // floor(5.5) = 5, so columns 0 to 5.
        mViewArea.mCellX0 = static_cast<int32_t>(std::ceil((view.mCentre.x - hx) / w - 1.0f));
        mViewArea.mCellX1 = static_cast<int32_t>(std::floor((view.mCentre.x + hx) / w));
        mViewArea.mCellY0 = static_cast<int32_t>(std::ceil((view.mCentre.y - hy) / h - 1.0f));
        mViewArea.mCellY1 = static_cast<int32_t>(std::floor((view.mCentre.y + hy) / h));
    }
}

// Off-field cells are never in view; before the first updateViewArea every field cell is. A turned
// view tests the cell's centre with the probe.
bool GameFieldControllerSwap::isCellInView(const TokenCell& cell) const {
    GameField* board = field();
    if (!board || !board->getCell(cell.x, cell.y)) {
        return false;
    }
    if (!mViewArea.mValid) {
        return true;
    }
    if (mViewArea.mAxisAligned) {
        return cell.x >= mViewArea.mCellX0 && cell.x <= mViewArea.mCellX1 && cell.y >= mViewArea.mCellY0 &&
               cell.y <= mViewArea.mCellY1;
    }
    const KX::Vector2<float> size = board->mCellSize;
    return mViewArea.mProbe.intersects(KX::Vector2<float>((static_cast<float>(cell.x) + 0.5f) * size.x,
                                                          (static_cast<float>(cell.y) + 0.5f) * size.y));
}

// Stricter than isSelectable: the token must also be resting.
GameFieldCell* GameFieldControllerSwap::movableCell(const TokenCell& cell) const {
    GameField* board = field();
    GameFieldCell* at = board ? board->getCell(cell.x, cell.y) : nullptr;
    if (!at || at->mChained || !at->mToken || at->mToken->mState != TokenResting ||
        !GameFieldToken::isSwapable(at->mToken)) {
        return nullptr;
    }
    return at;
}

// The two tokens trade cells, with their cell fields, only for the findMatch call and are put back
// afterwards, so the board ends as it began; the group found stays in group. The search runs from
// the neighbour, where this cell's token would land, and counts only resting tokens in view.
bool GameFieldControllerSwap::tryExchange(GameFieldCell* cell, GameFieldCell* neighbour, MatchGroup& group) {
    GameFieldToken* mine = cell->mToken;
    GameFieldToken* theirs = neighbour->mToken;
    group.mCount = 0;
    group.mMatched = 0;
    // Most exchanges make no line: that is seen from the neighbours without
    // touching the board.
    if (!canLineUp(TokenCell{neighbour->x, neighbour->y}, groupOf(mine), cell, theirs)) {
        return false;
    }
    const TokenCell mineCell = mine->mCell;
    const TokenCell theirCell = theirs->mCell;
    cell->mToken = theirs;
    neighbour->mToken = mine;
    mine->mCell = theirCell;
    theirs->mCell = mineCell;
    findMatch(group, TokenCell{neighbour->x, neighbour->y}, true, true);
    cell->mToken = mine;
    neighbour->mToken = theirs;
    mine->mCell = mineCell;
    theirs->mCell = theirCell;
    return group.mMatched != 0;
}

// Reads the board as if the swapped cell already held swappedIn; the token must be resting, of the
// group and in view. Off-field cells give no token and never join.
bool GameFieldControllerSwap::joinsLine(const TokenCell& cell, int group, const GameFieldCell* swapped,
                                         const GameFieldToken* swappedIn) const {
    GameField* board = field();
    const GameFieldCell* at = board->getCell(cell.x, cell.y);
    const GameFieldToken* token = at == swapped ? swappedIn : at ? at->mToken : nullptr;
    if (!token || token->mState != TokenResting) {
        return false;
    }
    return groupOf(token) == group && isCellInView(cell);
}

// For c and direction (1, 0), the lines c−2..c, c−1..c+1 and c..c+2 are checked through joinsLine;
// c itself is never read, since it is where the group's token would land. Group -1 never lines up.
bool GameFieldControllerSwap::canLineUp(const TokenCell& c, int group, const GameFieldCell* swapped,
                                        const GameFieldToken* swappedIn) const {
    if (group == -1) {
        return false;
    }
    // A line of three through the cell needs two more of its group next to
    // it in a row: before and after, or two on one side.
    auto lineAlong = [&](int dx, int dy) {
        const bool before = joinsLine(TokenCell{c.x - dx, c.y - dy}, group, swapped, swappedIn);
        const bool after = joinsLine(TokenCell{c.x + dx, c.y + dy}, group, swapped, swappedIn);
        return (before && after) ||
               (before && joinsLine(TokenCell{c.x - 2 * dx, c.y - 2 * dy}, group, swapped, swappedIn)) ||
               (after && joinsLine(TokenCell{c.x + 2 * dx, c.y + 2 * dy}, group, swapped, swappedIn));
    };
    return lineAlong(1, 0) || lineAlong(0, 1);
}

// Runs at most once per mMoveCheckInterval and not while the camera behaviour is moving; the
// countdown stays run out meanwhile, so the check runs on the first update after the camera stops.
// The board must be quiet: some tokens, all resting, none able to fall.
void GameFieldControllerSwap::checkAvailableMoves(float dt) {
    GameField* board = field();
    if (!board) {
        return;
    }
    mMoveCheckCountdown = std::max(0.0f, mMoveCheckCountdown - dt);
    if (mMoveCheckCountdown > kCountdownEpsilon) {
        return;
    }
    const Camera* camera = board->getCamera();
    if (camera && camera->mBehavior && camera->mBehavior->mMoving) {
        return;
    }
    mMoveCheckCountdown = mMoveCheckInterval;
    TokenCountResult count;
    count.board = mOwner;
    board->countTokens(count);
    if (count.tokens == 0 || count.resting != count.tokens || count.canFall != 0) {
        return;
    }
    mAvailableMoves.clear();
    findAvailableMoves(board, mAvailableMoves, board->mGravityDirection);
    if (mAvailableMoves.mCount == 0) {
        // A board that gets no new tokens and has fewer than three of every
        // colour on view can never line up three again: no shuffle can help,
        // so the level ends instead of shuffling for ever.
        GameFieldTokenSpawner* spawner = mOwner ? mOwner->mSpawner : nullptr;
        if (spawner && !spawner->mRefillEnabled && !spawner->canShuffleIntoMove()) {
            spawner->loseForNoMove();
        } else {
            send(ShuffleRequested, 0, 0, 0, false);
        }
    } else {
        // The best move is the one with the largest group, the earliest found on a tie.
        playHintMarkers(mAvailableMoves.mMoves[mAvailableMoves.mBest].mGroup);
    }
}

// Gravity kinds 2 and 3 scan column by column, the others row by row; kinds 0 and 2, and any kind
// outside 0 to 3, start at the highest index and count down. Kind 0 with visible clusters (1,0) to
// (2,1) on a 10 by 7 field scans rows 5 down to 0, each from column 3 to 8.
void GameFieldControllerSwap::findAvailableMoves(GameField* board, AvailableMoveList& list, int gravityKind) {
    if (!board || board->getVisibleClusters().empty()) {
        return;
    }
    // The cells of the visible clusters, furthest along gravity first. They
    // are read off in that order from the clusters' bounding box instead of
    // being sorted.
    int cx0 = board->getClustersWide();
    int cy0 = board->getClustersHigh();
    int cx1 = -1;
    int cy1 = -1;
    for (const CellCluster* cluster : board->getVisibleClusters()) {
        cx0 = std::min(cx0, cluster->cx);
        cy0 = std::min(cy0, cluster->cy);
        cx1 = std::max(cx1, cluster->cx);
        cy1 = std::max(cy1, cluster->cy);
    }
    const int x0 = cx0 * CellCluster::kSide;
    const int y0 = cy0 * CellCluster::kSide;
    const int x1 = std::min(board->getWidth(), (cx1 + 1) * CellCluster::kSide) - 1;
    const int y1 = std::min(board->getHeight(), (cy1 + 1) * CellCluster::kSide) - 1;
    const int room = board->getWidth() * board->getHeight();
    const bool alongX = gravityKind == 2 || gravityKind == 3;
    const bool descending = gravityKind == 0 || gravityKind == 2 || gravityKind < 0 || gravityKind > 3;
    const int outerFirst = alongX ? (descending ? x1 : x0) : (descending ? y1 : y0);
    const int outerLast = alongX ? (descending ? x0 : x1) : (descending ? y0 : y1);
    const int step = descending ? -1 : 1;
    const int innerFirst = alongX ? y0 : x0;
    const int innerLast = alongX ? y1 : x1;
    int visited = 0;
    for (int outer = outerFirst;; outer += step) {
        for (int inner = innerFirst; inner <= innerLast; ++inner) {
            const int x = alongX ? outer : inner;
            const int y = alongX ? inner : outer;
            GameFieldCell* cell = board->getCell(x, y);
            // Clusters inside the bounding box that are hidden are passed over here, cell by cell.
            if (!cell || board->getClusterOfCell(cell)->mHidden) {
                continue;
            }
            if (++visited > room) {
                // Visible clusters hold each field cell once.
                KX::assertFailed("KX", "", "game/core/game_field", 577);
                return;
            }
            findMovesFromCell(TokenCell{x, y}, list);
            // A full list ends the scan, so later cells in the order add no moves.
            if (list.mCount >= AvailableMoveList::kMaxMoves) {
                return;
            }
        }
        if (outer == outerLast) {
            break;
        }
    }
}

void GameFieldControllerSwap::findMovesFromCell(const TokenCell& at) { findMovesFromCell(at, mAvailableMoves); }

// Tries the neighbours left, right, up and down; each exchange that makes a line in view, with
// both cells movable, is stored with its direction and group.
void GameFieldControllerSwap::findMovesFromCell(const TokenCell& at, AvailableMoveList& list) {
    GameFieldCell* cell = movableCell(at);
    if (!cell || list.mCount >= AvailableMoveList::kMaxMoves || !isCellInView(at)) {
        return;
    }
    GameField* board = field();
    static const TokenCell kDirections[4] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    // The scratch group is reused by each try and assigned into the stored move.
    MatchGroup& group = mScratchGroup;
    const bool stays = topStaysInPlace(cell->mToken);
    const int g = groupOf(cell->mToken);
    if (g == -1 && !stays) {
        return;
    }
    for (const TokenCell& direction : kDirections) {
        const TokenCell next{at.x + direction.x, at.y + direction.y};
        const GameFieldCell* candidate = board->getCell(next.x, next.y);
        if (!candidate || !candidate->mToken) {
            continue;
        }
        // Most exchanges make no line; that is seen from the neighbours first.
        const bool staysHere = stays && list.mCount == 0;
        if (!staysHere && !canLineUp(next, g, cell, candidate->mToken)) {
            continue;
        }
        GameFieldCell* neighbour = movableCell(next);
        if (!neighbour || board->getClusterOfCell(neighbour)->mHidden || !isCellInView(next)) {
            continue;
        }
        if (staysHere) {
            group.mCount = 0;
            group.mCell = cell->mToken->mCell;
            group.add(cell->mToken);
            group.add(neighbour->mToken);
            group.mMatched = 1;
        } else if (!tryExchange(cell, neighbour, group)) {
            continue;
        }
        AvailableMove& move = list.mMoves[list.mCount];
        move.mCell = at;
        move.mDirection = direction;
        move.mGroup = group;
        if (list.mBest < 0 || group.mCount > list.mMoves[list.mBest].mGroup.mCount) {
            list.mBest = list.mCount;
        }
        ++list.mCount;
        if (list.mCount >= AvailableMoveList::kMaxMoves) {
            return;
        }
    }
}

// Checks one given exchange like findMovesFromCell, without its chain and hidden-cluster tests,
// without the empty-list rule for stay-in-place tops, and without storing anything; the group
// found is left in the scratch group.
bool GameFieldControllerSwap::isMove(const TokenCell& at, const TokenCell& direction) {
    GameField* board = field();
    GameFieldCell* cell = board ? board->getCell(at.x, at.y) : nullptr;
    if (!cell || !cell->mToken || cell->mToken->mState != TokenResting || !GameFieldToken::isSwapable(cell->mToken) ||
        !isCellInView(at)) {
        return false;
    }
    const TokenCell next{at.x + direction.x, at.y + direction.y};
    GameFieldCell* neighbour = board->getCell(next.x, next.y);
    if (!neighbour || !neighbour->mToken || neighbour->mToken->mState != TokenResting ||
        !GameFieldToken::isSwapable(neighbour->mToken) || !isCellInView(next)) {
        return false;
    }
    if (topStaysInPlace(cell->mToken)) {
        return true;
    }
    return tryExchange(cell, neighbour, mScratchGroup);
}

// Every token of the group plays its hint marker, where its layers have one.
void GameFieldControllerSwap::playHintMarkers(const MatchGroup& group) {
    for (int i = 0; i < group.mCount; ++i) {
        playTokenMarker(group.mTokens[i], "hint");
    }
}


} // namespace M3
