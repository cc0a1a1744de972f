/*
 * Builds, shows and answers lesson windows. create registers the holder's onButtonClick under the
 * button callback name only while loadUI runs, then removes the name again. show reveals a built
 * window and replays its scene. A click finishes whichever lesson the tutorial has as current.
 */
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

} // namespace

LessonUI& LessonUI::holder() {
    static LessonUI target;
    return target;
}

KX::UIWidget* LessonUI::create(const std::string& script, const std::string& table, LessonUI* holder) {
    KX::LexBindedFunctionManager* names = KX::LexBindedFunctionManager::instance();
    if (names) {
        names->registerFunction(kButtonCallback,
                                new KX::LexBinder<LessonUI>(new KX::Function<LessonUI>(holder, &LessonUI::onButtonClick)));
    }
    KX::UIWidget* window = nullptr;
    if (KX::UIManager* ui = KX::UIManager::instance()) {
        window = ui->loadUI(script, table, nullptr, "default");
    }
    if (window) {
        // Built hidden, so nothing appears until show is called.
        window->hideForcibly();
    }
    if (names) {
        names->unregisterFunction(kButtonCallback);
    }
    return window;
}

void LessonUI::show(KX::UIWidget* window) {
    if (!window) {
        return;
    }
    window->show();
    // Only windows that are scene nodes have a scene to replay; others are just shown.
    KX::UISceneNode* sceneWidget = dynamic_cast<KX::UISceneNode*>(window);
    if (sceneWidget && sceneWidget->mSceneNode) {
        sceneWidget->mSceneNode->play(true);
    }
}

void LessonUI::onButtonClick() {
    Tutorial* tutorial = Tutorial::instance();
    // A click with no current lesson does nothing.
    if (tutorial && tutorial->getCurrentLesson()) {
        tutorial->getCurrentLesson()->finish();
    }
}

} // namespace M3
