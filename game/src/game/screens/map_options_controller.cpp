#include "game/screens/map_options_controller.h"

#include "game/widgets/options_wnd.h"

#include "ui/ui_widget.h"

namespace M3 {

KX::UIWidget* MapOptionsController::createWindow() {
    mWindow = OptionsWnd::loadLayout();
    return mWindow;
}

void MapOptionsController::showWindow() {
    if (!mWindow) {
        return;
    }
    if (KX::UIWidget* toMap = mWindow->findChild("btn_to_map")) {
        toMap->setVisible(false);
    }
    mWindow->show();
}

void MainMenuOptionsController::showWindow() {
    if (mWindow) {
        if (KX::UIWidget* toMenu = mWindow->findChild("btn_to_main_menu")) {
            toMenu->setVisible(false);
        }
    }
    MapOptionsController::showWindow();
}

} // namespace M3
