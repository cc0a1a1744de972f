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

namespace {

// The step along gravity from a cell.
TokenCell gravityStep(const GameField& field) {
    const KX::Vector2<float> g = field.getGravityVector();
    return TokenCell{static_cast<int32_t>(g.x), static_cast<int32_t>(g.y)};
}

// The cell is on the edge tokens fall towards.
bool onLastLine(const GameField& field, const TokenCell& cell) {
    const TokenCell step = gravityStep(field);
    return field.getCell(cell.x + step.x, cell.y + step.y) == nullptr;
}

} // namespace

void TokenDownComponent::update(float, GameFieldToken* token, Match3GameBase* owner) {
    GameField* field = owner ? owner->mField : nullptr;
    if (!token || !field || token->mState != TokenResting || !onLastLine(*field, token->mCell)) {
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
    // Below is along gravity, sideways across it; the walk keeps off the
    // edge tokens enter from.
    const TokenCell down = gravityStep(*field);
    const TokenCell side{down.y != 0 ? 1 : 0, down.x != 0 ? 1 : 0};
    GameFieldCell* cell = field->getCell(token->mCell.x, token->mCell.y);
    GameFieldCell* below = field->getCell(token->mCell.x + down.x, token->mCell.y + down.y);
    const bool atEntry = cell && field->getCell(cell->x - down.x, cell->y - down.y) == nullptr;
    if (!cell || atEntry || (below && below->mToken && below->mToken->mState == TokenMoving)) {
        return;
    }
    mElapsed += dt;
    if (mElapsed <= mInterval) {
        return;
    }
    mElapsed = 0.0f;
    const int across = side.x != 0 ? cell->x : cell->y;
    const int last = (side.x != 0 ? field->getWidth() : field->getHeight()) - 1;
    const int target = across + mDirection;
    if (target == 0 || target == last) {
        mDirection = -mDirection;
    }
    GameFieldCell* next = side.x != 0 ? field->getCell(target, cell->y) : field->getCell(cell->x, target);
    // Only a resting neighbour trades places: one being destroyed, shuffled,
    // swapped or still moving belongs to something else.
    if (next && next->mToken && next->mToken->mState == TokenResting) {
        swapCellTokens(owner, cell, next);
    }
}

} // namespace M3
