/*
 * Shows move hints from the swap controller's move list, drawing each one as a pooled scene entry
 * placed between the two cells. update drives it: in PhaseIdle it shows the first move once the
 * player has been idle long enough, and in PhaseShowAll it shows every move. updateHints ages each
 * active entry, starts its fade and returns it to the pool when its time is over. Entries only
 * move between the pool's free list and mActive, so releaseAll must run before the pool is
 * destroyed. A hint whose tokens change, or whose move stops being valid, skips ahead to its fade.
 */
#include "game/core/available_moves_visualizer.h"

#include "game/shell/tutorial_hooks.h"

#include "game/core/board_scene_loader.h"
#include "game/core/camera.h"
#include "game/core/game_field.h"
#include "game/core/game_field_controller_swap.h"
#include "game/core/game_field_token_manager.h"
#include "game/core/match3_game_base.h"
#include "game/shell/game_message.h"
#include "game/shell/game_message_dispatcher.h"
#include "game/shell/sound_player.h"
#include "scene/marker.h"
#include "scene/scene_node.h"

#include <algorithm>

namespace M3 {

HintEntry::~HintEntry() { delete mScene; }

// Only free entries and prototypes are deleted here; entries still acquired belong to whoever
// holds them.
HintScenePool::~HintScenePool() {
    for (HintEntry* entry : mFree) {
        delete entry;
    }
    for (HintEntry* entry : mPrototypes) {
        delete entry;
    }
}

// The scene is cloned so that each copy animates on its own; the prototype's timings, such as
// mFadeTime, come along with it.
HintEntry* HintScenePool::copyOf(const HintEntry& prototype) const {
    HintEntry* copy = new HintEntry();
    copy->mKey = prototype.mKey;
    copy->mDuration = prototype.mDuration;
    copy->mElapsed = prototype.mElapsed;
    copy->mFadeTime = prototype.mFadeTime;
    copy->mScene = prototype.mScene ? prototype.mScene->clone(nullptr) : nullptr;
    return copy;
}

void HintScenePool::addPrototype(int key, AE::ISceneNode* scene) {
    HintEntry* prototype = new HintEntry();
    prototype->mKey = key;
    prototype->mScene = scene;
    mPrototypes.push_back(prototype);
}

// Reuses a free entry of the key first and clones a prototype only when none is free; a key with
// no prototype gives null and leaves mInUse alone.
HintEntry* HintScenePool::acquire(int key) {
    HintEntry* entry = nullptr;
    for (auto it = mFree.begin(); it != mFree.end(); ++it) {
        if ((*it)->mKey == key) {
            entry = *it;
            mFree.erase(it);
            break;
        }
    }
    if (!entry) {
        for (const HintEntry* prototype : mPrototypes) {
            if (prototype->mKey == key) {
                entry = copyOf(*prototype);
                break;
            }
        }
    }
    if (entry) {
        ++mInUse;
    }
    return entry;
}

// The entry goes back as it is; showHint resets its time, fade flag and markers when it is taken
// again.
void HintScenePool::release(HintEntry* entry) {
    if (!entry) {
        return;
    }
    mFree.push_back(entry);
    --mInUse;
}

AvailableMovesVisualizer::AvailableMovesVisualizer(Match3GameBase* owner) : mOwner(owner) {
    addState(PhaseIdle, 0, 0.0f);
    addState(PhaseShowAll, 1, 2.0f);
    addState(PhaseLeaveShowAll, 0, 0.0f);
    // Key 0 is the horizontal scene and key 1 the vertical one, matching the key showHint picks
    // from the direction.
    mPool.addPrototype(0, loadBoardScene("available_move_hint_hor_xml"));
    mPool.addPrototype(1, loadBoardScene("available_move_hint_ver_xml"));
    // Takes kCopiesPerKey copies of each key and gives them straight back, so eight free copies
    // per key exist before the first hint and mInUse ends at zero.
    for (int key = 0; key < 2; ++key) {
        HintEntry* copies[HintScenePool::kCopiesPerKey];
        for (HintEntry*& copy : copies) {
            copy = mPool.acquire(key);
        }
        for (HintEntry* copy : copies) {
            mPool.release(copy);
        }
    }
    setState(PhaseIdle);
}

AvailableMovesVisualizer::~AvailableMovesVisualizer() {
    // Active entries go back to the pool first, so the pool's destructor deletes them along with
    // the free ones.
    releaseAll();
    if (mDispatcher) {
        mDispatcher->unsubscribe(this);
    }
}

GameFieldControllerSwap* AvailableMovesVisualizer::swapController() const {
    return mOwner ? dynamic_cast<GameFieldControllerSwap*>(mOwner->mSwapController) : nullptr;
}

bool AvailableMovesVisualizer::isPlaying() const {
    if (TutorialHooks* tutorial = TutorialHooks::current(); tutorial && tutorial->isLessonActive()) {
        return false;
    }
    return mOwner && !mOwner->mLessonActive && mOwner->isLevelFlowPlaying();
}

void AvailableMovesVisualizer::update(float dt) {
    StateHelper::update(dt);
    const GameFieldControllerSwap* swap = swapController();
    if (isPlaying() && swap) {
        // The idle hint waits until the swap controller's mIdleTime passes kIdleDelay and every
        // earlier hint is gone; the show-all branch refills the hints when they run out while the
        // phase is still PhaseShowAll.
        if (getCurrent() == PhaseIdle && swap->mIdleTime > kIdleDelay && mActive.empty()) {
            showFirstHint(kIdleHintDuration);
        } else if (getCurrent() == PhaseShowAll && mActive.empty()) {
            showAllHints(mShowAllDuration);
        }
    }
    // Runs even when play is paused or a lesson is open, so hints already shown keep fading and
    // are released.
    updateHints(dt);
}

void AvailableMovesVisualizer::onStateChanged(int32_t previous, int32_t next) {
    // Leaving PhaseShowAll lets its hints fade rather than vanish.
    if (previous == PhaseShowAll) {
        fadeOutAll();
    }
    if (next == PhaseShowAll) {
        showAllHints(mShowAllDuration);
    } else if (next == PhaseLeaveShowAll && getCount() > 0) {
        setState(PhaseIdle);
    }
}

void AvailableMovesVisualizer::onGameMessage(GameMessage& message) {
    // A move made while idle fades the current hint out.
    if (message.mType == MoveMade && getCurrent() == PhaseIdle) {
        fadeOutAll();
    }
}

void AvailableMovesVisualizer::playHintSound() { SoundPlayer::checkInstance()->playSound(SoundPlayer::HintSound); }

void AvailableMovesVisualizer::showFirstHint(float duration) {
    const GameFieldControllerSwap* swap = swapController();
    if (!swap || swap->mAvailableMoves.mCount < 1) {
        return;
    }
    const AvailableMove& move = swap->mAvailableMoves.mMoves[0];
    // The sound plays only when the hint was actually shown.
    if (showHint(duration, move.mCell.x, move.mCell.y, move.mDirection.x, move.mDirection.y)) {
        playHintSound();
    }
}

void AvailableMovesVisualizer::showAllHints(float duration) {
    // Earlier entries are returned first, so the show-all set replaces them instead of adding to
    // them.
    releaseAll();
    const GameFieldControllerSwap* swap = swapController();
    if (!swap) {
        return;
    }
    for (int i = 0; i < swap->mAvailableMoves.mCount; ++i) {
        const AvailableMove& move = swap->mAvailableMoves.mMoves[i];
        showHint(duration, move.mCell.x, move.mCell.y, move.mDirection.x, move.mDirection.y);
    }
    // One sound plays for the whole set, whenever any move is listed.
    if (swap->mAvailableMoves.mCount >= 1) {
        playHintSound();
    }
}

bool AvailableMovesVisualizer::showHint(float duration, int x, int y, int dx, int dy) {
    GameFieldControllerSwap* swap = swapController();
    GameField* field = mOwner ? mOwner->mField : nullptr;
    if (!swap || !field) {
        return false;
    }
    // The hint is drawn on the screen, at the middle of the two cells' corners
    // as the camera shows them; its scene is drawn for the board's zoom.
    const KX::Matrix3& camera = field->getCamera()->mTransform;
    const KX::Vector2<float> a = camera.transformPoint(field->cellToWorld(x, y));
    const KX::Vector2<float> b = camera.transformPoint(field->cellToWorld(x + dx, y + dy));
    const KX::Vector2<float> middle((a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f);
    // The move is checked again, so a stale list entry shows nothing.
    if (!swap->isMove(TokenCell{x, y}, TokenCell{dx, dy})) {
        return false;
    }
    // A vertical direction (dx 0) takes key 1 and anything else key 0; for example, cell (3, 4)
    // with direction (1, 0) pairs cells (3, 4) and (4, 4) and takes the horizontal scene.
    HintEntry* entry = mPool.acquire(dx == 0 ? 1 : 0);
    if (!entry) {
        return false;
    }
    mActive.push_back(entry);
    entry->mElapsed = 0.0f;
    entry->mFading = 0;
    // A pooled entry may still be mid-animation from its last use, so its markers are stopped and
    // its time rewound before reuse.
    if (entry->mScene) {
        for (AE::Marker* marker : entry->mScene->mMarkers) {
            marker->stop(true);
        }
        entry->mScene->setTime(0.0f, true);
    }
    entry->mDuration = duration;
    entry->mFirst = TokenCell{x, y};
    entry->mSecond = TokenCell{x + dx, y + dy};
    const GameFieldCell* first = field->getCell(x, y);
    const GameFieldCell* second = field->getCell(x + dx, y + dy);
    // The token handles are stored so that isStillValid can tell when either cell's token has been
    // replaced.
    entry->mFirstToken = first->mToken->mHandle;
    entry->mSecondToken = second->mToken->mHandle;
    entry->mHasTokens = 1;
    if (entry->mScene) {
        entry->mScene->setPosition(middle);
        for (const char* name : {"appear", "idle"}) {
            if (AE::Marker* marker = entry->mScene->getMarker(name)) {
                marker->play(true);
            }
        }
    }
    return true;
}

// True only while both cells still hold the tokens seen when the hint was shown and the swap
// controller still accepts the move, with the direction rebuilt from the two stored cells.
bool AvailableMovesVisualizer::isStillValid(const HintEntry& entry) const {
    GameField* field = mOwner ? mOwner->mField : nullptr;
    GameFieldControllerSwap* swap = swapController();
    if (!field || !swap || !entry.mHasTokens) {
        return false;
    }
    const GameFieldCell* first = field->getCell(entry.mFirst.x, entry.mFirst.y);
    const GameFieldCell* second = field->getCell(entry.mSecond.x, entry.mSecond.y);
    if (!first || !second || !first->mToken || !second->mToken || first->mToken->mHandle != entry.mFirstToken ||
        second->mToken->mHandle != entry.mSecondToken) {
        return false;
    }
    return swap->isMove(entry.mFirst, TokenCell{entry.mSecond.x - entry.mFirst.x, entry.mSecond.y - entry.mFirst.y});
}

void AvailableMovesVisualizer::updateHints(float dt) {
    size_t i = 0;
    while (i < mActive.size()) {
        HintEntry* entry = mActive[i];
        entry->mElapsed += dt;
        if (entry->mScene) {
            entry->mScene->update(dt);
        }
        // With mDuration 30 and mFadeTime 1, the fade starts at 29 seconds and the entry is
        // released once mElapsed passes 30.
        const float fadeStart = entry->mDuration - entry->mFadeTime;
        if (!isStillValid(*entry)) {
            // An invalid hint jumps to its fade start and so leaves within mFadeTime seconds; one
            // already fading keeps its later time.
            entry->mElapsed = std::max(entry->mElapsed, fadeStart);
        }
        // mFading makes the "dissappear" marker play only once per showing.
        if (!entry->mFading && entry->mElapsed >= fadeStart) {
            entry->mFading = 1;
            if (entry->mScene) {
                if (AE::Marker* marker = entry->mScene->getMarker("dissappear")) {
                    marker->play(true);
                }
            }
        }
        if (entry->mElapsed > entry->mDuration) {
            mPool.release(entry);
            // The index is not advanced after erasing, since the next entry has moved into slot i.
            mActive.erase(mActive.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        ++i;
    }
}

// Each hint jumps to where its fade begins and then runs out through updateHints; hints already
// fading are not reset.
void AvailableMovesVisualizer::fadeOutAll() {
    for (HintEntry* entry : mActive) {
        entry->mElapsed = std::max(entry->mElapsed, entry->mDuration - entry->mFadeTime);
    }
}

void AvailableMovesVisualizer::releaseAll() {
    for (HintEntry* entry : mActive) {
        mPool.release(entry);
    }
    mActive.clear();
}

} // namespace M3
