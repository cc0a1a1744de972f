/*
 * Loads the shared options layout and shows it with its "btn_to_map" button hidden.
 */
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
    // The button is looked up on each show, so a layout without it is shown unchanged.
    if (KX::UIWidget* toMap = mWindow->findChild("btn_to_map")) {
        toMap->setVisible(false);
    }
    mWindow->show();
}

} // namespace M3
