/*
 * Creates check boxes and runs their toggle. A left press gives the pressed look and takes the
 * manager's capture if it is free. A release over the box flips mChecked with the click sound, and
 * each update shows the mark child exactly while mChecked is set.
 */
#include "ui/ui_check_box.h"

#include "lua_script_2.h"
#include "ui/ui_manager.h"
#include "ui/ui_message.h"
#include "ui/ui_pc_controller.h"

namespace KX {

UIWidget* UICheckBox::read(LuaScript& script, const std::string& name, UIWidget* parent) {
    (void)script;
    return new UICheckBox(name, parent);
}

void UICheckBox::loadProperties(LuaScript& script) {
    UIWidget::loadProperties(script);
    std::string mark;
    // mMarkName changes only when the layout gives "thumb"; otherwise it keeps its earlier value.
    if (script.getString("thumb", &mark)) {
        mMarkName = mark;
    }
}

int UICheckBox::processMessage(int message) {
    UIManager* manager = UIManager::instance();
    UIPCController* controller = manager ? manager->getPCController() : nullptr;
    if (!controller) {
        return 0;
    }
    switch (uiMessageKind(message)) {
    case UIMessageLeftPressed:
        setState("onPress");
        if (!manager->mCapturedWidget) {
            manager->mCapturedWidget = this;
            manager->mCaptureExclusive = false;
        }
        return 1;
    case UIMessageLeftReleased:
        // Only the release position is tested here; the press position plays no part.
        if (hitTest(controller->mMousePosition)) {
            mChecked = !mChecked;
            manager->playClickSound();
        }
        setState("onSelect");
        if (manager->mCapturedWidget == this) {
            manager->mCapturedWidget = nullptr;
        }
        return 1;
    default:
        return 0;
    }
}

void UICheckBox::onUpdate(float dt) {
    (void)dt;
    // The mark child is looked up once, on the first update. A name set later is not seen, and an
    // empty name means no mark.
    if (!mMarkBound) {
        mMarkBound = true;
        mMarkWidget = mMarkName.empty() ? nullptr : findChild(mMarkName);
    }
    if (mMarkWidget) {
        mMarkWidget->setVisible(mChecked);
    }
}

} // namespace KX
