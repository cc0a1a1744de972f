/*
 * Builds the info window once, hidden, from the "info_wnd_ui" layout and keeps it for its owner to
 * show and close. The close callback is registered only while the layout loads, then removed. If
 * the loaded scene has a "scroller" child, that child becomes a vertical ProgressSlider, which the
 * owner updates and feeds input to. show and btnCloseClick switch the window and the mOpen flag
 * together, and the destructor frees the slider and the window.
 */
#include "game/widgets/info_wnd.h"

#include "game/widgets/progress_slider.h"
#include "game/widgets/widget_component_helpers.h"

#include "function.h"
#include "render_system_dx8.h"
#include "scene/scene_node.h"
#include "ui/lex_binded_function_manager.h"
#include "ui/lex_binder.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"

namespace M3 {

namespace {
const char* const kCloseName = "btnCloseClick";
}

InfoWnd::InfoWnd() {
    KX::LexBindedFunctionManager* names = KX::LexBindedFunctionManager::instance();
    if (names) {
        // The layout binds its close button to this instance by the name "btnCloseClick" while
        // loadUI runs, so the name has to be registered before the load.
        names->registerFunction(kCloseName,
                                new KX::LexBinder<InfoWnd>(new KX::Function<InfoWnd>(this, &InfoWnd::btnCloseClick)));
    }
    if (KX::UIManager* ui = KX::UIManager::instance()) {
        mWindow = ui->loadUI("info_wnd_ui", "InfoWnd", nullptr, "default");
    }
    if (mWindow) {
        mWindow->hideForcibly();
    }
    if (names) {
        // The name is taken back out after the load, whether or not the window was built, so no
        // later layout binds to this instance.
        names->unregisterFunction(kCloseName);
    }
    if (AE::ISceneNode* scene = sceneOfWidget(mWindow)) {
        if (AE::ISceneNode* scroller = scene->findChild("scroller")) {
            mSlider = new ProgressSlider(scroller, true);
        }
    }
    KX::RenderSystem* render = KX::RenderSystem::instance();
    // Portrait is true when the virtual height is at least the virtual width and the width is
    // positive: 768 by 1024 gives true, 1024 by 768 gives false, and a width of 0 gives false.
    mPortrait = render && render->getVirtualHeight() >= render->getVirtualWidth() && render->getVirtualWidth() > 0;
}

InfoWnd::~InfoWnd() {
    delete mSlider;
    if (mWindow) {
        if (KX::UIManager* ui = KX::UIManager::instance()) {
            ui->destroyWidget(mWindow);
        }
    }
}

void InfoWnd::show() {
    if (mWindow) {
        mWindow->show();
        mOpen = true;
    }
}

void InfoWnd::btnCloseClick() {
    if (mWindow) {
        mWindow->hide();
    }
    mOpen = false;
}

} // namespace M3
