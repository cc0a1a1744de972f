/*
 * Creates, drives and tears down the parts of one match-3 board: managers, field, spawner,
 * integrator, controllers, renderer, goals, statistics and task queue. init builds them in
 * dependency order and subscribes the listening ones to the game bus. update steps them once per
 * frame in a fixed order and ends with the goal check. shutdown unsubscribes the same list and
 * deletes the parts so that the field gives back its tokens and elements first. The class also
 * picks the level mode by name and produces the debug statistics text.
 */
#include "game/core/match3_game_base.h"


#include "game/core/camera.h"
#include "game/core/game_elements_manager.h"
#include "game/core/game_field.h"
#include "game/core/game_field_controller.h"
#include "game/core/game_field_controller_clicking.h"
#include "game/core/game_field_controller_swap.h"
#include "game/core/game_element_kinds.h"
#include "game/core/game_field_renderer.h"
#include "game/core/game_field_level_loader.h"
#include "game/core/game_field_token_component.h"
#include "game/core/game_field_token_integrator.h"
#include "game/core/game_field_token_manager.h"
#include "game/core/game_field_token_spawner.h"
#include "game/core/game_task_queue.h"
#include "game/core/level_background.h"
#include "game/core/level_goals_controller.h"
#include "game/core/level_mode.h"
#include "game/core/level_stats.h"
#include "game/shell/game_message_dispatcher.h"
#include "game/shell/game_message_listener.h"
#include "game/shell/tutorial_hooks.h"
#include "scene/scene_node.h"
#include "ui/ui_font.h"
#include "ui/ui_font_manager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace M3 {

namespace {

// The controllers that hear the bus do so through a second base.
IGameMessageListener* listenerOf(IGameFieldController* controller) {
    // dynamic_cast gives null for a controller that is not a listener, and for a null controller.
    return dynamic_cast<IGameMessageListener*>(controller);
}

} // namespace

// A board freed without shutdown would leave its listeners on the game bus.
Match3GameBase::~Match3GameBase() { shutdown(); }

LevelStats* Match3GameBase::createLevelStats() { return new LevelStats(); }

void Match3GameBase::init() {
    // A second call does nothing, so the parts are never created twice.
    if (mInitialised) {
        return;
    }
    // The element manager builds its prototypes by type name.
    registerGameElementKinds();
    mTokenManager = new GameFieldTokenManager();
    mRenderer = new GameFieldRenderer(this);
    mField = new GameField(this);
    mSpawner = new GameFieldTokenSpawner(this);
    // The integrator reads the field's cell size.
    mIntegrator = new GameFieldTokenIntegrator(this);
    // Level play may install controllers of its own before init.
    if (!mSwapController) {
        mSwapController = new GameFieldControllerSwap(this);
    }
    if (!mClickingController) {
        mClickingController = new GameFieldControllerClicking(this);
    }
    mLevelLoader = new GameFieldLevelLoader(this);
    mElementsManager = new GameElementsManager(this);
    mBackground = new LevelBackground(this);
    mGoals = new LevelGoalsController(this);
    mLevelStats = createLevelStats();
    // The swap controller is the one driven after init.
    mCurrentController = mSwapController;
    // Subscription comes after every object busListeners names has been created, so each pointer
    // it lists is set.
    subscribeListeners();
    mTaskQueue = new GameTaskQueue(this);
    // Without a font manager or that font the debug statistics are not drawn.
    if (KX::UIFontManager* fonts = KX::UIFontManager::instance()) {
        mDebugFont = fonts->getFont("font2_fnt");
    }
    mInitialised = 1;
}

void Match3GameBase::subscribeListeners() {
    for (IGameMessageListener* listener : busListeners()) {
        subscribeToGameBus(listener);
    }
}

// The one list used for both subscribing and unsubscribing, so shutdown removes the objects init
// added as long as the same objects are still in place.
std::vector<IGameMessageListener*> Match3GameBase::busListeners() {
    return {listenerOf(mSwapController), listenerOf(mClickingController), mGoals, mSpawner, mLevelStats,
            TutorialHooks::current(), mRenderer};
}

void Match3GameBase::update(float dt) {
    // A long frame is cut to kMaxFrameTime, so a stall cannot push the clock and animations
    // forward by one large step.
    dt = std::min(dt, kMaxFrameTime);
    mLastDt = dt;
    // The play clock runs only while play is possible: not paused, with an active unlocked
    // controller and no lesson open.
    if (mLevelStats && !mPlayClockPaused && mCurrentController && mCurrentController->mActive &&
        !mCurrentController->mLocked && !mLessonActive) {
        mLevelStats->mPlayTime += dt;
    }
    if (mTaskQueue) {
        mTaskQueue->update(dt);
    }
    if (mCurrentController) {
        mCurrentController->update(dt);
    }
    if (mSpawner) {
        // An idle spawner is asked to refill every frame; a shuffling one is stepped instead.
        if (mSpawner->mState == GameFieldTokenSpawner::Idle) {
            mSpawner->fill(GameFieldTokenSpawner::Refill);
        } else if (mSpawner->mState == GameFieldTokenSpawner::Shuffling) {
            mSpawner->updateShuffle(dt);
        }
        if (mSpawner->mNoMoreMovesScene) {
            mSpawner->mNoMoreMovesScene->update(dt);
        }
    }
    if (mIntegrator) {
        mIntegrator->update(dt);
    }
    if (mField) {
        mField->update(dt);
    }
    if (mRenderer) {
        mRenderer->update(dt);
    }
    if (mLevelMode) {
        mLevelMode->update(dt);
    }
    if (mBackground) {
        mBackground->update(dt);
    }
    // The goal check comes last so that it sees this frame's moves, score and time.
    if (mGoals) {
        mGoals->checkStatus();
    }
}

void Match3GameBase::shutdown() {
    if (!mInitialised) {
        return;
    }
    // Listeners leave the bus before any of them is deleted, so no message reaches a freed object.
    for (IGameMessageListener* listener : busListeners()) {
        unsubscribeFromGameBus(listener);
    }
    // The field goes first: its tokens give their components back while the
    // token manager still exists, its elements while the element manager does.
    delete mField;
    mField = nullptr;
    delete mTaskQueue;
    mTaskQueue = nullptr;
    // The current controller points at one of the two controllers deleted next, so it is cleared
    // first.
    mCurrentController = nullptr;
    delete mSwapController;
    mSwapController = nullptr;
    delete mClickingController;
    mClickingController = nullptr;
    delete mIntegrator;
    mIntegrator = nullptr;
    delete mSpawner;
    mSpawner = nullptr;
    delete mRenderer;
    mRenderer = nullptr;
    delete mTokenManager;
    mTokenManager = nullptr;
    delete mLevelLoader;
    mLevelLoader = nullptr;
    delete mElementsManager;
    mElementsManager = nullptr;
    delete mBackground;
    mBackground = nullptr;
    delete mGoals;
    mGoals = nullptr;
    delete mLevelStats;
    mLevelStats = nullptr;
    // The level mode is only forgotten here, not deleted.
    mLevelMode = nullptr;
    if (mDebugFont) {
        if (KX::UIFontManager* fonts = KX::UIFontManager::instance()) {
            fonts->releaseFont(mDebugFont);
        }
        mDebugFont = nullptr;
    }
    // Clearing the flag lets init build a fresh board later.
    mInitialised = 0;
}

ILevelMode* Match3GameBase::findLevelMode(const char* name) const {
    if (!name) {
        return nullptr;
    }
    // Type names fit a 128-byte buffer; a longer string names no mode
    // rather than being cut to one.
    const size_t length = std::strlen(name);
    if (length >= kMaxModeName) {
        return nullptr;
    }
    // The zeroed buffer holds the name and its terminator; a name one shorter than kMaxModeName
    // still fits.
    char wanted[kMaxModeName] = {};
    std::memcpy(wanted, name, length);
    for (ILevelMode* mode : mLevelModes) {
        // Null entries and modes without a name are skipped; the first mode whose name matches
        // exactly is returned.
        const char* modeName = mode ? mode->getName() : nullptr;
        if (modeName && std::strcmp(modeName, wanted) == 0) {
            return mode;
        }
    }
    return nullptr;
}

GameFieldRenderer::CellDrawContext Match3GameBase::makeCellDrawContext() {
    GameFieldRenderer::CellDrawContext context;
    context.game = this;
    context.colour = KX::Color(0.25f, 0.25f, 0.25f, 1.0f);
    if (mField) {
        // Without a field the context keeps its default camera.
        context.camera = mField->getCamera()->mTransform;
    }
    return context;
}

void Match3GameBase::getDebugStatsLines(std::string lines[3]) const {
    char text[160];
    std::snprintf(text, sizeof(text), "Visible Clusters Num: %i", mField ? mField->getVisibleClusterCount() : 0);
    lines[0] = text;
    // Row 0 counts components and row 1 resources: prototypes, released entries and the acquired
    // count, all zero without a token manager.
    int counts[2][3] = {};
    if (mTokenManager) {
        const RecycleCache<GameFieldTokenComponent>& components = mTokenManager->mComponentCache;
        const RecycleCache<ComponentResource>& resources = mTokenManager->mResourceCache;
        counts[0][0] = static_cast<int>(components.mPrototypes.size());
        counts[0][1] = static_cast<int>(components.mReleased.size());
        counts[0][2] = components.mAcquired;
        counts[1][0] = static_cast<int>(resources.mPrototypes.size());
        counts[1][1] = static_cast<int>(resources.mReleased.size());
        counts[1][2] = resources.mAcquired;
    }
    // The total is the sum of the three, so 5, 20 and 30 give 55; a line longer than the 160-byte
    // buffer is cut by snprintf.
    std::snprintf(text, sizeof(text), "RecycleComponents (proto/cache/acq/total) : (%i / %i / %i / %i)", counts[0][0],
                  counts[0][1], counts[0][2], counts[0][0] + counts[0][1] + counts[0][2]);
    lines[1] = text;
    std::snprintf(text, sizeof(text), "RecycleComponentResourcess (proto/cache/acq/total) : (%i / %i / %i / %i)",
                  counts[1][0], counts[1][1], counts[1][2], counts[1][0] + counts[1][1] + counts[1][2]);
    lines[2] = text;
}

void Match3GameBase::drawDebugStats() {
    if (!mField || !mDebugFont) {
        return;
    }
    std::string lines[3];
    getDebugStatsLines(lines);
    mDebugFont->colour = KX::Color(0xFFFFFFFFu);
    const KX::Rect noClip(0.0f, 0.0f, 0.0f, 0.0f);
    for (int i = 0; i < 3; ++i) {
        // The three lines are drawn in white at x 600, one every 20 units from y 0.
        mDebugFont->drawString(noClip, KX::Vector2<float>(600.0f, 20.0f * static_cast<float>(i)), lines[i], 0, 1.0f,
                               1.0f, false, KX::Vector2<float>(0.0f, 0.0f));
    }
}

} // namespace M3
