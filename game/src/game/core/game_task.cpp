#include "game/core/game_task.h"

#include "game/core/game_field.h"
#include "game/core/game_field_token_manager.h"
#include "game/core/match3_game_base.h"

#include <algorithm>
#include <vector>

namespace M3 {

namespace {

// The live token the handle names; null when it was removed meanwhile.
GameFieldToken* resolve(Match3GameBase* owner, TokenHandle handle) {
    if (!owner || !owner->mTokenManager || !owner->mField) {
        return nullptr;
    }
    return owner->mTokenManager->getPool().resolve(handle);
}

} // namespace

void DestroyTokenCompletelyTask::run(Match3GameBase* owner) {
    GameFieldToken* token = resolve(owner, mToken);
    if (!token) {
        return;
    }
    token->mState = TokenResting;
    owner->mField->removeToken(token, mReason);
}

void DestroyTokenTopComponentTask::run(Match3GameBase* owner) {
    GameFieldToken* token = resolve(owner, mToken);
    if (!token) {
        return;
    }
    token->mState = TokenResting;
    owner->mField->removeTopComponent(mReason, token);
}

void DestroyTokenTask::run(Match3GameBase* owner) {
    if (GameFieldToken* token = resolve(owner, mToken)) {
        owner->mField->destroyToken(token, mReason, false, -1.0f);
    }
}

void DestroyGameElementTask::run(Match3GameBase* owner) {
    if (!mElement || !owner || !owner->mField) {
        return;
    }
    // Taken off the field meanwhile (and perhaps reused or deleted by the
    // element manager): nothing left to remove.
    const std::vector<IGameElement*>& elements = owner->mField->getElements();
    if (std::find(elements.begin(), elements.end(), mElement) == elements.end()) {
        return;
    }
    owner->mField->removeElement(mElement);
}

} // namespace M3
