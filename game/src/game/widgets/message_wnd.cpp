#include "game/widgets/message_wnd.h"

#include "function.h"
#include "game/shell/tolvaro_profile_system.h"
#include "game/widgets/widget_component_helpers.h"
#include "scene/scene_node.h"
#include "scene/text_scene_node.h"
#include "ui/lex_binded_function_manager.h"
#include "ui/lex_binder.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"

namespace M3 {

namespace {
const char* const kOkName = "messageWnd_btnOKClick";
}

MessageWnd::~MessageWnd() {
    if (mWindow) {
        if (KX::UIManager* ui = KX::UIManager::instance()) {
            ui->destroyWidget(mWindow);
        }
    }
}

void MessageWnd::build() {
    KX::LexBindedFunctionManager* names = KX::LexBindedFunctionManager::instance();
    if (names) {
        names->registerFunction(kOkName, new KX::LexBinder<MessageWnd>(new KX::Function<MessageWnd>(this, &MessageWnd::onOk)));
    }
    const std::string script = mScriptName.empty() ? "message_wnd_ui" : mScriptName;
    const std::string table = mTableName.empty() ? "MessageWnd" : mTableName;
    if (KX::UIManager* ui = KX::UIManager::instance()) {
        mWindow = ui->loadUI(script, table, nullptr, "default");
    }
    if (mWindow) {
        mWindow->mDrawExplicitly = true;
    }
    if (AE::ISceneNode* scene = sceneOfWidget(mWindow)) {
        mTextNode = scene->findChild("text_node");
    }
    // Taken back out whether or not the layout has a scene (see ConfirmWnd).
    if (names) {
        names->unregisterFunction(kOkName);
    }
}

void MessageWnd::setText(const std::string& text) {
    if (auto* label = dynamic_cast<AE::TextSceneNode*>(mTextNode)) {
        label->setText(text);
    }
}

bool MessageWnd::showNextNotice() {
    TolvaroProfileSystem* profiles = TolvaroProfileSystem::instance();
    // Nothing waiting costs an empty string a frame.
    const std::string notice = profiles ? profiles->takeNotice() : std::string();
    if (notice.empty() || !mWindow) {
        return false;
    }
    setText(notice);
    mWindow->show();
    return true;
}

void MessageWnd::onOk() {
    if (mWindow) {
        mWindow->hide();
    }
    if (mOnOk) {
        mOnOk();
    }
}

} // namespace M3
