#include "game/screens/lesson_ui.h"

#include "game/screens/tutorial.h"

#include "function.h"
#include "scene/scene_node.h"
#include "ui/lex_binded_function_manager.h"
#include "ui/lex_binder.h"
#include "ui/ui_manager.h"
#include "ui/ui_scene_node.h"
#include "ui/ui_widget.h"

namespace M3 {

namespace {

constexpr const char* kButtonCallback = "btnClick";

// The binder's target; the button copies of the binder call it for as long
// as the windows live, so it must outlive them all.
LessonUI& buttonTarget() {
    static LessonUI target;
    return target;
}

} // namespace

KX::UIWidget* LessonUI::create(const std::string& script, const std::string& table) {
    KX::LexBindedFunctionManager* names = KX::LexBindedFunctionManager::instance();
    // Another window may hold the name while it loads its own layout; its
    // binder stays, and is not removed afterwards either.
    const bool ours = names && !names->findFunction(kButtonCallback);
    if (ours) {
        names->registerFunction(kButtonCallback, new KX::LexBinder<LessonUI>(
                                                     new KX::Function<LessonUI>(&buttonTarget(), &LessonUI::onButtonClick)));
    }
    KX::UIWidget* window = nullptr;
    if (KX::UIManager* ui = KX::UIManager::instance()) {
        window = ui->loadUI(script, table, nullptr, "default");
    }
    if (window) {
        window->hideForcibly();
    }
    if (ours) {
        names->unregisterFunction(kButtonCallback);
    }
    return window;
}

void LessonUI::show(KX::UIWidget* window) {
    if (!window) {
        return;
    }
    window->show();
    KX::UISceneNode* sceneWidget = dynamic_cast<KX::UISceneNode*>(window);
    if (sceneWidget && sceneWidget->mSceneNode) {
        sceneWidget->mSceneNode->play(true);
    }
}

void LessonUI::onButtonClick() {
    Tutorial* tutorial = Tutorial::instance();
    if (tutorial && tutorial->getCurrentLesson()) {
        tutorial->getCurrentLesson()->finish();
    }
}

} // namespace M3
