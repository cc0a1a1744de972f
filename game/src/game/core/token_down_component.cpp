/*
 * Removes a token once it rests in the board's last row and, for the walking kind, swaps it one
 * cell sideways each time its timer passes the interval. In the walking update the base removal
 * check runs first, then the walk step. swapCellTokens carries out a step: it exchanges the two
 * cells' token pointers and sends each token moving to its new cell.
 */
#include "game/core/token_down_component.h"

#include "game/core/game_field.h"
#include "game/core/match3_game_base.h"
#include "kx_crt_rand.h"

namespace M3 {

void TokenDownComponent::copyDownInto(TokenDownComponent* copy) const {
    copy->mDef = mDef;
    copy->mAttached = mAttached;
}

GameFieldTokenComponent* TokenDownComponent::clone() const {
    TokenDownComponent* copy = new TokenDownComponent();
    copyDownInto(copy);
    return copy;
}

void TokenDownComponent::onAttach(GameFieldToken*) { mAttached = 1; }

void TokenDownComponent::update(float, GameFieldToken* token, Match3GameBase* owner) {
    GameField* field = owner ? owner->mField : nullptr;
    // The last row whatever the gravity: down tokens are made for boards
    // that fall towards it.
    if (!token || !field || token->mState != TokenResting || token->mCell.y != field->getHeight() - 1) {
        return;
    }
    field->destroyToken(token, DestroyByMove, false, -1.0f);
}

void TokenDownComponent::swapCellTokens(Match3GameBase* owner, GameFieldCell* a, GameFieldCell* b) {
    GameField* field = owner->mField;
    GameFieldToken* fromA = a->mToken;
    GameFieldToken* fromB = b->mToken;
    a->mToken = fromB;
    b->mToken = fromA;
    auto arrive = [field](GameFieldToken* token, const GameFieldCell* cell) {
        if (!token) {
            return;
        }
        // A moving token is skipped by the walking update, which acts only on resting tokens, so a
        // token does not step again while it is still travelling.
        token->mState = TokenMoving;
        token->mTarget = field->cellToWorld(cell->x, cell->y);
        token->mCell = TokenCell{cell->x, cell->y};
    };
    arrive(fromB, a);
    arrive(fromA, b);
}

GameFieldTokenComponent* TokenDownComponentEx::clone() const {
    TokenDownComponentEx* copy = new TokenDownComponentEx();
    copyDownInto(copy);
    copy->mInterval = mInterval;
    copy->mElapsed = mElapsed;
    copy->mWalking = mWalking;
    copy->mDirection = mDirection;
    return copy;
}

void TokenDownComponentEx::onAttach(GameFieldToken* token) {
    TokenDownComponent::onAttach(token);
    mInterval = kWalkInterval;
    mElapsed = 0.0f;
    mWalking = 1;
    mDirection = static_cast<float>(KX::crtRand()) / 32767.0f * 2.0f - 1.0f >= 0.0f ? 1 : -1;
}

void TokenDownComponentEx::update(float dt, GameFieldToken* token, Match3GameBase* owner) {
    TokenDownComponent::update(dt, token, owner);
    GameField* field = owner ? owner->mField : nullptr;
    if (!token || !field || token->mState != TokenResting) {
        return;
    }
    GameFieldCell* below = field->getCell(token->mCell.x, token->mCell.y + 1);
    // While the token underneath is falling, the walk pauses and the timer does not advance.
    if (below && below->mToken && below->mToken->mState == TokenMoving) {
        return;
    }
    GameFieldCell* cell = field->getCell(token->mCell.x, token->mCell.y);
    // Tokens in the top row never walk, and their timer stands still too.
    if (!cell || cell->y == 0) {
        return;
    }
    mElapsed += dt;
    if (mElapsed <= mInterval) {
        return;
    }
    mElapsed = 0.0f;
    const int target = cell->x + mDirection;
    // Reaching an edge column turns the walk for the next step, but this step still goes there.
    // With width 8, x 6 and direction +1, the target is 7, the direction becomes -1, and the next
    // step returns to 6.
    if (target == 0 || target == field->getWidth() - 1) {
        mDirection = -mDirection;
    }
    GameFieldCell* next = field->getCell(target, cell->y);
    // A step towards an empty cell or off the board does nothing, though the timer has already
    // been reset.
    if (next && next->mToken) {
        swapCellTokens(owner, cell, next);
    }
}

} // namespace M3
