/*
 * Runs the leave-level question. show loads the layout with its two button handlers bound, and
 * Close hides the window. OK plays the scene's closing marker, after which update counts down the
 * marker's length. leaveToMap then hides the window and asks for the map.
 */
#include "game/level/close_question_wnd.h"

#include "function.h"
#include "game/widgets/widget_component_helpers.h"
#include "game/shell/app_state_manager.h"
#include "scene/marker.h"
#include "scene/scene_node.h"
#include "ui/lex_binded_function_manager.h"
#include "ui/lex_binder.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"

namespace M3 {

CloseQuestionWnd::~CloseQuestionWnd() {
    if (mWidget) {
        if (KX::UIManager* ui = KX::UIManager::instance()) {
            ui->destroyWidget(mWidget);
        }
    }
}

void CloseQuestionWnd::show() {
    KX::LexBindedFunctionManager* names = KX::LexBindedFunctionManager::instance();
    if (names) {
        // The handlers are registered only while the layout loads, so its buttons bind to this
        // window.
        names->registerFunction("btnCloseClick", new KX::LexBinder<CloseQuestionWnd>(new KX::Function<CloseQuestionWnd>(
                                                     this, &CloseQuestionWnd::btnCloseClick)));
        names->registerFunction("btnOKClick", new KX::LexBinder<CloseQuestionWnd>(new KX::Function<CloseQuestionWnd>(
                                                  this, &CloseQuestionWnd::btnOKClick)));
    }
    if (KX::UIManager* ui = KX::UIManager::instance()) {
        mWidget = ui->tryLoadUI("close_level_question_wnd_ui", "CloseLevelWnd", "default");
    }
    if (names) {
        names->unregisterFunction("btnCloseClick");
        names->unregisterFunction("btnOKClick");
    }
}

void CloseQuestionWnd::btnCloseClick() {
    if (mWidget) {
        mWidget->hideForcibly();
    }
}

void CloseQuestionWnd::btnOKClick() {
    AE::ISceneNode* scene = sceneOfWidget(mWidget);
    // Without a widget scene or its closing marker, the window leaves at once.
    AE::Marker* closing = scene ? scene->getMarker("") : nullptr;
    if (!closing) {
        leaveToMap();
        return;
    }
    // A positive delay makes update count it down; update treats a delay of 0 as idle.
    mLeaveDelay = closing->getSpanTime();
    mLeaveElapsed = 0.0f;
    closing->play(true);
    // A delay of 0 means no leave is pending: a marker of no length leaves now.
    if (mLeaveDelay <= 0.0f) {
        leaveToMap();
    }
}

void CloseQuestionWnd::update(float dt) {
    if (mLeaveDelay == 0.0f) {
        return;
    }
    mLeaveElapsed += dt;
    // Both values go back to 0 before leaving, so the leave happens only once.
    if (mLeaveElapsed >= mLeaveDelay) {
        mLeaveDelay = 0.0f;
        mLeaveElapsed = 0.0f;
        leaveToMap();
    }
}

void CloseQuestionWnd::leaveToMap() {
    if (mWidget) {
        mWidget->hide();
    }
    AppStateManager* states = AppStateManager::instance();
    // A switch that is already pending, such as one from an earlier click, is left alone.
    if (!states || states->getPendingState()) {
        return;
    }
    if (IAppState* map = states->findState("MapState")) {
        states->requestStateSwitch(map);
    }
}

} // namespace M3
