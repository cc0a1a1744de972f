/*
 * Builds the pause menu from its layout, binding the four button names to member handlers only
 * while the layout loads, and hides it at once. It then builds two confirmation windows whose OK
 * actions are leave and restart. Closing and restarting clear the level mode's pause and hide the
 * menu; leaving requests the map state.
 */
#include "game/level/ingame_menu.h"

#include "function.h"
#include "game/core/level_mode.h"
#include "game/level/ingame_interface.h"
#include "game/level/match3_game_extension.h"
#include "game/widgets/confirm_wnd.h"
#include "game/shell/app_state_manager.h"
#include "ui/lex_binded_function_manager.h"
#include "ui/lex_binder.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"

namespace M3 {

namespace {

// The order must match the handlers array in init, which pairs each name with the handler at the
// same index.
const char* const kNames[] = {"btnToMapPushed", "btnOptionsPushed", "btnClosePushed", "btnRestartPushed"};

// Clears the level mode's pause flag; a missing owner, game or mode leaves it as it is.
void resume(IngameInterface* owner) {
    if (owner && owner->mGame && owner->mGame->mLevelMode) {
        owner->mGame->mLevelMode->mPaused = 0;
    }
}

} // namespace

IngameMenu::~IngameMenu() {
    delete mLeaveConfirm;
    delete mRestartConfirm;
    if (mWidget) {
        if (KX::UIManager* ui = KX::UIManager::instance()) {
            ui->destroyWidget(mWidget);
        }
    }
}

void IngameMenu::init() {
    typedef void (IngameMenu::*Handler)();
    const Handler handlers[] = {&IngameMenu::btnToMapPushed, &IngameMenu::btnOptionsPushed,
                                &IngameMenu::btnClosePushed, &IngameMenu::btnRestartPushed};
    KX::LexBindedFunctionManager* names = KX::LexBindedFunctionManager::instance();
    if (names) {
        // Four is the length of both kNames and handlers.
        for (int i = 0; i < 4; ++i) {
            names->registerFunction(kNames[i],
                                    new KX::LexBinder<IngameMenu>(new KX::Function<IngameMenu>(this, handlers[i])));
        }
    }
    if (KX::UIManager* ui = KX::UIManager::instance()) {
        mWidget = ui->loadUI("ingame_menu_ui", "IngameMenu", nullptr, "default");
    }
    // The names are registered only around loadUI, so no later layout can bind to this menu's
    // handlers.
    if (names) {
        for (const char* name : kNames) {
            names->unregisterFunction(name);
        }
    }
    if (mWidget) {
        mWidget->hideForcibly();
    }
    mLeaveConfirm = new ConfirmWnd();
    mLeaveConfirm->build();
    mLeaveConfirm->setOkAction(new KX::Function<IngameMenu>(this, &IngameMenu::leave));
    mLeaveConfirm->setText("WEXTGMPL_INFO_TEXT");
    mLeaveConfirm->setTitle("WEXTGMPL_TITLE");
    mRestartConfirm = new ConfirmWnd();
    mRestartConfirm->build();
    mRestartConfirm->setOkAction(new KX::Function<IngameMenu>(this, &IngameMenu::restart));
    mRestartConfirm->setText("WRSTGMPL_INFO_TEXT");
    mRestartConfirm->setTitle("WRSTGMPL_TITLE");
}

void IngameMenu::btnToMapPushed() {
    if (mLeaveConfirm && mLeaveConfirm->mWindow) {
        mLeaveConfirm->mWindow->show();
    }
}

void IngameMenu::btnOptionsPushed() {
    if (mOwner) {
        mOwner->showOptions();
    }
}

void IngameMenu::btnClosePushed() {
    resume(mOwner);
    if (mWidget) {
        mWidget->hide();
    }
}

void IngameMenu::btnRestartPushed() {
    if (mRestartConfirm && mRestartConfirm->mWindow) {
        mRestartConfirm->mWindow->show();
    }
}

void IngameMenu::leave() {
    AppStateManager* states = AppStateManager::instance();
    // While a state switch is already pending, a second confirm requests nothing.
    if (!states || states->getPendingState()) {
        return;
    }
    states->requestStateSwitch(states->findState("MapState"));
}

void IngameMenu::restart() {
    // The level is unpaused and the menu hidden before the start window is shown.
    resume(mOwner);
    if (mWidget) {
        mWidget->hide();
    }
    if (mOwner) {
        mOwner->showStartLevelWindow();
    }
}

} // namespace M3
