#include "ui/ui_manager.h"

#include "ui/ui_pc_controller.h"
#include "ui/ui_widget_component.h"

namespace KX {

UIManager::UIManager() : mController(new UIPCController) {}

UIManager::~UIManager() {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    delete mController;
    mController = nullptr;
    for (auto& entry : mComponentBuilders) {
        delete entry.second;
    }
    mComponentBuilders.clear();
}

void UIManager::registerComponentBuilder(const std::string& name, UIWidgetComponentBuilderInterface* builder) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    if (mComponentBuilders.count(name) != 0) {
        // The registry owns builders: one it does not keep would leak.
        delete builder;
        return;
    }
    mComponentBuilders[name] = builder;
}

UIWidgetComponentBuilderInterface* UIManager::findComponentBuilder(const std::string& name) const {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    auto found = mComponentBuilders.find(name);
    return found == mComponentBuilders.end() ? nullptr : found->second;
}

UIPCController* UIManager::getPCController() const { return static_cast<UIPCController*>(mController); }

} // namespace KX
