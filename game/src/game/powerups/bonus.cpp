/*
 * Shared machinery of all bonuses: queueing phases, launching at a cell, collecting targets and
 * dispatching phase hooks. launch records the cell, lets the subclass collect targets, then enters
 * Preparation directly. StateHelper advances the queued phases, and onStateChanged routes each one
 * to the subclass hooks. Along the way it does the shared work: holding falling tokens through
 * preparation and throw, destroying targets on Throw, and raising mFinished on End. Targets are
 * kept as token handles, so tokens that moved or vanished are resolved or skipped when the throw
 * comes.
 */
#include "game/powerups/bonus.h"

#include "game/core/camera.h"
#include "game/core/game_element.h"
#include "game/core/game_field.h"
#include "game/core/game_field_cell.h"
#include "game/core/game_field_token_integrator.h"
#include "game/core/game_field_token_manager.h"
#include "game/core/shake_token_task.h"
#include "game/level/match3_game_extension.h"
#include "game/powerups/bonus_effect.h"
#include "game/shell/profile.h"
#include "game/shell/tolvaro_profile_system.h"
#include "sound_system/sound_manager.h"

#include <algorithm>

namespace M3 {

IBonus::IBonus(Match3GameExtension* game) : mGame(game) {}

IBonus::IBonus(const IBonus& other)
    : StateHelper(other), mGame(other.mGame), mCellX(other.mCellX), mCellY(other.mCellY),
      mDestroyReason(other.mDestroyReason), mCentre(other.mCentre), mFinished(other.mFinished) {}

void IBonus::queueStates() {
    // addState ignores a phase beyond the queue's room.
    addState(Preparation, 1, getPreparationDuration());
    addState(Throw, 1, getThrowDuration());
    addState(Effect, 1, getEffectDuration());
    // End has zero duration; entering it only fires onEnd and sets mFinished.
    addState(End, 0, 0.0f);
}

void IBonus::init() { queueStates(); }

void IBonus::update(float dt) { StateHelper::update(dt); }

GameField* IBonus::field() const { return mGame ? mGame->mField : nullptr; }

KX::Vector2<float> IBonus::cellCentre(int x, int y) const {
    const GameField* board = field();
    if (!board) {
        return KX::Vector2<float>();
    }
    const KX::Vector2<float> corner = board->cellToWorld(x, y);
    // The centre is the cell's corner plus half a cell: corner (160, 240) with 80x80 cells gives
    // (200, 280).
    return KX::Vector2<float>(corner.x + board->mCellSize.x * 0.5f, corner.y + board->mCellSize.y * 0.5f);
}

KX::Vector2<float> IBonus::toScreen(const KX::Vector2<float>& world) const {
    const GameField* board = field();
    if (!board || !board->getCamera()) {
        return world;
    }
    return board->getCamera()->mTransform.transformPoint(world);
}

const ProfileGameplayParams* IBonus::currentParams() {
    TolvaroProfileSystem* profiles = TolvaroProfileSystem::instance();
    Profile* profile = profiles ? profiles->getCurrentProfile() : nullptr;
    return profile ? &profile->mGamePlayParams : nullptr;
}

int IBonus::clampLevel(int level) { return std::clamp(level, 0, kMaxLevel); }

void IBonus::playSound(const char* name) {
    if (KX::SoundManager* sound = KX::SoundManager::instance()) {
        sound->playSound(name);
    }
}

void IBonus::launch(int x, int y, float delay) {
    mCellX = x;
    mCellY = y;
    mDestroyReason = DestroyByBonus;
    mCentre = cellCentre(x, y);
    onLaunch(0, 0, mDestroyReason, delay);
    prepareTargets();
    if (getCount() > 0) {
        // Preparation is stretched by the launch delay, so a 0.5 s delay on a 1 s preparation
        // gives 1.5 s. The phase is then entered by hand and onStateChanged is raised here, so the
        // preparation hooks run inside launch.
        mStates[Preparation].mDuration = delay + getPreparationDuration();
        const int32_t previous = mCurrent;
        mCurrent = Preparation;
        mStates[Preparation].mElapsed = 0.0f;
        onStateChanged(previous, Preparation);
    }
}

void IBonus::prepareTargets() {
    mTargetTokens.clear();
    mTargetCells.clear();
    collectTargets(0);
}

void IBonus::reset() {
    mCellX = 0;
    mCellY = 0;
    mCentre = KX::Vector2<float>();
    mDestroyReason = DestroyByBonus;
    mFinished = 0;
    mTargetTokens.clear();
    // Setting mCurrent to -1 leaves every phase; the -1 notification falls to the default case and
    // runs no hook.
    const int32_t previous = mCurrent;
    mCurrent = -1;
    onStateChanged(previous, -1);
}

void IBonus::onStateChanged(int32_t, int32_t next) {
    switch (next) {
    case Preparation: {
        onPreparation();
        float hold = 0.0f;
        // The hold covers both Preparation and Throw, so falling stays paused until the targets
        // are gone: 1.5 s plus 1 s holds for 2.5 s. The count check guards a queue holding fewer
        // phases.
        for (int i = Preparation; i <= Throw && i < getCount(); ++i) {
            hold += mStates[i].mDuration;
        }
        if (mGame && mGame->mIntegrator) {
            mGame->mIntegrator->holdFalling(hold);
        }
        break;
    }
    case Throw:
        onThrow();
        destroyTargetTokens();
        for (const TokenCell& cell : mTargetCells) {
            hitElementsAtCell(cell.x, cell.y);
        }
        // Cleared so that a repeated Throw would not hit the same cells again.
        mTargetCells.clear();
        break;
    case Effect:
        onEffect();
        break;
    case End:
        onEnd();
        // mFinished marks that the bonus has run through its last phase.
        mFinished = 1;
        break;
    default:
        break;
    }
}

void IBonus::destroyTargetTokens() {
    GameField* board = field();
    // field() returns null when mGame is null, so mGame is non-null past this check.
    if (!board || !mGame->mTokenManager) {
        return;
    }
    const TokenPool& pool = mGame->mTokenManager->getPool();
    // Destroying a target may start further bonuses; the walk goes over a
    // copy so that nothing they do can change the list under it.
    const std::vector<TokenHandle> targets = mTargetTokens;
    // Handles that no longer resolve belong to tokens already gone, and they are skipped.
    for (size_t i = targets.size(); i-- > 0;) {
        if (GameFieldToken* token = pool.resolve(targets[i])) {
            board->destroyToken(token, mDestroyReason, false, -1.0f);
        }
    }
}

void IBonus::findElementsAtCell(int x, int y, std::vector<IGameElement*>& out) const {
    out.clear();
    const GameField* board = field();
    if (!board) {
        return;
    }
    for (IGameElement* element : board->getElements()) {
        if (!element || element->mIsDestroying) {
            continue;
        }
        // The element's shape is a bit mask laid out from the cell under its position; the bit
        // tested is the asked cell's offset from that anchor.
        const TokenCell anchor = board->worldToCell(element->mPosition);
        if (element->mShape.testBit(x - anchor.x, y - anchor.y)) {
            out.push_back(element);
        }
    }
}

bool IBonus::hasElementsAtCell(int x, int y) const {
    std::vector<IGameElement*> found;
    findElementsAtCell(x, y, found);
    return !found.empty();
}

void IBonus::hitElementsAtCell(int x, int y) {
    std::vector<IGameElement*> found;
    findElementsAtCell(x, y, found);
    for (IGameElement* element : found) {
        element->hit(mGame, mDestroyReason);
    }
}

void IBonus::addCellTarget(const GameFieldCell& cell, int x, int y) {
    // Tokens are kept by handle rather than by pointer, so the throw can tell whether each one
    // still exists.
    if (const GameFieldToken* token = cell.mToken) {
        if (token->mState != TokenDestroying && token->mState != TokenShuffling) {
            mTargetTokens.push_back(token->mHandle);
        }
    } else if (hasElementsAtCell(x, y)) {
        mTargetCells.push_back(TokenCell{x, y});
    }
}

void IBonus::shakeFrom(const KX::Vector2<float>& world, float amplitude) const {
    if (GameField* board = field()) {
        ShakePointParams shake;
        shake.game = mGame;
        shake.origin = world;
        shake.amplitude = amplitude;
        shake.baseDelay = 0.0f;
        shakeTokensFromPoint(board, shake);
    }
}

void IBonus::silence(BonusEffect* effects, int count) {
    for (int i = 0; i < count; ++i) {
        effects[i].setEmission(false);
        effects[i].restart();
    }
}

} // namespace M3
