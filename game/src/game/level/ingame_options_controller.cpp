/*
 * Loads the shared options layout and, the first time only, a close-question window that starts
 * hidden. Leaving for the map shows that question instead of leaving, and draw and update pass on
 * to it.
 */
#include "game/level/ingame_options_controller.h"

#include "game/level/close_question_wnd.h"
#include "game/widgets/options_wnd.h"

#include "ui/ui_widget.h"

namespace M3 {

IngameOptionsController::~IngameOptionsController() {
    // The question window gives its widget back to the UI manager itself.
    delete mCloseQuestion;
    mCloseQuestion = nullptr;
}

KX::UIWidget* IngameOptionsController::createWindow() {
    mWindow = OptionsWnd::loadLayout();
    if (!mCloseQuestion) {
        mCloseQuestion = new CloseQuestionWnd;
        // The question is shown to obtain its widget, then forcibly hidden at once, so it starts
        // closed.
        mCloseQuestion->show();
        if (mCloseQuestion->mWidget) {
            mCloseQuestion->mWidget->hideForcibly();
        }
    }
    return mWindow;
}

void IngameOptionsController::showWindow() {
    if (!mWindow) {
        return;
    }
    // The main-menu button is hidden again before each show.
    if (KX::UIWidget* toMenu = mWindow->findChild("btn_to_main_menu")) {
        toMenu->setVisible(false);
    }
    mWindow->show();
}

void IngameOptionsController::onToMap() {
    if (mCloseQuestion && mCloseQuestion->mWidget) {
        mCloseQuestion->mWidget->show();
    }
}

void IngameOptionsController::draw() {
    if (mCloseQuestion && mCloseQuestion->mWidget) {
        mCloseQuestion->mWidget->render(true);
    }
}

void IngameOptionsController::update(float dt) {
    if (mCloseQuestion) {
        mCloseQuestion->update(dt);
    }
}

} // namespace M3
