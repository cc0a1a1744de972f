/*
 * A confirmation window loaded from the "confirm_wnd_ui" layout. build registers the two button
 * names, loads the layout, finds the text and title nodes, and then removes the names. It owns
 * both the OK action and the window, and releases both when destroyed.
 */
#include "game/widgets/confirm_wnd.h"

#include "function.h"
#include "game/widgets/widget_component_helpers.h"
#include "scene/scene_node.h"
#include "scene/text_scene_node.h"
#include "ui/lex_binded_function_manager.h"
#include "ui/lex_binder.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"

namespace M3 {

namespace {

const char* const kOkName = "confirmWnd_btnOKClick";
const char* const kCloseName = "confirmWnd_btnCloseClick";

// Null nodes, and nodes that are not text nodes, are left unchanged, so a layout without these
// children only loses its texts.
void setNodeText(AE::ISceneNode* node, const std::string& text) {
    if (auto* label = dynamic_cast<AE::TextSceneNode*>(node)) {
        label->setText(text);
    }
}

} // namespace

// The window is destroyed only while a UI manager still exists. The action is owned, so it is
// deleted here.
ConfirmWnd::~ConfirmWnd() {
    if (mWindow) {
        if (KX::UIManager* ui = KX::UIManager::instance()) {
            ui->destroyWidget(mWindow);
        }
    }
    delete mOkAction;
}

void ConfirmWnd::build() {
    KX::LexBindedFunctionManager* names = KX::LexBindedFunctionManager::instance();
    if (names) {
        // The names are registered only around loadUI, so the layout binds its buttons to this
        // window while it loads.
        names->registerFunction(kOkName, new KX::LexBinder<ConfirmWnd>(new KX::Function<ConfirmWnd>(this, &ConfirmWnd::onOk)));
        names->registerFunction(kCloseName,
                                new KX::LexBinder<ConfirmWnd>(new KX::Function<ConfirmWnd>(this, &ConfirmWnd::onClose)));
    }
    if (KX::UIManager* ui = KX::UIManager::instance()) {
        mWindow = ui->loadUI("confirm_wnd_ui", "ConfirnWnd", nullptr, "default");
    }
    if (AE::ISceneNode* scene = sceneOfWidget(mWindow)) {
        mTextNode = scene->findChild("text_node");
        mTitleNode = scene->findChild("title");
    }
    // Always taken back out: a layout without a scene must not leave these
    // names bound to this window, which its owner may delete long before the
    // next window registers the same names.
    if (names) {
        names->unregisterFunction(kOkName);
        names->unregisterFunction(kCloseName);
    }
}

void ConfirmWnd::setText(const std::string& text) { setNodeText(mTextNode, text); }

void ConfirmWnd::setTitle(const std::string& text) { setNodeText(mTitleNode, text); }

void ConfirmWnd::setOkAction(KX::IFunction* action) {
    // Passing the current action again keeps it rather than deleting it.
    if (action != mOkAction) {
        delete mOkAction;
        mOkAction = action;
    }
}

void ConfirmWnd::onOk() {
    // This is reset before the action runs, so only a keepOpen made during this call keeps the
    // window shown.
    mKeepOpen = false;
    if (mOkAction) {
        mOkAction->call();
    }
    if (mWindow && !mKeepOpen) {
        mWindow->hide();
    }
}

// Hides the window without running the OK action.
void ConfirmWnd::onClose() {
    if (mWindow) {
        mWindow->hide();
    }
}

} // namespace M3
