/*
 * Loads the map menu layout hidden and binds its three buttons to this object's click handlers by
 * name. Close hides the widget, options shows the window given by setOptionsWnd, and main menu
 * asks the state manager for "MainMenuState".
 */
#include "game/screens/map_menu.h"

#include "game/widgets/options_wnd.h"
#include "game/shell/app_state_manager.h"

#include "function.h"
#include "ui/lex_binded_function_manager.h"
#include "ui/lex_binder.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"

namespace M3 {

namespace {

const char* const kCallbacks[] = {"btnCloseClick", "btnOptionsClick", "btnMainMenuClick"};

} // namespace

MapMenu::MapMenu() {
    KX::LexBindedFunctionManager* names = KX::LexBindedFunctionManager::instance();
    if (names) {
        // The handlers are registered only around loadUI: the layout binds the names while it
        // loads, and the names are removed again right after.
        names->registerFunction("btnCloseClick", new KX::LexBinder<MapMenu>(
                                                     new KX::Function<MapMenu>(this, &MapMenu::onCloseClick)));
        names->registerFunction("btnOptionsClick", new KX::LexBinder<MapMenu>(
                                                       new KX::Function<MapMenu>(this, &MapMenu::onOptionsClick)));
        names->registerFunction("btnMainMenuClick", new KX::LexBinder<MapMenu>(
                                                        new KX::Function<MapMenu>(this, &MapMenu::onMainMenuClick)));
    }
    if (KX::UIManager* ui = KX::UIManager::instance()) {
        mWidget = ui->loadUI("map_menu_ui", "MapMenu", nullptr, "default");
    }
    if (mWidget) {
        mWidget->hideForcibly();
    }
    if (names) {
        for (const char* name : kCallbacks) {
            names->unregisterFunction(name);
        }
    }
}

MapMenu::~MapMenu() {
    if (!mWidget) {
        return;
    }
    // The UI manager destroys the widget when it exists; otherwise the widget is deleted directly.
    if (KX::UIManager* ui = KX::UIManager::instance()) {
        ui->destroyWidget(mWidget);
    } else {
        delete mWidget;
    }
}

void MapMenu::show() {
    if (mWidget) {
        mWidget->show();
    }
}

void MapMenu::onCloseClick() {
    if (mWidget) {
        mWidget->hide();
    }
}

void MapMenu::onOptionsClick() {
    // Does nothing until setOptionsWnd has supplied a window.
    if (mOptions) {
        mOptions->show();
    }
}

void MapMenu::onMainMenuClick() {
    if (AppStateManager* states = AppStateManager::instance()) {
        states->requestState("MainMenuState");
    }
}

} // namespace M3
