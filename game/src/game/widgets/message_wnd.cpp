/*
 * Builds a message window with one OK button from a layout script and table that can be replaced,
 * and keeps it on top while it is shown. build registers the OK callback, loads the layout, enters
 * the window in a shared registry of message windows, subscribes to widget-shown events and finds
 * "text_node". onInput takes every input event while the window is topmost, and Return or Escape
 * answer it as OK. onWidgetShown records a key already held when the window appears, and raises
 * the window again when another window is shown. onOk hides the window and then runs mOnOk.
 */
#include "game/widgets/message_wnd.h"

#include "function.h"
#include "game/shell/app_input_event.h"
#include "game/shell/tolvaro_profile_system.h"
#include "game/widgets/widget_component_helpers.h"
#include "input_manager.h"
#include "keyboard_device.h"
#include "scene/scene_node.h"
#include "scene/text_scene_node.h"
#include "ui/lex_binded_function_manager.h"
#include "ui/lex_binder.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace M3 {

namespace {
const char* const kOkName = "messageWnd_btnOKClick";
// Windows virtual-key codes of the keys that answer a message.
constexpr uint8_t kKeyReturn = 13;
constexpr uint8_t kKeyEscape = 27;

// Every built message window: one shown over another stays where it was put,
// or two shown at once would raise each other for ever.
std::vector<const KX::UIWidget*>& messageWindows() {
    // The registry is shared by every MessageWnd. The destructor removes its window, so the list
    // holds only live windows.
    static std::vector<const KX::UIWidget*> windows;
    return windows;
}

bool withinMessageWindow(const KX::UIWidget* widget) {
    for (const KX::UIWidget* window : messageWindows()) {
        // Matching the window or any of its descendants means a widget shown inside a message
        // window never counts as a rival window.
        if (widget == window || window->isDescendant(widget)) {
            return true;
        }
    }
    return false;
}
} // namespace

MessageWnd::~MessageWnd() {
    auto& windows = messageWindows();
    windows.erase(std::remove(windows.begin(), windows.end(), mWindow), windows.end());
    if (KX::UIManager* ui = KX::UIManager::instance()) {
        ui->removeEventListener(this);
        if (mWindow) {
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
        // The owner draws the window, so the UI manager's own drawing pass skips it.
        mWindow->mDrawExplicitly = true;
        messageWindows().push_back(mWindow);
        if (KX::UIManager* ui = KX::UIManager::instance()) {
            // Removing the listener before adding it keeps a second call to build from subscribing
            // this object twice.
            ui->removeEventListener(this);
            ui->addEventListener(this);
        }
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
    // Without a window the notice is still taken from the profile system and then dropped.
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

bool MessageWnd::onInput(const AppInputEvent& event) {
    KX::UIManager* ui = KX::UIManager::instance();
    // Input is taken only while this window is the topmost visible widget. Otherwise the caller
    // passes the event on.
    if (!mWindow || !mWindow->mShown || !ui || ui->getTopVisibleWidget() != mWindow) {
        return false;
    }
    // The press that showed the window (Return in an empty name field) is
    // not an answer to it.
    const uint8_t showingKey = mShowingKey;
    // The held key is cleared on the first event, so it can be ignored only once after the window
    // appears.
    mShowingKey = 0;
    // For example, when Return in an empty name field shows the window, the Return event from that
    // frame is ignored, but Escape in the same frame still answers it.
    if ((event.mKeyPressed == kKeyReturn || event.mKeyPressed == kKeyEscape) && event.mKeyPressed != showingKey) {
        onOk();
    }
    // The method returns true even when no key matched, so nothing under the window receives the
    // frame's input.
    return true;
}

void MessageWnd::onWidgetShown(KX::UIWidget* widget) {
    if (widget && widget == mWindow) {
        mShowingKey = 0;
        KX::InputManager* input = KX::InputManager::instance();
        if (const KX::KeyboardDevice* keyboard = input ? input->getKeyboard() : nullptr) {
            // When both keys are held, Escape is recorded, because it is checked last.
            for (const uint8_t key : {kKeyReturn, kKeyEscape}) {
                if (keyboard->isKeyPressed(key)) {
                    mShowingKey = key;
                }
            }
        }
        return;
    }
    // Windows shown while this one is hidden, and windows that belong to any message window, leave
    // the order alone. This stops two message windows from raising each other.
    if (!mWindow || !mWindow->mShown || !widget || withinMessageWindow(widget)) {
        return;
    }
    if (KX::UIManager* ui = KX::UIManager::instance()) {
        // The window goes back on top of the widget that was just shown.
        ui->bringToTop(mWindow);
    }
}

} // namespace M3
