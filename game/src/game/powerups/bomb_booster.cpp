/*
 * Bomb booster logic. planTargets draws up to mBombCount distinct cells from the bonus manager's
 * candidate tokens. apply then turns each planned token into a dynamite by staging the dynamite
 * definition as an extra component. apply makes its own plan when none exists.
 */
#include "game/powerups/bomb_booster.h"

#include "game/core/game_field.h"
#include "game/core/game_field_token_component.h"
#include "game/core/game_field_token_manager.h"
#include "game/level/match3_game_extension.h"
#include "game/powerups/bonus_manager.h"
#include "kx_crt_rand.h"
#include "sound_system/sound_manager.h"

namespace M3 {

void BombBooster::loadConfig(const pugi::xml_node& element) {
    IBooster::loadConfig(element);
    // Overrides the member default of 2 with the element's BombCount.
    mBombCount = readInt(element, "BombCount");
}

void BombBooster::planTargets() {
    // Both lists are emptied first, so an early return leaves no stale plan behind.
    mCandidates.clear();
    mPlannedCells.clear();
    if (!mGame || !mGame->mBonusManager || !mGame->mField) {
        return;
    }
    BonusManager::collectBonusCandidates(mGame->mField, mCandidates, -1);
    for (int i = 0; i < mBombCount && !mCandidates.empty(); ++i) {
        // Swap-and-pop removal keeps picks distinct: with 5 candidates and pick 1, the last
        // candidate moves into slot 1 and the list shrinks to 4.
        const size_t pick = static_cast<size_t>(KX::crtRand()) % mCandidates.size();
        mPlannedCells.push_back(mCandidates[pick]->mCell);
        mCandidates[pick] = mCandidates.back();
        mCandidates.pop_back();
    }
}

void BombBooster::apply() {
    if (!mGame) {
        return;
    }
    if (mPlannedCells.empty()) {
        planTargets();
    }
    BonusManager* bonuses = mGame->mBonusManager;
    GameField* field = mGame->mField;
    GameFieldTokenManager* tokens = mGame->mTokenManager;
    for (const TokenCell& planned : mPlannedCells) {
        GameFieldCell* cell = field ? field->getCell(planned.x, planned.y) : nullptr;
        GameFieldToken* token = cell ? cell->mToken : nullptr;
        // The token may have changed since the planning: only a plain one
        // that is still standing gets the dynamite.
        if (!token || !bonuses || !tokens || !bonuses->isBonusAvailable("BonusDynamite") ||
            token->mState == TokenDestroying || token->mState == TokenShuffling || token->mComponentCount != 1) {
            continue;
        }
        const GameFieldTokenComponent* dynamite = bonuses->findDynamitePrototype();
        if (!dynamite || !dynamite->mDef) {
            continue;
        }
        // The check above pins mComponentCount at 1, so the dynamite fills slot 1 and the token
        // holds two staged components when the manager acquires them.
        token->mStagedDefs[token->mComponentCount] = dynamite->mDef;
        ++token->mComponentCount;
        tokens->acquireComponents(token);
    }
    // The sound plays once per apply, even when no cell got a dynamite.
    if (KX::SoundManager* sounds = KX::SoundManager::instance()) {
        sounds->playSound("booster_bomb_sound");
    }
}

} // namespace M3
