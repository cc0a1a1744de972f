/*
 * When run, resolves the stored handle through the token pool and, if the token still exists,
 * destroys it through the field with the stored reason.
 */
#include "game/level/destroy_token_task.h"

#include "game/core/game_field.h"
#include "game/core/game_field_token_manager.h"
#include "game/core/match3_game_base.h"

namespace M3 {

void DestroyTokenTask::run(Match3GameBase* owner) {
    if (!owner || !owner->mTokenManager || !owner->mField) {
        return;
    }
    if (GameFieldToken* token = owner->mTokenManager->getPool().resolve(mToken)) {
        owner->mField->destroyToken(token, mReason, false, -1.0f);
    }
}

} // namespace M3
