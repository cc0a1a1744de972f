/*
 * Builds and owns the level's windows, turns bus messages into end-of-level scenes and windows,
 * and switches the field's controllers on and off. init creates the finish window, the panel
 * (starting its booster activation), the options window, the optional start window and the message
 * window, and registers the panel on the game bus and this object with the UI manager; release
 * removes the listeners first and then deletes every window. Modal show, hide and destroy events
 * keep mModalWindows, and the field comes back only when that list is empty and mGoalsDecided is
 * false. update ticks each window and then showMessage, and renderWindows draws the windows in a
 * fixed order.
 */
#include "game/level/ingame_interface.h"

#include "game/core/game_field_controller.h"
#include "game/core/level_goal.h"
#include "game/core/level_goals_controller.h"
#include "game/core/level_mode.h"
#include "game/level/finish_level_ui.h"
#include "game/level/in_game_ui.h"
#include "game/level/ingame_menu.h"
#include "game/level/ingame_options_controller.h"
#include "game/level/end_window_helpers.h"
#include "game/level/ingame_booster_panel.h"
#include "game/level/level_add_ons.h"
#include "game/level/level_failed_ui.h"
#include "game/level/match3_game_extension.h"
#include "game/widgets/confirm_wnd.h"
#include "game/widgets/message_wnd.h"
#include "game/widgets/options_wnd.h"
#include "game/widgets/scene_text.h"
#include "game/widgets/widget_component_helpers.h"
#include "game/shell/app_input_event.h"
#include "game/shell/game_message.h"
#include "game/shell/game_message_dispatcher.h"
#include "game/shell/map_message_dispatcher.h"
#include "game/shell/tolvaro_profile_system.h"
#include "game/shell/tutorial_hooks.h"
#include "scene/scene_node.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"

#include <algorithm>
#include <initializer_list>

namespace M3 {

namespace {

// True only when a move-limit goal has failed. A null game or goals controller counts as false, so
// the failure banner then falls back to the time text.
bool lostOnMoves(const Match3GameExtension* game) {
    if (!game || !game->mGoals) {
        return false;
    }
    for (const ILevelGoal* goal : game->mGoals->getGoals()) {
        if (dynamic_cast<const LevelGoalFinishInNMoves*>(goal) && goal->getStatus() == GoalFailed) {
            return true;
        }
    }
    return false;
}

} // namespace

// Everything is built in the constructor; the destructor calls release, which deletes it all
// again.
IngameInterface::IngameInterface(Match3GameExtension* game) : mGame(game) { init(); }

IngameInterface::~IngameInterface() { release(); }

void IngameInterface::init() {
    mFinishLevel = new FinishLevelUI(this);
    mFinishLevel->init();

    mPanel = new InGameUI(this, mGame);
    if (mPanel->mBoosterPanel) {
        mPanel->mBoosterPanel->init();
        // Starts the activation animation at slot 0, for boosters that act from the level's start.
        mPanel->mBoosterPanel->playActivate(0);
    }
    if (mPanel->mPanel) {
        mPanel->mPanel->show();
    }
    mPanel->mShown = true;
    if (GameMessageDispatcher* bus = GameMessageDispatcher::instance()) {
        // Unsubscribing first means a repeated init cannot register the panel twice.
        bus->unsubscribe(mPanel);
        bus->subscribe(mPanel);
    }
    // mOptionsWindow and mOptionsScene are read from the options window right after its init, so
    // they refer to the window it built.
    mOptions = new OptionsWnd(new IngameOptionsController);
    mOptions->init();
    mOptionsWindow = mOptions->mWindow;
    mOptionsScene = sceneOfWidget(mOptionsWindow);
    if (KX::UIManager* ui = KX::UIManager::instance()) {
        ui->removeEventListener(this);
        ui->addEventListener(this);
    }
    if (mShowPanelAtStart) {
        mPanel->show();
    } else {
        mPanel->hide();
    }
    // Without an installed factory mStartLevel stays null, and restarting from the menu then shows
    // nothing.
    if (const auto make = levelAddOns().makeStartWindow) {
        mStartLevel = make();
    }
    mMessageWnd = new MessageWnd;
    mMessageWnd->build();
}

void IngameInterface::release() {
    // The listeners go first, so the deletions below raise no widget or bus callbacks into this
    // object while it is half torn down.
    if (KX::UIManager* ui = KX::UIManager::instance()) {
        ui->removeEventListener(this);
    }
    if (GameMessageDispatcher* bus = GameMessageDispatcher::instance()) {
        if (mPanel) {
            bus->unsubscribe(mPanel);
        }
        bus->unsubscribe(this);
    }
    delete mFinishLevel;
    mFinishLevel = nullptr;
    delete mPanel;
    mPanel = nullptr;
    delete mLevelFailed;
    mLevelFailed = nullptr;
    delete mStartLevel;
    mStartLevel = nullptr;
    delete mMessageWnd;
    mMessageWnd = nullptr;
    mLoadFailed = false;
    // The window goes back to the UI manager with it.
    delete mOptions;
    mOptions = nullptr;
    mOptionsWindow = nullptr;
    mOptionsScene = nullptr;
    // shrink_to_fit also gives back the vector's capacity, not just its entries.
    mModalWindows.clear();
    mModalWindows.shrink_to_fit();
}

// Writes one flag to the current, swap and clicking controllers, while isFieldEnabled reads the
// current controller only.
void IngameInterface::setFieldEnabled(bool enabled) {
    if (!mGame) {
        return;
    }
    const uint8_t value = enabled ? 1 : 0;
    if (mGame->mCurrentController) {
        mGame->mCurrentController->mActive = value;
    }
    // A level may change the current controller; none may keep a stale flag.
    if (mGame->mSwapController) {
        mGame->mSwapController->mActive = value;
    }
    if (mGame->mClickingController) {
        mGame->mClickingController->mActive = value;
    }
}

bool IngameInterface::isFieldEnabled() const {
    return mGame && mGame->mCurrentController && mGame->mCurrentController->mActive;
}

// Example: with two modal windows shown, hiding one leaves one entry and the field stays off.
// After the goals are decided, nothing turns it back on until LevelStarted clears mGoalsDecided.
void IngameInterface::enableFieldWhenFree() {
    if (mModalWindows.empty() && !mGoalsDecided) {
        setFieldEnabled(true);
    }
}

// The field is turned off and the goals marked decided even when no scene exists. For example, a
// finished level with no finish window plays nothing but still stops the swaps.
void IngameInterface::playEndScene(bool finished) {
    AE::ISceneNode* scene = nullptr;
    if (finished && mFinishLevel) {
        scene = mFinishLevel->mLevelCompleteScene;
    } else if (!finished && mLevelFailed) {
        scene = mLevelFailed->mTimeIsUpScene;
        // The banner names what ended the level: a board without moves, a
        // move limit, else the time.
        const bool stuck = mGame && mGame->mGoals && mGame->mGoals->mNoMoveLeft;
        // The cause is chosen in this order: no moves left, then a failed move limit, then time.
        setSceneText(childOf(scene, "text"), stuck ? "LEVEL_LOST_NO_MOVES" : lostOnMoves(mGame) ? "OUT_OF_MOVES" : "TIME_IS_UP");
    }
    if (scene) {
        scene->setVisible(true);
        // Stopping before playing restarts the animation from its beginning, even if it was
        // already running.
        scene->stop(true);
        scene->play(true);
    }
    mGoalsDecided = true;
    setFieldEnabled(false);
}

void IngameInterface::keepWin(const std::string& levelName) {
    // The win, its crystals and its key are saved at once: the map, which
    // unlocks what the win opens, may never be reached if the game ends here.
    TolvaroProfileSystem* profiles = TolvaroProfileSystem::instance();
    // Without a profile system or a current profile, nothing is stored or saved.
    Profile* profile = profiles ? profiles->getCurrentProfile() : nullptr;
    if (profile) {
        profile->mGamePlayParams.mWonLevelToUnlock = levelName;
        profiles->saveAll();
    }
}

void IngameInterface::onMessage(GameMessage& message) {
    // In unlimited mode, reaching the goals plays the failed scene, and a win requests the failed
    // window instead of the finish window.
    const bool unlimited = mGame && mGame->mLevelMode && mGame->mLevelMode->mUnlimited;
    switch (message.mType) {
    case LevelStarted: {
        LevelFailedUI* previous = mLevelFailed;
        // The new failed window is built before the old one is deleted, so mLevelFailed never
        // points at a deleted object.
        mLevelFailed = new LevelFailedUI(this, mGame);
        mLevelFailed->init();
        delete previous;
        mResult = 0;
        mWonLevelName.clear();
        mGoalsDecided = false;
        enableFieldWhenFree();
        break;
    }
    case GoalsReached:
        playEndScene(!unlimited);
        break;
    case GoalsFailed:
        playEndScene(false);
        break;
    case LevelWon: {
        mResult = LevelWon;
        // The first parameter carries the won level's name. A null name is stored as an empty
        // string.
        const char* name = GameMessage::toPointer<const char>(message.mParam0);
        mWonLevelName = name ? name : "";
        if (MapMessageDispatcher* map = MapMessageDispatcher::instance()) {
            map->push(MapMessageDispatcher::kLevelWon);
        }
        if (!unlimited) {
            if (mFinishLevel) {
                // The award result decides which keys are shown. The timer is reset and the show
                // is requested, so the window appears through its own update.
                const bool awarded = mFinishLevel->awardKey();
                mFinishLevel->mShowTimer = 0.0f;
                mFinishLevel->mShowRequested = true;
                mFinishLevel->showKeys(awarded);
            }
        } else if (mLevelFailed) {
            mLevelFailed->mShowRequested = true;
        }
        // The win is saved in both modes, after the window has been requested.
        keepWin(mWonLevelName);
        break;
    }
    case LevelLost:
        mResult = LevelLost;
        if (mLevelFailed) {
            mLevelFailed->mShowRequested = true;
        }
        break;
    default:
        break;
    }
}

// Any modal widget turns the field off, even one that is already listed.
void IngameInterface::onWidgetShown(KX::UIWidget* widget) {
    if (!widget || !widget->mModal) {
        return;
    }
    setFieldEnabled(false);
    // Showing a shown window again must not count it twice, or its one hide
    // would leave an entry behind and the swaps off for good.
    if (std::find(mModalWindows.begin(), mModalWindows.end(), widget) == mModalWindows.end()) {
        mModalWindows.push_back(widget);
    }
}

void IngameInterface::onWidgetHidden(KX::UIWidget* widget) {
    if (!widget || !widget->mModal) {
        return;
    }
    // Searching from the back removes the most recent entry. std::next(last).base() is the forward
    // iterator to that same element.
    auto last = std::find(mModalWindows.rbegin(), mModalWindows.rend(), widget);
    if (last != mModalWindows.rend()) {
        mModalWindows.erase(std::next(last).base());
    }
    enableFieldWhenFree();
}

// The modal flag is not checked here, because a destroyed parent also takes along any shown modal
// descendants.
void IngameInterface::onWidgetDestroyed(KX::UIWidget* widget) {
    if (!widget) {
        return;
    }
    // A window destroyed while shown never hides: its entries go here.
    const size_t before = mModalWindows.size();
    mModalWindows.erase(std::remove_if(mModalWindows.begin(), mModalWindows.end(),
                                       [widget](const KX::UIWidget* shown) {
                                           return shown == widget || widget->isDescendant(shown);
                                       }),
                        mModalWindows.end());
    // The field is enabled again only when an entry was actually removed.
    if (mModalWindows.size() != before) {
        enableFieldWhenFree();
    }
}

void IngameInterface::update(float dt) {
    if (mPanel) {
        mPanel->update(dt);
    }
    if (mFinishLevel) {
        mFinishLevel->update(dt);
    }
    if (mLevelFailed) {
        mLevelFailed->update(dt);
    }
    if (mOptions) {
        mOptions->update(dt);
    }
    if (mStartLevel) {
        // The start window's update takes no time step.
        mStartLevel->update();
    }
    // Runs after the windows' updates, so a window shown or hidden this frame is already reflected
    // in mShown.
    showMessage();
}

void IngameInterface::onLevelLoadFailed() { mLoadFailed = true; }

void IngameInterface::showMessage() {
    // One at a time: the next waits until the player has closed this one.
    if (!mMessageWnd || !mMessageWnd->mWindow || mMessageWnd->mWindow->mShown) {
        return;
    }
    // A load failure comes before the profile notices. The flag is cleared first, so the message
    // appears only once.
    if (mLoadFailed) {
        // Nothing of the level can be played: the only way on is the map.
        mLoadFailed = false;
        mMessageWnd->setText("LEVEL_LOAD_FAILED_INFO_TEXT");
        mMessageWnd->mOnOk = [] { requestMapState(); };
        mMessageWnd->mWindow->show();
        return;
    }
    // A lesson narrows the pointer to its hole, where the player could not
    // reach OK: a save that failed is told once the lesson is over.
    if (TutorialHooks* tutorial = TutorialHooks::current(); tutorial && tutorial->isLessonActive()) {
        return;
    }
    // Clears the map jump that the load-failure message may have left, so a notice's OK does only
    // what the notice sets.
    mMessageWnd->mOnOk = nullptr;
    mMessageWnd->showNextNotice();
}

void IngameInterface::drawPanel() {
    if (mPanel) {
        mPanel->render();
    }
}

// Draw order: menu, its two confirmations, the complete scene and finish window, the failed scene
// and window, options and its question, the start window, and last the message window.
void IngameInterface::renderWindows() {
    if (mPanel && mPanel->mMenu && mPanel->mMenu->mWidget) {
        mPanel->mMenu->mWidget->render(true);
    }
    if (mPanel && mPanel->mMenu) {
        for (const ConfirmWnd* confirm : {mPanel->mMenu->mLeaveConfirm, mPanel->mMenu->mRestartConfirm}) {
            if (confirm && confirm->mWindow) {
                confirm->mWindow->render(true);
            }
        }
    }
    if (mFinishLevel) {
        if (mFinishLevel->mLevelCompleteScene) {
            AE::renderScene(mFinishLevel->mLevelCompleteScene);
        }
        if (mFinishLevel->mWidget) {
            mFinishLevel->mWidget->render(true);
        }
    }
    if (mLevelFailed) {
        if (mLevelFailed->mTimeIsUpScene) {
            AE::renderScene(mLevelFailed->mTimeIsUpScene);
        }
        if (mLevelFailed->mWidget) {
            mLevelFailed->mWidget->render(true);
        }
    }
    if (mOptionsWindow) {
        // The flag is set again on each frame before the options window is rendered.
        mOptionsWindow->mDrawExplicitly = true;
        mOptionsWindow->render(true);
    }
    if (mOptions && mOptions->mController) {
        mOptions->mController->draw();
    }
    if (mStartLevel) {
        mStartLevel->render();
    }
    if (mMessageWnd && mMessageWnd->mWindow) {
        mMessageWnd->mWindow->render(true);
    }
}

void IngameInterface::onInput(const AppInputEvent& event) {
    // The message window gets the event first; when it reports the event handled, the options
    // window never sees it.
    if (mMessageWnd && mMessageWnd->onInput(event)) {
        return;
    }
    // The options window gets input only while it is shown.
    if (mOptions && mOptionsWindow && mOptionsWindow->mShown) {
        mOptions->onInput(event);
    }
}

void IngameInterface::menuClick() {
    if (mPanel) {
        mPanel->menuClick();
    }
}

void IngameInterface::showOptions() {
    if (mOptions) {
        mOptions->show();
    }
}

void IngameInterface::showStartLevelWindow() {
    // Does nothing without a start window (no factory installed) or without a game.
    if (!mStartLevel || !mGame) {
        return;
    }
    mStartLevel->showFor(mGame->getLevelName());
}

} // namespace M3
