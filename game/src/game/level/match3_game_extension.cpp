/*
 * Runs a match-3 level on top of Match3GameBase. It creates the level modes and the level's
 * helpers (interface, goal effects, crystals, super mode, move hints, token effects, combos) and
 * subscribes them to the game message bus. It also drives a flow state machine whose states are
 * added in the order Idle, Intro, DropIn, Playing, Ending, Finale, Settling, Finished.
 * LevelStarted, GoalsReached and GoalsFailed messages move the state. onStateChanged locks or
 * frees the UI, pauses the play clock and announces the win or loss. While in Settling, update
 * waits for the board to stay at rest through two updates. Drawing, updating and input go through
 * per-state tables of member pointers. init must run before the rest; shutdown reverses it and is
 * called by the destructor.
 */
#include "game/level/match3_game_extension.h"

#include "game/core/available_moves_visualizer.h"
#include "game/core/board_scene_loader.h"
#include "game/core/camera.h"
#include "game/core/combo_controller.h"
#include "game/core/game_field.h"
#include "game/core/game_field_controller.h"
#include "game/core/game_field_level_loader.h"
#include "game/core/game_field_renderer.h"
#include "game/core/game_field_token_integrator.h"
#include "game/core/game_field_token_spawner.h"
#include "game/core/game_task_queue.h"
#include "game/core/level_mode.h"
#include "game/level/level_add_ons.h"
#include "game/level/bottle_level_mode.h"
#include "game/level/classic_level_mode.h"
#include "game/level/exploration_level_mode.h"
#include "game/core/background_scene.h"
#include "game/level/game_field_borders.h"
#include "game/level/level_background_picture.h"
#include "game/core/level_background.h"
#include "game/level/firefly_level_mode.h"
#include "game/level/ingame_interface.h"
#include "game/level/level_goals_fx.h"
#include "game/level/level_stats_ext.h"
#include "game/level/lines_level_mode.h"
#include "game/level/mining_level_mode.h"
#include "game/level/path_level_mode.h"
#include "game/level/queue_level_mode.h"
#include "game/level/rooms_level_mode.h"
#include "game/level/score_popups.h"
#include "game/level/stack_alt_level_mode.h"
#include "game/level/stack_level_mode.h"
#include "game/level/super_mode_bar.h"
#include "game/level/super_mode_controller.h"
#include "game/level/token_destroy_fx.h"
#include "game/level/token_crystals_controller.h"
#include "game/level/token_crystals_ui.h"
#include "game/level/tokens_fx.h"
#include "game/level/tolvaro_classic_level_mode.h"
#include "game/shell/game_message.h"
#include "game/shell/game_message_dispatcher.h"
#include "game/shell/profile.h"
#include "game/shell/sound_player.h"
#include "game/shell/tolvaro_profile_system.h"
#include "game/widgets/modal_ui_shader.h"
#include "game/shell/tutorial_hooks.h"
#include "oriented_rect.h"
#include "render_system_dx8.h"
#include "sprite.h"
#include "sprite_manager.h"
#include "scene/scene_node.h"
#include "ui/ui_manager.h"
#include "ui/ui_pc_controller.h"

#include <algorithm>

namespace M3 {

namespace {

// A mode pointer already in the list is not added a second time, so the list holds each mode once.
void addMode(std::vector<ILevelMode*>& modes, ILevelMode* mode) {
    if (std::find(modes.begin(), modes.end(), mode) == modes.end()) {
        modes.push_back(mode);
    }
}

} // namespace

Match3GameExtension::Match3GameExtension() = default;

// shutdown returns early on an object that was never initialised, so destroying one does nothing
// more.
Match3GameExtension::~Match3GameExtension() { shutdown(); }

LevelStats* Match3GameExtension::createLevelStats() { return new LevelStatsExt(this); }

void Match3GameExtension::init() {
    // A second init is ignored, which keeps the modes and helpers from being created twice.
    if (isInitialised()) {
        return;
    }
    // The base is set up before anything here. The spawner checked below may still be null, and
    // then the crystals controller hears no spawner events.
    Match3GameBase::init();

    mClassicMode = new ClassicLevelMode(this);
    mExplorationMode = new ExplorationLevelMode(this);
    mStackMode = new StackLevelMode(this);
    mStackAltMode = new StackAltLevelMode(this);
    mPathMode = new PathLevelMode(this);
    mRoomsMode = new RoomsLevelMode(this);
    mLinesMode = new LinesLevelMode(this);
    mQueueMode = new QueueLevelMode(this);
    mFireflyMode = new FireflyLevelMode(this);
    mMiningMode = new MiningLevelMode(this);
    mTolvaroClassicMode = new TolvaroClassicLevelMode(this);
    mBottleMode = new BottleLevelMode(this);
    addMode(mLevelModes, mClassicMode);
    addMode(mLevelModes, mExplorationMode);
    addMode(mLevelModes, mStackMode);
    addMode(mLevelModes, mStackAltMode);
    addMode(mLevelModes, mPathMode);
    addMode(mLevelModes, mRoomsMode);
    addMode(mLevelModes, mLinesMode);
    addMode(mLevelModes, mQueueMode);
    addMode(mLevelModes, mFireflyMode);
    addMode(mLevelModes, mMiningMode);
    addMode(mLevelModes, mTolvaroClassicMode);
    addMode(mLevelModes, mBottleMode);

    // Powerups come from the level add-ons and may be absent; every call on them in this file is
    // guarded.
    mPowerups = levelAddOns().powerups;
    if (mPowerups) {
        mPowerups->createBonuses(*this);
    }
    if (auto* sprites = KX::SpriteManager<KX::Sprite>::instance()) {
        // A sprite made without data and tinted opaque white is drawn as plain rectangles in
        // drawStencilRects to write the stencil mask.
        mStencilSprite = sprites->createSpriteFromData(nullptr);
        mStencilSprite->setColor(KX::Color(1.0f, 1.0f, 1.0f, 1.0f));
    }
    mStartAnimation = loadBoardScene("level_start_animation_xml");
    mBackgroundPicture = new LevelBackgroundPicture();
    // Landscape starts at 1. update compares it with the configured orientation each frame and
    // lays the picture out again when they differ.
    mBackgroundPicture->mLandscape = 1;
    mBackgroundPicture->create();
    mLevelGoalsFX = new LevelGoalsFX(this);
    mLevelGoalsFX->init();
    mIngameInterface = new IngameInterface(this);
    mCrystalsUI = new TokenCrystalsUI(this);
    mCrystalsController = new TokenCrystalsController(this);
    if (mSpawner) {
        mSpawner->addEventListener(mCrystalsController);
    }
    mSuperModeController = new SuperModeController(this);
    mSuperModeBar = new SuperModeBar(this);
    if (mPowerups) {
        mPowerups->createTotems(*this);
    }
    mMoveHints = new AvailableMovesVisualizer(this);
    mTokensFX = new TokensFX(this);
    mTokenDestroyFX = new TokenDestroyFX(this);
    mComboController = new ComboController(this);

    if (mPowerups) {
        mPowerups->bindBoosters(*this);
    }

    // The callback tables are filled before any state exists. Intro, DropIn and Ending are timed
    // by their constants, while Finale starts at 0 and gets its wait in onStateChanged. Idle is
    // set last.
    initStateCallbacks();
    StateHelper::addState(Idle, 0, 0.0f);
    StateHelper::addState(Intro, 1, kIntroDuration);
    StateHelper::addState(DropIn, 1, kDropInDuration);
    StateHelper::addState(Playing, 0, 0.0f);
    StateHelper::addState(Ending, 1, kEndingDuration);
    StateHelper::addState(Finale, 1, 0.0f);
    StateHelper::addState(Settling, 0, 0.0f);
    StateHelper::addState(Finished, 0, 0.0f);
    StateHelper::setState(Idle);

    // Subscribing comes after every helper is created, because busListeners reads their current
    // pointers.
    for (IGameMessageListener* listener : busListeners()) {
        subscribeToGameBus(listener);
    }
}

// The base subscribed the board's own listeners first, so everything here
// hears a message after the statistics and the goals have handled it.
std::vector<IGameMessageListener*> Match3GameExtension::busListeners() {
    // The list is built from the current pointers on each call. Both init and shutdown use it, so
    // a listener added here is both subscribed and unsubscribed. shutdown calls it before deleting
    // the helpers, so it removes the same objects init added.
    return {this,
            mLevelGoalsFX,
            mIngameInterface,
            mCrystalsController,
            mCrystalsUI,
            mSuperModeController,
            mLinesMode,
            mQueueMode,
            mPowerups ? mPowerups->totemsListener(*this) : nullptr,
            mFireflyMode,
            mTokensFX,
            mTokenDestroyFX,
            mMiningMode,
            mTolvaroClassicMode,
            mBottleMode,
            mMoveHints,
            mComboController,
            SoundPlayer::instance()};
}

void Match3GameExtension::initStateCallbacks() {
    // Every flow state gets the same draw, update and input handlers. The tables let a single
    // state be given handlers of its own.
    for (int i = 0; i < FlowStateCount; ++i) {
        mDrawCallbacks[i] = &Match3GameExtension::drawLevel;
        mUpdateCallbacks[i] = &Match3GameExtension::updateLevel;
        mInputCallbacks[i] = &Match3GameExtension::handleInput;
    }
}

void Match3GameExtension::shutdown() {
    if (!isInitialised()) {
        return;
    }
    // The base shuts down first. The listeners then leave the bus before they are deleted, so the
    // bus never holds a deleted listener.
    Match3GameBase::shutdown();
    for (IGameMessageListener* listener : busListeners()) {
        unsubscribeFromGameBus(listener);
    }
    if (mPowerups) {
        mPowerups->releaseBonuses(*this);
    }
    // The mode list is emptied before the modes are deleted, so it never holds dangling pointers.
    mLevelModes.clear();
    delete mClassicMode;
    mClassicMode = nullptr;
    delete mExplorationMode;
    mExplorationMode = nullptr;
    delete mStackMode;
    mStackMode = nullptr;
    delete mStackAltMode;
    mStackAltMode = nullptr;
    delete mPathMode;
    mPathMode = nullptr;
    delete mRoomsMode;
    mRoomsMode = nullptr;
    delete mLinesMode;
    mLinesMode = nullptr;
    delete mQueueMode;
    mQueueMode = nullptr;
    delete mFireflyMode;
    mFireflyMode = nullptr;
    delete mMiningMode;
    mMiningMode = nullptr;
    delete mTolvaroClassicMode;
    mTolvaroClassicMode = nullptr;
    delete mBottleMode;
    mBottleMode = nullptr;
    // The stencil sprite goes back to the sprite manager, and the pointer is cleared even when no
    // manager exists.
    if (auto* sprites = KX::SpriteManager<KX::Sprite>::instance()) {
        sprites->releaseSprite(mStencilSprite);
    }
    mStencilSprite = nullptr;
    delete mScorePopups;
    mScorePopups = nullptr;
    delete mLevelGoalsFX;
    mLevelGoalsFX = nullptr;
    delete mIngameInterface;
    mIngameInterface = nullptr;
    delete mBackgroundPicture;
    mBackgroundPicture = nullptr;
    delete mFieldBorders;
    mFieldBorders = nullptr;
    delete mCrystalsController;
    mCrystalsController = nullptr;
    delete mCrystalsUI;
    mCrystalsUI = nullptr;
    delete mSuperModeController;
    mSuperModeController = nullptr;
    delete mSuperModeBar;
    mSuperModeBar = nullptr;
    delete mMoveHints;
    mMoveHints = nullptr;
    if (mPowerups) {
        mPowerups->releaseTotems(*this);
    }
    delete mTokensFX;
    mTokensFX = nullptr;
    delete mTokenDestroyFX;
    mTokenDestroyFX = nullptr;
    delete mComboController;
    mComboController = nullptr;
    delete mStartAnimation;
    mStartAnimation = nullptr;
    mLevelName.clear();
}

int Match3GameExtension::loadLevel(const char* name) {
    // A null name is stored as empty rather than being read.
    mLevelName = name ? name : "";
    if (!mLevelLoader) {
        // Without a loader, the result is 1 and nothing else changes. The loader's result is
        // returned as it is, with 0 meaning success.
        return 1;
    }
    if (mPowerups) {
        // Running bonuses are stopped before the new level replaces the board.
        mPowerups->stopBonuses(*this);
    }
    const int result = mLevelLoader->loadLevel(mLevelName.c_str());
    // Score popups are recreated on every load, even a failed one, so they always point at the
    // current mField.
    delete mScorePopups;
    mScorePopups = new ScorePopups(this, mField);
    const BackgroundScene* scene = mBackground ? mBackground->mScene : nullptr;
    // A level without a background scene clears to black.
    if (KX::RenderSystem* render = KX::RenderSystem::instance()) {
        render->setClearColor(scene ? scene->mBackgroundColor.argb : 0);
    }
    // A failed load keeps the previous scene, which has its borders already;
    // the player is told, and not left before a board that cannot be played.
    if (result != 0 && mIngameInterface) {
        mIngameInterface->onLevelLoadFailed();
    }
    if (result == 0) {
        // Borders are rebuilt only after a successful load. The old ones are deleted first, then
        // the pieces are created and built on the new field.
        delete mFieldBorders;
        mFieldBorders = new GameFieldBorders(mField, scene ? scene->mDecorationScene : nullptr);
        mFieldBorders->createPieces();
        mFieldBorders->build();
    }
    return result;
}

void Match3GameExtension::setUILocked(bool locked) {
    // With no UI manager or no PC controller, locking does nothing.
    if (KX::UIManager* ui = KX::UIManager::instance()) {
        if (KX::UIPCController* controller = ui->getPCController()) {
            controller->mLocked = locked;
        }
    }
}

void Match3GameExtension::onStateChanged(int32_t previous, int32_t next) {
    (void)previous;
    switch (next) {
    case Intro:
        // The start animation is stopped and then played, so it restarts from its beginning on
        // each intro.
        if (mStartAnimation) {
            mStartAnimation->stop(true);
            mStartAnimation->play(true);
        }
        setUILocked(true);
        mPlayClockPaused = 1;
        if (mIntegrator) {
            // The integrator is disabled during the intro and enabled again when DropIn begins, so
            // the board's tokens start dropping only once the intro is over.
            mIntegrator->mEnabled = 0;
        }
        break;
    case DropIn:
        if (mIntegrator) {
            mIntegrator->mEnabled = 1;
        }
        break;
    case Playing: {
        // Entering play frees the UI, runs the play clock and broadcasts PlayStarted to every bus
        // listener.
        setUILocked(false);
        mPlayClockPaused = 0;
        GameMessage message;
        message.mType = PlayStarted;
        if (GameMessageDispatcher* bus = GameMessageDispatcher::instance()) {
            bus->dispatch(message);
        }
        break;
    }
    case Ending:
        mPlayClockPaused = 1;
        // Goals can be decided before play starts: the intro's lock must not
        // outlive it, or the result window could never be clicked.
        setUILocked(false);
        break;
    case Finale:
        // A lost level keeps whatever wait this state last had.
        if (mLevelWon) {
            // A won level waits kFinaleDuration only if detonateVisibleBonuses queued at least one
            // bonus; with none queued the finale takes no time.
            mStates[Finale].mDuration = detonateVisibleBonuses() > 0 ? kFinaleDuration : 0.0f;
        }
        break;
    case Finished: {
        // Crystals are credited again here. keepCrystals adds only what was gained since its last
        // call, so the credit already given when the goals were reached is not counted twice.
        keepCrystals();
        GameMessage message;
        if (mLevelWon) {
            // The name lives until the dispatch returns.
            const std::string name = mField ? mField->getLevelName() : mLevelName;
            message.mType = LevelWon;
            // The message carries a pointer into name, which is valid only until dispatch returns;
            // listeners must copy it.
            message.mParam0 = GameMessage::fromPointer(name.c_str());
            if (GameMessageDispatcher* bus = GameMessageDispatcher::instance()) {
                bus->dispatch(message);
            }
        } else {
            message.mType = LevelLost;
            if (GameMessageDispatcher* bus = GameMessageDispatcher::instance()) {
                bus->dispatch(message);
            }
        }
        break;
    }
    default:
        break;
    }
}

void Match3GameExtension::keepCrystals() {
    TolvaroProfileSystem* profiles = TolvaroProfileSystem::instance();
    Profile* profile = profiles ? profiles->getCurrentProfile() : nullptr;
    const auto* stats = static_cast<const LevelStatsExt*>(mLevelStats);
    if (profile && stats) {
        // The profile gains only the difference since the last call. For example, stats at 12 with
        // 0 kept adds 12 and keeps 12; a later call with stats at 15 adds 3. LevelStarted resets
        // the kept count. The cast relies on createLevelStats making a LevelStatsExt.
        profile->mGamePlayParams.mCrystalsCount += stats->mCrystalCount - mCrystalsKept;
        mCrystalsKept = stats->mCrystalCount;
    }
}

void Match3GameExtension::finishWonLevel() {
    const int32_t state = getCurrent();
    // Only a won level in Ending, Finale or Settling jumps straight to Finished. A lost level, or
    // any earlier state, is left as it is.
    if (mLevelWon && state >= Ending && state < Finished) {
        StateHelper::setState(Finished);
    }
}

void Match3GameExtension::onMessage(GameMessage& message) {
    switch (message.mType) {
    case LevelStarted:
        // A new level starts with no crystals credited, and the intro's elapsed time is reset
        // before it is entered.
        mCrystalsKept = 0;
        mStates[Intro].mElapsed = 0.0f;
        StateHelper::setState(Intro);
        break;
    case GoalsReached:
        // mLevelWon is set before Ending is entered, so the Ending, Finale and Finished handlers
        // already see the result.
        mLevelWon = true;
        StateHelper::setState(Ending);
        // Saved with its crystals as soon as it is won: a game killed during the end would lose the win.
        keepCrystals();
        IngameInterface::keepWin(mField ? mField->getLevelName() : mLevelName);
        break;
    case GoalsFailed:
        mLevelWon = false;
        StateHelper::setState(Ending);
        break;
    default:
        break;
    }
    // Score popups see every message after the flow state has reacted to it.
    if (mScorePopups) {
        mScorePopups->onMessage(message);
    }
    if (message.mType == LevelStarted) {
        if (mPowerups) {
            // Selected boosters are applied after the intro state has been set for the new level.
            mPowerups->applySelectedBoosters();
        }
    }
}

void Match3GameExtension::update(float dt) {
    if (!isInitialised()) {
        return;
    }
    // The state machine advances first, so the callback run below belongs to the state after this
    // frame's timers.
    StateHelper::update(dt);
    const int32_t state = getCurrent();
    if (state >= 0 && state < FlowStateCount && mUpdateCallbacks[state]) {
        (this->*mUpdateCallbacks[state])(dt);
    }
    if (mScorePopups) {
        mScorePopups->update(dt);
    }
    if (mBackgroundPicture) {
        const uint8_t landscape = LevelBackgroundPicture::isLandscapeConfigured() ? 1 : 0;
        // The picture is laid out again only when the orientation flag changes, not on every
        // frame.
        if (landscape != mBackgroundPicture->mLandscape) {
            mBackgroundPicture->mLandscape = landscape;
            mBackgroundPicture->layout();
        }
    }
    if (getCurrent() != Settling) {
        // Outside Settling, the at-rest flag is cleared, so each Settling needs two fresh checks
        // in a row.
        mBoardAtRest = false;
        return;
    }
    // A totem fired by the last cascade acts on a board at rest, a moment
    // later: the level's score is final, and the end window may show it,
    // only once the totem is done.
    TokenCensus census;
    countTokens(census);
    // The board is at rest when no token can fall or is pending a fall, moving, being destroyed or
    // shuffling, and no totem is at work.
    const bool atRest = census.canFall == 0 && census.byState[TokenFallPending] == 0 &&
                        census.byState[TokenMoving] == 0 && census.byState[TokenDestroying] == 0 &&
                        census.byState[TokenShuffling] == 0 && !totemAtWork();
    // The controller looks for lines and the spawner refills before the
    // tokens move: a token that lands in this update completes its line,
    // and a cell emptied in it is refilled, only in the next. The board has
    // settled once it has stayed at rest through a whole update.
    if (atRest && mBoardAtRest) {
        mBoardAtRest = false;
        StateHelper::nextState();
        return;
    }
    mBoardAtRest = atRest;
}

bool Match3GameExtension::totemAtWork() const { return mPowerups && mPowerups->totemAtWork(*this); }

void Match3GameExtension::giveBackPlayTime(float seconds) {
    const int32_t state = getCurrent();
    // Time is not given back without stats or from Ending through Finished, so the final play time
    // stays fixed.
    if (!mLevelStats || (state >= Ending && state <= Finished)) {
        return;
    }
    // The result is clamped at zero: with 3 seconds played, giving back 5 leaves 0.
    mLevelStats->mPlayTime = std::max(0.0f, mLevelStats->mPlayTime - seconds);
}

void Match3GameExtension::drawFlowState() {
    const int32_t state = getCurrent();
    // A state outside the table, or one with no handler, draws nothing.
    if (state >= 0 && state < FlowStateCount && mDrawCallbacks[state]) {
        (this->*mDrawCallbacks[state])();
    }
}

void Match3GameExtension::inputFlowState(const AppInputEvent& event) {
    const int32_t state = getCurrent();
    if (state >= 0 && state < FlowStateCount && mInputCallbacks[state]) {
        (this->*mInputCallbacks[state])(event);
    }
}

void Match3GameExtension::updateLevel(float dt) {
    // The base update runs first, then the helpers. The super mode updates its effects, then its
    // logic, then its display.
    Match3GameBase::update(dt);
    if (mPowerups) {
        mPowerups->updateBonuses(*this, dt);
    }
    if (mLevelGoalsFX) {
        mLevelGoalsFX->update(dt);
    }
    if (mIngameInterface) {
        mIngameInterface->update(dt);
    }
    if (mCrystalsUI) {
        mCrystalsUI->update(dt);
    }
    if (mSuperModeController) {
        mSuperModeController->updateEffects(dt);
        mSuperModeController->update(dt);
        mSuperModeController->updateDisplay(dt);
    }
    if (mSuperModeBar) {
        mSuperModeBar->update(dt);
    }
    if (mMoveHints) {
        mMoveHints->update(dt);
    }
    if (mPowerups) {
        mPowerups->updateTotems(*this, dt);
    }
    if (mTokensFX) {
        mTokensFX->update(dt);
    }
    if (mTokenDestroyFX) {
        mTokenDestroyFX->update(dt);
    }
    if (mComboController) {
        mComboController->update(dt);
    }
    if (mPowerups) {
        mPowerups->updateBoosters(dt);
    }
    if (mStartAnimation) {
        mStartAnimation->update(dt);
    }
}

bool Match3GameExtension::boardClip(CameraViewport& clip) const {
    const Camera* camera = mField ? mField->getCamera() : nullptr;
    if (!camera || !mStencilSprite) {
        return false;
    }
    // The clip starts as the camera's viewport. In landscape, with a configured viewport whose x1
    // > x0 and y1 > y0, the clip is narrowed to the overlap of the two.
    clip = camera->mViewport;
    // A mode that sets a viewport of its own (a scrolling board) still keeps
    // within the configured one, which leaves the panels beside and under
    // the board free; a portrait screen has no panels there.
    const float* configured = mField->mCameraViewport;
    if (!mField->isPortrait() && configured[2] > configured[0] && configured[3] > configured[1]) {
        clip.x0 = std::max(clip.x0, configured[0]);
        clip.y0 = std::max(clip.y0, configured[1]);
        clip.x1 = std::min(clip.x1, configured[2]);
        clip.y1 = std::min(clip.y1, configured[3]);
    }
    // A clip is needed only when some of the screen lies outside it. On a 1024 by 768 screen, a
    // clip of (0, 0, 1024, 768) returns false and no stencil is drawn.
    return clip.x0 > 0.0f || clip.y0 > 0.0f || clip.x1 < camera->screenWidth() || clip.y1 < camera->screenHeight();
}

void Match3GameExtension::drawFieldStencil() {
    Camera* camera = mField ? mField->getCamera() : nullptr;
    if (camera) {
        drawStencilRect(camera->mViewport);
    }
}

void Match3GameExtension::drawStencilRect(const CameraViewport& rect) { drawStencilRects(&rect, 1); }

void Match3GameExtension::drawStencilRects(const CameraViewport* rects, size_t count) {
    KX::RenderSystem* rs = KX::RenderSystem::instance();
    if (!rs || !mStencilSprite) {
        return;
    }
    // The mask is cleared, each rectangle is written into it as a sprite quad, and the quads are
    // flushed before the mask write ends. The colour write mask saved by the render system is then
    // restored. Callers start the mask test themselves.
    rs->clearMask();
    rs->beginMaskWrite();
    for (size_t i = 0; i < count; ++i) {
        const CameraViewport& rect = rects[i];
        mStencilSprite->setPosition(rect.x0, rect.y0);
        mStencilSprite->setSize(KX::Vector2<float>(rect.x1 - rect.x0, rect.y1 - rect.y0));
        mStencilSprite->updateVertices();
        mStencilSprite->draw();
    }
    rs->flush();
    rs->endMask();
    const unsigned char* saved = rs->getPreviousColorWriteMask();
    rs->setColorWriteMask(saved[0] != 0, saved[1] != 0, saved[2] != 0, saved[3] != 0);
}

bool Match3GameExtension::drawCellsStencil(const CameraViewport* clip) {
    const Camera* camera = mField ? mField->getCamera() : nullptr;
    if (!camera || !mStencilSprite || !KX::RenderSystem::instance()) {
        return false;
    }
    bool moving = false;
    // The vector is cleared, not freed, so its capacity carries over between frames.
    mStencilRects.clear();
    for (int y = 0; y < mField->getHeight(); ++y) {
        for (int x = 0; x < mField->getWidth(); ++x) {
            const GameFieldCell* cell = mField->getCell(x, y);
            // Holes add no rectangle, so tokens moving over them are not drawn.
            if (cell->mType == CellHole) {
                continue;
            }
            moving = moving || (cell->mToken && cell->mToken->mState == TokenMoving);
            const KX::Vector2<float> a = camera->mTransform.transformPoint(mField->cellToWorld(x, y));
            const KX::Vector2<float> b = camera->mTransform.transformPoint(mField->cellToWorld(x + 1, y + 1));
            // Min and max order the two transformed corners, which keeps the rectangle valid even
            // when the transform flips an axis.
            CameraViewport rect{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
            if (clip) {
                rect = CameraViewport{std::max(rect.x0, clip->x0), std::max(rect.y0, clip->y0),
                                      std::min(rect.x1, clip->x1), std::min(rect.y1, clip->y1)};
            }
            // Cells clipped down to nothing are dropped.
            if (rect.x1 > rect.x0 && rect.y1 > rect.y0) {
                mStencilRects.push_back(rect);
            }
        }
    }
    // When no token is moving, nothing is written to the mask and the caller skips the
    // moving-token pass.
    if (!moving) {
        return false;
    }
    drawStencilRects(mStencilRects.data(), mStencilRects.size());
    return true;
}

void Match3GameExtension::drawLevel() {
    if (mLevelMode) {
        // The mode's first drawing comes before the board, and then the board, effects and panel,
        // bars and popups, and overlays follow in that order.
        mLevelMode->drawFirst();
    }
    drawBoard();
    drawEffectsAndPanel();
    drawBarsBonusesAndPopups();
    drawOverlays();
}

// The background's layers with the cells, tokens and cursor between them.
void Match3GameExtension::drawBoard() {
    if (!mBackground || !mRenderer || !mCurrentController) {
        return;
    }
    if (mBackgroundPicture) {
        mBackgroundPicture->draw();
    }
    // The board and the ground under it show through the camera's viewport
    // only: a board larger than it (a stack, a scrolling path) and a ground
    // wider than the board are cut off beside the panel and the crystal bar
    // and above the totem bar rather than drawn under them.
    CameraViewport clip;
    const bool clipped = boardClip(clip);
    if (clipped) {
        // The clip rectangle becomes the stencil, and everything up to the matching endMask below
        // is drawn only inside it.
        drawStencilRect(clip);
        if (KX::RenderSystem* rs = KX::RenderSystem::instance()) {
            rs->beginMaskTest();
        }
    }
    mBackground->drawLayers0To2();
    mField->drawCellBackgrounds(makeCellDrawContext());
    if (mLevelMode) {
        mLevelMode->drawUnderTokens();
    }
    if (mTokenDestroyFX) {
        mTokenDestroyFX->drawLowerLayer();
    }
    mBackground->drawLayers3To5();
    mRenderer->drawCellVisuals();
    // Tokens on their way (new ones falling in from above the board among
    // them) show over the board's own cells only, never over its frame.
    if (drawCellsStencil(clipped ? &clip : nullptr)) {
        KX::RenderSystem* rs = KX::RenderSystem::instance();
        rs->beginMaskTest();
        mRenderer->drawTokens(GameFieldRenderer::TokenPass::Moving);
        if (clipped) {
            drawStencilRect(clip);
            rs->beginMaskTest();
        } else {
            rs->endMask();
        }
    }
    // Settled tokens are drawn after moving ones and outside the cell mask, limited only by the
    // clip.
    mRenderer->drawTokens(GameFieldRenderer::TokenPass::Settled);
    if (mScorePopups) {
        mScorePopups->render();
    }
    mCurrentController->draw();
    if (clipped) {
        if (KX::RenderSystem* rs = KX::RenderSystem::instance()) {
            // The mask ends before layers 6 to 9, so those layers are drawn over the whole screen.
            rs->endMask();
        }
    }
    mBackground->drawLayers6To7();
    mBackground->drawLayers8To9();
    mRenderer->drawDebugInfo();
}

// Over the board: the token effects, the in-game panel, the totems panel,
// each with the level mode's drawing that belongs above it.
void Match3GameExtension::drawEffectsAndPanel() {
    if (mTokensFX) {
        mTokensFX->render();
    }
    if (mRenderer && mRenderer->mDebug) {
        drawDebugStats();
    }
    if (mLevelMode) {
        // The mode draws over the tokens before the panel, again over the panel, and once more
        // over the destroy effects' upper layer.
        mLevelMode->drawOverTokens();
    }
    if (mIngameInterface) {
        mIngameInterface->drawPanel();
    }
    if (mLevelMode) {
        mLevelMode->drawOverInterface();
    }
    if (mPowerups) {
        mPowerups->renderTotemsPanel(*this);
    }
    if (mTokenDestroyFX) {
        mTokenDestroyFX->drawUpperLayer();
    }
    if (mLevelMode) {
        mLevelMode->drawOverEffects();
    }
}

void Match3GameExtension::drawBarsBonusesAndPopups() {
    if (mCrystalsUI) {
        mCrystalsUI->render();
    }
    if (mLevelGoalsFX) {
        mLevelGoalsFX->render();
    }
    if (mSuperModeBar) {
        mSuperModeBar->render();
    }
    if (mPowerups) {
        mPowerups->renderBonuses(*this);
    }
    if (mMoveHints) {
        // Each active hint's scene is rendered; null hints and hints without a scene are skipped.
        for (HintEntry* hint : mMoveHints->mActive) {
            if (hint && hint->mScene) {
                AE::renderScene(hint->mScene);
            }
        }
    }
    if (mPowerups) {
        mPowerups->renderTotemsAndBoosters(*this);
    }
    if (mSuperModeController) {
        mSuperModeController->renderPopups();
        mSuperModeController->renderEffects();
    }
    if (mComboController && mComboController->mPopup) {
        AE::renderScene(mComboController->mPopup);
    }
    if (mSpawner && mSpawner->mNoMoreMovesScene) {
        AE::renderScene(mSpawner->mNoMoreMovesScene);
    }
}

// What covers the whole level: the tutorial lesson, the modal shade, the
// in-game windows and the start animation.
void Match3GameExtension::drawOverlays() {
    if (TutorialHooks* tutorial = TutorialHooks::current()) {
        tutorial->drawCurrentLesson();
    }
    if (ModalUIShader* shader = ModalUIShader::instance()) {
        shader->render();
    }
    if (mIngameInterface) {
        mIngameInterface->renderWindows();
    }
    if (mStartAnimation) {
        AE::renderScene(mStartAnimation);
    }
}

void Match3GameExtension::handleInput(const AppInputEvent& event) {
    // An inactive controller ignores the event itself.
    if (mCurrentController) {
        // The controller gets the event before the in-game interface does.
        mCurrentController->onInput(event);
    }
    if (mIngameInterface) {
        mIngameInterface->onInput(event);
    }
}

void Match3GameExtension::countTokens(TokenCensus& census) const {
    // The census is reset first, so a missing field yields all zeros.
    census = TokenCensus();
    if (!mField) {
        return;
    }
    const CellCluster* clusters = mField->getClusters();
    for (int c = 0; c < mField->getClusterCount(); ++c) {
        for (const GameFieldCell& cell : clusters[c].mCells) {
            const GameFieldToken* token = cell.mToken;
            if (!token) {
                continue;
            }
            ++census.tokens;
            // Tokens able to fall are counted only when an integrator exists.
            if (mIntegrator && mIntegrator->canFall(token)) {
                ++census.canFall;
            }
            // States outside 0..8 are counted in tokens but in no byState slot, which keeps the
            // index inside the array.
            if (token->mState >= 0 && token->mState < 9) {
                ++census.byState[token->mState];
            }
        }
    }
}

int Match3GameExtension::detonateVisibleBonuses() {
    // Without the field, bonus manager, powerups or task queue, nothing is queued and the finale
    // gets no wait.
    if (!mField || !mBonusManager || !mPowerups || !mTaskQueue) {
        return 0;
    }
    const Camera* camera = mField->getCamera();
    if (!camera) {
        return 0;
    }
    const KX::OrientedRect visible = camera->getVisibleArea();
    const KX::Vector2<float> cell = mField->mCellSize;
    int queued = 0;
    for (const CellCluster* cluster : mField->getVisibleClusters()) {
        for (const GameFieldCell& fieldCell : cluster->mCells) {
            // Cells outside the field's width and height are skipped before they are converted to
            // world positions.
            if (fieldCell.x >= mField->getWidth() || fieldCell.y >= mField->getHeight()) {
                continue;
            }
            const KX::Vector2<float> corner = mField->cellToWorld(fieldCell.x, fieldCell.y);
            const KX::Vector2<float> centre(corner.x + cell.x / 2.0f, corner.y + cell.y / 2.0f);
            // The test box is 95% of the cell, so a cell that only touches the visible edge does
            // not count. For example, an 80 by 80 cell gives half extents of 38.
            const KX::OrientedRect box(0.95f * cell.x / 2.0f, 0.95f * cell.y / 2.0f, centre, 0.0f);
            GameFieldToken* token = fieldCell.mToken;
            // Tokens already being destroyed or shuffled, and tokens with no bonus, are left
            // alone.
            if (!KX::OrientedRect::intersects(box, visible) || !token || token->mState == TokenDestroying ||
                token->mState == TokenShuffling || !mPowerups->hasBonus(*this, token)) {
                continue;
            }
            DestroyTokenTask* task = mTaskQueue->acquireDestroyTokenTask(0.0f);
            task->mToken = token->mHandle;
            // Each queued task destroys one token automatically. The returned count decides
            // whether the finale waits.
            task->mReason = DestroyAutomatic;
            ++queued;
        }
    }
    return queued;
}

} // namespace M3
