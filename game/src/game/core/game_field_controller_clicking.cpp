/*
 * Turns a released left click into the destruction of the connected same-group tokens under the
 * pointer. onInput maps the cursor to a cell and checks the lock, the playable area and the
 * restriction. findConnectedGroup then walks the four direct neighbours with an explicit stack. A
 * group of three or more goes to the field's destroyMatchGroup, followed by a camera-focus
 * message, a counted move and a move-made message.
 */
#include "game/core/game_field_controller_clicking.h"

#include "game/core/game_field.h"
#include "game/core/level_stats.h"
#include "game/core/match3_game_base.h"
#include "game/shell/app_input_event.h"
#include "game/shell/game_message.h"

namespace M3 {

namespace {

int groupOf(const GameFieldToken* token) { return GameFieldToken::getGroup(token->mComponents, token->mComponentCount); }

// Tokens on their way out or being shuffled belong to no group any more.
bool canJoin(const GameFieldToken* token) {
    return token && token->mState != TokenDestroying && token->mState != TokenShuffling;
}

} // namespace

void GameFieldControllerClicking::findConnectedGroup(MatchGroup& group, const TokenCell& cell) const {
    group = MatchGroup();
    group.mCell = cell;
    const GameField* field = mOwner ? mOwner->mField : nullptr;
    const GameFieldCell* start = field ? field->getCell(cell.x, cell.y) : nullptr;
    if (!start || !canJoin(start->mToken)) {
        return;
    }
    const int wanted = groupOf(start->mToken);
    group.add(start->mToken);
    // A token of group -1 matches nothing: the group holds it alone and, with a count of 1, the
    // click does nothing.
    if (wanted == -1) {
        return;
    }
    struct Step {
        TokenCell at;
        int direction;
    };
    // Each entry keeps its cell and the next of the four directions to try, so the walk resumes
    // where it left off; entries are pushed only while the stack has room for a group's capacity.
    Step stack[MatchGroup::kMaxTokens];
    int depth = 0;
    stack[depth++] = Step{cell, 0};
    static const TokenCell kOrder[4] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};
    while (depth > 0 && group.mCount < MatchGroup::kMaxTokens) {
        Step& step = stack[depth - 1];
        if (step.direction >= 4) {
            --depth;
            continue;
        }
        const TokenCell& offset = kOrder[step.direction++];
        const TokenCell next{step.at.x + offset.x, step.at.y + offset.y};
        const GameFieldCell* c = field->getCell(next.x, next.y);
        if (!c || !canJoin(c->mToken) || groupOf(c->mToken) != wanted) {
            continue;
        }
        const int before = group.mCount;
        group.add(c->mToken);
        // Only a token that add actually took is explored further, so a cell already in the group
        // is not pushed again.
        if (group.mCount > before && depth < MatchGroup::kMaxTokens) {
            stack[depth++] = Step{next, 0};
        }
    }
}

int GameFieldControllerClicking::onInput(const AppInputEvent& event) {
    if (!mActive) {
        return 0;
    }
    pollUnlockTimer();
    if (mLocked || !event.mLeftReleased) {
        return 0;
    }
    const float sx = static_cast<float>(event.mCursor.x);
    const float sy = static_cast<float>(event.mCursor.y);
    const TokenCell cell = screenToCell(sx, sy);
    if (!isInPlayableArea(sx, sy) || isRestricted(cell.x, cell.y)) {
        return 0;
    }
    MatchGroup group;
    findConnectedGroup(group, cell);
    // A pair of connected tokens is not enough; three is the least that is destroyed.
    if (group.mCount <= 2) {
        return 0;
    }
    group.mMatched = 1;
    mOwner->mField->destroyMatchGroup(group, DestroyByMove);
    GameMessage focus;
    focus.mType = CameraFocus;
    focus.mParam0 = cell.x;
    focus.mParam1 = cell.y;
    focus.mSender = this;
    sendGameMessage(focus);
    if (mOwner->mLevelStats) {
        ++mOwner->mLevelStats->mMoves;
    }
    GameMessage move;
    move.mType = MoveMade;
    sendGameMessage(move);
    return 0;
}

} // namespace M3
