/*
 * Runs super mode as a three-state machine fed by game messages and a per-frame update. While
 * Charging, each destroyed token adds charge to its column's eight segments, and updateCharging
 * decays that charge, drifts it toward segment 0 and spills overflow until every segment is full,
 * which switches to Running. updateRunning redraws the charge as a ramp that empties with the
 * remaining time, and falls back to Charging when time runs out; meanwhile destroyed tokens count
 * toward double super mode. mState changes only in setState, which also resets or fires the
 * effects and popups, while updateDisplay separately eases mDisplay and mDoubleProgress for the
 * bar to draw.
 */
#include "game/level/super_mode_controller.h"

#include "game/core/board_scene_loader.h"
#include "game/core/game_field.h"
#include "game/core/level_stats.h"
#include "game/core/match_group.h"
#include "game/core/shake_token_task.h"
#include "game/level/match3_game_extension.h"
#include "game/shell/game_message.h"
#include "game/shell/game_message_dispatcher.h"
#include "game/shell/profile.h"
#include "game/shell/tolvaro_profile_system.h"
#include "log_system.h"
#include "particles/particle_fx.h"
#include "particles/particle_system.h"
#include "scene/scene_node.h"

#include <algorithm>

namespace M3 {

namespace {

// How one destroyed token spreads over the eight segments of its column.
constexpr float kChargeKernel[SuperModeController::kSegmentsPerColumn] = {0.7f, 0.8f, 0.5f, 1.8f,
                                                                          1.0f, 1.5f, 0.9f, 0.8f};
// Full enough: the drift leaves float dust below 1.
constexpr float kFull = 0.9999999f;
// Fraction of the remaining gap closed per fixed step: a display at 0 chasing a charge of 1 reads
// 0.15 after one step and 0.2775 after two.
constexpr float kEase = 0.15f;

// Returns the effect silent (emit coefficient 0) and outside the particle system's active pass, so
// it shows nothing until fireEffect and moves only through updateEffects; the destructor hands it
// back with releaseParticleFX. Null when there is no particle system or no such effect.
KX::ParticleFX* takeEffect(const char* name) {
    KX::ParticleSystem* particles = KX::ParticleSystem::instance();
    if (!particles) {
        return nullptr;
    }
    // A missing effect file is fatal in the particle system and names the file.
    KX::ParticleFX* effect = particles->getParticleFX(name, true);
    if (!effect) {
        return nullptr;
    }
    // Advanced by the controller, not by the particle system's own pass.
    particles->unregisterActive(effect);
    effect->setEmitCoef(0.0f);
    return effect;
}

// Popups start paused so they stay still until fireEffect plays them.
AE::ISceneNode* loadPausedScene(const char* name) {
    AE::ISceneNode* scene = loadBoardScene(name);
    if (scene) {
        scene->pause(true);
    }
    return scene;
}

// The message is dropped when no dispatcher exists.
void sendMessage(int32_t type) {
    if (GameMessageDispatcher* bus = GameMessageDispatcher::instance()) {
        GameMessage message;
        message.mType = type;
        bus->dispatch(message);
    }
}

// Either argument may be null; each one present is started on its own.
void fireEffect(KX::ParticleFX* effect, AE::ISceneNode* popup) {
    if (effect) {
        effect->setEmitCoef(1.0f);
        effect->restart();
    }
    if (popup) {
        popup->play(true);
    }
}

} // namespace

SuperModeController::SuperModeController(Match3GameExtension* game) : mGame(game) {
    mEffect = takeEffect("super_mode_effect_fx");
    mDoubleEffect = takeEffect("super_double_mode_effect_fx");
    mPopup = loadPausedScene("super_mode_popup_text_xml");
    mDoublePopup = loadPausedScene("super_double_mode_popup_text_xml");
}

// Unsubscribing keeps the bus from calling onGameMessage on a destroyed controller.
SuperModeController::~SuperModeController() {
    if (KX::ParticleSystem* particles = KX::ParticleSystem::instance()) {
        particles->releaseParticleFX(mEffect);
        particles->releaseParticleFX(mDoubleEffect);
    }
    delete mPopup;
    delete mDoublePopup;
    if (mDispatcher) {
        mDispatcher->unsubscribe(this);
    }
}

void SuperModeController::onMessage(GameMessage& message) {
    switch (message.mType) {
    case LevelStarted:
        setState(Charging);
        std::fill(std::begin(mCharge), std::end(mCharge), 0.0f);
        std::fill(std::begin(mDisplay), std::end(mDisplay), 0.0f);
        mDoubleCount = 0;
        mDoubleProgress = 0.0f;
        break;
    // Only tokens that start being destroyed feed the bar; addCharge decides by state whether that
    // is charge or a step toward double mode.
    case TokenDestroyStarted:
        addCharge(GameMessage::toPointer<const GameFieldToken>(message.mParam0));
        break;
    case LevelWon:
    case LevelLost:
        // Clearing the booster's extra time here limits it to one level.
        mExtraDuration = 0.0f;
        break;
    case MatchOfThree:
    case MatchOfFourOrMore:
        // Shaking belongs to super mode, so matches made while charging do nothing here.
        if (mState != Charging) {
            shakeOnMatch(GameMessage::toPointer<const MatchGroup>(message.mParam0));
        }
        break;
    default:
        break;
    }
}

// While super mode runs, a destroyed token counts toward double mode instead of charging, capped
// at mDoubleLimit so updateRunning's equality test can still see the limit.
void SuperModeController::addCharge(const GameFieldToken* token) {
    if (mState != Charging) {
        mDoubleCount = std::min(mDoubleCount + 1, mDoubleLimit);
        return;
    }
    if (!token || token->mCell.x < 0) {
        return;
    }
    // Column x owns segments 8x to 8x+7: a token in column 2 adds 1.8 × 0.375 × 0.5 = 0.3375 to
    // segment 19, its kernel's peak. Columns 8 and above start past the bar and add nothing.
    const int first = token->mCell.x * kSegmentsPerColumn;
    for (int k = 0; k < kSegmentsPerColumn; ++k) {
        const int segment = first + k;
        if (segment >= kSegments) {
            break;
        }
        mCharge[segment] += kChargeKernel[k] * mChargeGain * 0.5f;
    }
}

void SuperModeController::update(float dt) {
    if (mState == Charging) {
        updateCharging(dt);
    } else {
        updateRunning(dt);
    }
}

void SuperModeController::updateCharging(float dt) {
    for (float& charge : mCharge) {
        // Decay never takes a segment below zero; at 60 frames a second it removes 0.1/60, about
        // 0.0017, per frame.
        charge -= std::min(charge, mDecayRate * dt);
    }
    // Each segment hands mDriftRate × dt of its charge (one sixth at 1/60 s) to the one before;
    // going upward, charge landing in i-1 has already had its turn, so it moves at most one
    // segment per frame and segment 0 only gathers.
    for (int i = 1; i < kSegments; ++i) {
        const float moved = std::min(mCharge[i] * mDriftRate * dt, mCharge[i]);
        mCharge[i - 1] += moved;
        mCharge[i] -= moved;
    }
    // Overflow spills forward, then back; what runs off either end is lost.
    for (int i = 0; i < kSegments - 1; ++i) {
        // For example [1.3, 0.5] becomes [1, 0.8] on this forward pass.
        if (mCharge[i] > 1.0f) {
            mCharge[i + 1] += mCharge[i] - 1.0f;
            mCharge[i] = 1.0f;
        }
    }
    for (int i = kSegments - 1; i >= 1; --i) {
        if (mCharge[i] > 1.0f) {
            mCharge[i - 1] += mCharge[i] - 1.0f;
            mCharge[i] = 1.0f;
        }
    }
    // After the backward pass only segment 0 can still exceed 1; its excess is dropped.
    mCharge[0] = std::min(mCharge[0], 1.0f);
    mCharge[kSegments - 1] = std::min(mCharge[kSegments - 1], 1.0f);

    // Any segment under kFull keeps the bar charging.
    for (float charge : mCharge) {
        if (charge < kFull) {
            return;
        }
    }
    setState(Running);
}

void SuperModeController::updateRunning(float dt) {
    const float duration = getDuration();
    // left is the share of super mode still to run, 0 when the duration is not positive.
    const float left = duration > 0.0f ? mRemaining / duration : 0.0f;
    for (int i = 0; i < kSegments; ++i) {
        // Segment i is full while left is at least (i+1)/64 and empty at or below i/64: with left
        // 0.5, segments 0 to 31 read 1 and the rest 0, so the bar empties from its far end.
        const float value = (left - static_cast<float>(i) / kSegments) * kSegments;
        mCharge[i] = std::clamp(value, 0.0f, 1.0f);
    }
    // The bar is drawn from the time before this frame's step is taken off.
    mRemaining -= dt;
    if (mRemaining < 0.0f) {
        // setState(Charging) clears the charge and double count that were just written.
        setState(Charging);
        return;
    }
    // Only Running promotes, so double mode begins at most once per super mode and keeps counting
    // down the same remaining time.
    if (mState == Running && mDoubleCount == mDoubleLimit) {
        setState(DoubleRunning);
    }
}

void SuperModeController::updateDisplay(float dt) {
    mStepAccumulator += dt;
    // Fixed steps make the easing speed independent of frame rate; leftover time carries to the
    // next call.
    while (mStepAccumulator >= mStepLength) {
        mStepAccumulator -= mStepLength;
        for (int i = 0; i < kSegments; ++i) {
            mDisplay[i] += (mCharge[i] - mDisplay[i]) * kEase;
        }
        // Double progress eases toward count over limit: 13 of 65 tokens gives a target of 0.2.
        const float target = mDoubleLimit > 0 ? static_cast<float>(mDoubleCount) / mDoubleLimit : 0.0f;
        mDoubleProgress += (target - mDoubleProgress) * kEase;
    }
}

void SuperModeController::updateEffects(float dt) {
    // Both effects were taken off the particle system's pass, so they advance only here.
    if (mEffect) {
        mEffect->update(dt);
    }
    if (mDoubleEffect) {
        mDoubleEffect->update(dt);
    }
    if (mPopup) {
        mPopup->update(dt);
    }
    if (mDoublePopup) {
        mDoublePopup->update(dt);
    }
}

void SuperModeController::renderPopups() {
    if (mPopup) {
        AE::renderScene(mPopup);
    }
    if (mDoublePopup) {
        AE::renderScene(mDoublePopup);
    }
}

void SuperModeController::renderEffects() {
    if (mEffect) {
        mEffect->draw();
    }
    if (mDoubleEffect) {
        mDoubleEffect->draw();
    }
}

// Filling every segment makes the bar look charged the moment the timer starts.
void SuperModeController::start() {
    if (mState != Charging) {
        return;
    }
    std::fill(std::begin(mCharge), std::end(mCharge), 1.0f);
    setState(Running);
}

float SuperModeController::getDuration() const {
    int32_t upgrade = 0;
    if (TolvaroProfileSystem* profiles = TolvaroProfileSystem::instance()) {
        if (const Profile* profile = profiles->getCurrentProfile()) {
            upgrade = profile->mGamePlayParams.mEntitiesUpgrades.mEntitySuperMode;
        }
    }
    // Upgrades 0 to 3 give 10 to 16 seconds; any other value, higher or negative, gives 18.
    // Without a profile the upgrade stays 0. Upgrade 2 with 5 extra seconds yields 19.
    float seconds = 18.0f;
    switch (upgrade) {
    case 0: seconds = 10.0f; break;
    case 1: seconds = 12.0f; break;
    case 2: seconds = 14.0f; break;
    case 3: seconds = 16.0f; break;
    default: break;
    }
    return seconds + mExtraDuration;
}

// Runs the side effects of the new state first and writes mState after them.
void SuperModeController::setState(int32_t state) {
    switch (state) {
    case Charging:
        // Returning to charging starts a clean bar: charge, display, timer and double count are
        // zeroed, effects stop emitting, and popups are paused and rewound to their start.
        std::fill(std::begin(mCharge), std::end(mCharge), 0.0f);
        std::fill(std::begin(mDisplay), std::end(mDisplay), 0.0f);
        mDoubleProgress = 0.0f;
        mRemaining = 0.0f;
        mDoubleCount = 0;
        for (KX::ParticleFX* effect : {mEffect, mDoubleEffect}) {
            if (effect) {
                effect->setEmitCoef(0.0f);
            }
        }
        for (AE::ISceneNode* popup : {mPopup, mDoublePopup}) {
            if (popup) {
                popup->pause(true);
                popup->setTime(0.0f, true);
            }
        }
        break;
    case Running:
        enterSuperMode();
        break;
    case DoubleRunning:
        startDouble();
        break;
    default:
        break;
    }
    mState = state;
}

void SuperModeController::enterSuperMode() {
    // The timer is set only here; double mode keeps counting down the same mRemaining.
    mRemaining = getDuration();
    fireEffect(mEffect, mPopup);
    sendMessage(SuperModeStarted);
}

void SuperModeController::startDouble() {
    if (mGame && mGame->mLevelStats) {
        // The bonus is added once per promotion, and only when a level stats object exists.
        mGame->mLevelStats->addScore(kDoubleBonusPoints);
    }
    fireEffect(mDoubleEffect, mDoublePopup);
    sendMessage(DoubleSuperModeStarted);
}

void SuperModeController::shakeOnMatch(const MatchGroup* group) {
    if (!group || group->mCount <= 0 || !mGame || !mGame->mField) {
        return;
    }
    GameField* field = mGame->mField;
    int differInX = 0;
    int differInY = 0;
    // Counts tokens off the group's own column and row: a vertical three at (4,1), (4,2), (4,3)
    // around cell (4,2) gives differInX 0 and differInY 2.
    for (int i = 0; i < group->mCount; ++i) {
        const GameFieldToken* token = group->mTokens[i];
        if (!token) {
            continue;
        }
        differInX += token->mCell.x != group->mCell.x ? 1 : 0;
        differInY += token->mCell.y != group->mCell.y ? 1 : 0;
    }
    // A tie, including a group of only null tokens, counts as horizontal.
    const bool vertical = differInX < differInY;
    ShakeLineParams params;
    params.game = mGame;
    params.origin = field->cellToWorld(group->mCell.x, group->mCell.y);
    params.amplitude = kShakeAmplitude;
    // A vertical match pushes the tokens sideways, a horizontal one up or down.
    params.horizontal = vertical ? 1 : 0;
    params.baseDelay = kShakeDelay;
    shakeTokensInLine(field, params);
}

} // namespace M3
