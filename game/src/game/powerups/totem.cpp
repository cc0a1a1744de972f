/*
 * Builds the totem base: activation and phase dispatch on top of StateHelper, plus the board,
 * screen, effect and sound helpers its powers call. tryActivate() enters state 0 by hand.
 * onStateChanged passes timed phases to onPhase and treats the last queued state as the end,
 * calling onEnd and going idle. Effects come from the totems manager's pool, so the helpers that
 * need the pool return null or do nothing without it.
 */
#include "game/powerups/totem.h"

#include "game/core/camera.h"
#include "game/core/game_field.h"
#include "game/core/game_field_cell.h"
#include "game/core/shake_token_task.h"
#include "game/level/match3_game_extension.h"
#include "game/powerups/totem_fx.h"
#include "game/powerups/totems_manager.h"
#include "game/shell/save_game_input_serializer.h"
#include "sound_system/sound_manager.h"

namespace M3 {

namespace {

constexpr float kShakeStrength = 256.0f;

} // namespace

ITotem::ITotem(Match3GameExtension* game, int index) : mGame(game), mIndex(index) {}

void ITotem::tryActivate() {
    // Does nothing while a phase is running or when no states have been queued.
    if (mCurrent != -1 || mCount <= 0) {
        return;
    }
    mCurrent = 0;
    mStates[0].mElapsed = 0.0f;
    // The first phase is announced directly, with -1 as the previous state.
    onStateChanged(-1, 0);
}

void ITotem::onStateChanged(int32_t previous, int32_t next) {
    (void)previous;
    if (next < 0) {
        return;
    }
    // queuePhases adds the untimed end last, at index count; with three durations that is state 3,
    // which matches the fireball totems' End.
    if (next == mCount - 1) {
        onEnd();
        // mCurrent goes back to -1, so isActive() is false and tryActivate() can start the queue
        // again.
        mCurrent = -1;
        return;
    }
    onPhase(next);
}

int ITotem::level() const { return TotemsManager::upgradeLevel(mIndex); }

GameField* ITotem::field() const { return mGame ? mGame->mField : nullptr; }

RecycleCache<ITotemFX>* ITotem::effectPool() const {
    return mGame && mGame->mTotemsManager ? &mGame->mTotemsManager->getEffectPool() : nullptr;
}

KX::Vector2<float> ITotem::toScreen(const KX::Vector2<float>& world) const {
    const GameField* board = field();
    if (!board || !board->getCamera()) {
        return world;
    }
    return board->getCamera()->mTransform.transformPoint(world);
}

KX::Vector2<float> ITotem::cellCornerOnScreen(int x, int y) const {
    const GameField* board = field();
    return board ? toScreen(board->cellToWorld(x, y)) : KX::Vector2<float>();
}

KX::Vector2<float> ITotem::cellCentreOnScreen(int x, int y) const {
    const GameField* board = field();
    if (!board) {
        return KX::Vector2<float>();
    }
    const KX::Vector2<float> corner = board->cellToWorld(x, y);
    // Adds half a cell to the corner: a corner at (100, 200) with 64 by 64 cells gives (132, 232)
    // before the camera.
    return toScreen(KX::Vector2<float>(corner.x + board->mCellSize.x * 0.5f, corner.y + board->mCellSize.y * 0.5f));
}

ITotemFX* ITotem::startBasic(int key, const KX::Vector2<float>& position) const {
    RecycleCache<ITotemFX>* pool = effectPool();
    ITotemFX* effect = pool ? startTotemFX(*pool, key) : nullptr;
    if (effect) {
        effect->mPosition = position;
    }
    return effect;
}

TotemFlyingThingFX* ITotem::startFlying(int key, const KX::Vector2<float>& start, const KX::Vector2<float>& end,
                                        bool side, float waveLength, float flightDuration) const {
    RecycleCache<ITotemFX>* pool = effectPool();
    // A key whose prototype is not a flying effect yields null here.
    auto* effect = dynamic_cast<TotemFlyingThingFX*>(pool ? startTotemFX(*pool, key) : nullptr);
    if (effect) {
        effect->launch(start, end, side, waveLength, flightDuration);
    }
    return effect;
}

bool ITotem::destroyCellToken(int x, int y, int reason) const {
    GameField* board = field();
    GameFieldCell* cell = board ? board->getCell(x, y) : nullptr;
    GameFieldToken* token = cell ? cell->mToken : nullptr;
    // Tokens already being destroyed or shuffled are skipped, so one token is not destroyed twice.
    if (!token || token->mState == TokenDestroying || token->mState == TokenShuffling) {
        return false;
    }
    board->destroyToken(token, reason, false, -1.0f);
    return true;
}

void ITotem::shakeFrom(const KX::Vector2<float>& world) const {
    GameField* board = field();
    if (!board) {
        return;
    }
    ShakePointParams params;
    params.game = mGame;
    params.origin = world;
    params.amplitude = kShakeStrength;
    shakeTokensFromPoint(board, params);
}

void ITotem::assignSideFlags(const std::vector<TokenCell>& targets, int fieldHeight, std::vector<uint8_t>& flags) {
    flags.clear();
    bool previous = false;
    for (const TokenCell& target : targets) {
        // With fieldHeight 8 and targets at y 1, 2, 6, 3, the flags are 1, 0, 0, 1, because a
        // lower-half target gives 0 and resets the alternation.
        const bool side = target.y < fieldHeight / 2 ? !previous : false;
        flags.push_back(side ? 1 : 0);
        previous = side;
    }
}

void ITotem::playSound(const char* name) {
    if (KX::SoundManager* sound = KX::SoundManager::instance()) {
        sound->playSound(name);
    }
}

void ITotem::loadParameters(const char* resource, const char* node, ISaveGameRecord& parameters) {
    SaveGameInputSerializer in;
    in.loadConfig(resource);
    in.loadObject(node, parameters);
}

void ITotem::queuePhases(const float* durations, int count) {
    // Phase i lasts durations[i]; the end state follows at index count with no duration.
    for (int i = 0; i < count; ++i) {
        addState(i, 1, durations[i]);
    }
    addState(count, 0, 0.0f);
}

void ITotem::addBasicPrototype(int key, const char* effectName) const {
    // Without a pool (no game or no totems manager), no prototype is created.
    if (RecycleCache<ITotemFX>* pool = effectPool()) {
        pool->mPrototypes.push_back(new TotemBasicFX(key, effectName));
    }
}

void ITotem::addFlyingPrototype(int key, const char* effectName) const {
    if (RecycleCache<ITotemFX>* pool = effectPool()) {
        pool->mPrototypes.push_back(new TotemFlyingThingFX(key, effectName));
    }
}

} // namespace M3
