/*
 * Creates buttons for the layout reader and handles their input. Handlers for "clicked" belong to
 * the button and are deleted with it. processMessage turns left-button messages into the pressed
 * look and capture in the UI manager. When both the press and the release hit the button, it
 * queues the handler calls and plays the click sound.
 */
#include "ui/ui_button.h"

#include "function.h"
#include "ui/ui_manager.h"
#include "ui/ui_message.h"
#include "ui/ui_pc_controller.h"

namespace KX {

UIButton::~UIButton() {
    for (IFunction* handler : mClickedHandlers) {
        delete handler;
    }
}

UIWidget* UIButton::read(LuaScript& script, const std::string& name, UIWidget* parent) {
    (void)script;
    return new UIButton(name, parent);
}

void UIButton::addEventHandler(const std::string& event, IFunction* handler) {
    // Any other event is not kept; the handler is deleted here.
    if (event != "clicked") {
        delete handler;
        return;
    }
    // A pointer already held is not added again, so the destructor deletes it once.
    for (const IFunction* existing : mClickedHandlers) {
        if (existing == handler) {
            return;
        }
    }
    mClickedHandlers.push_back(handler);
}

int UIButton::processMessage(int message) {
    UIManager* manager = UIManager::instance();
    UIPCController* controller = manager ? manager->getPCController() : nullptr;
    if (!controller) {
        return 0;
    }
    switch (uiMessageKind(message)) {
    case UIMessageLeftPressed:
        return 1;
    case UIMessageLeftHeld:
        if (!hitTest(controller->mPressPosition)) {
            return 0;
        }
        setState("onPress");
        if (!manager->mCapturedWidget) {
            manager->mCapturedWidget = this;
            manager->mCaptureExclusive = false;
        }
        return 1;
    case UIMessageLeftReleased:
        if (hitTest(controller->mMousePosition) && hitTest(controller->mPressPosition)) {
            manager->enqueueHandlers(this, &mClickedHandlers);
            manager->playClickSound();
        }
        // Every release restores the look, whether it clicked or not.
        setState("onSelect");
        if (manager->mCapturedWidget == this) {
            manager->mCapturedWidget = nullptr;
        }
        return 1;
    default:
        return 0;
    }
}

} // namespace KX
