// The map's small menu: close, options and back to the main menu.
#pragma once

namespace KX {
class UIWidget;
}

namespace M3 {

class OptionsWnd;

class MapMenu {
public:
    MapMenu();
    ~MapMenu();
    MapMenu(const MapMenu&) = delete;
    MapMenu& operator=(const MapMenu&) = delete;

    void show();
    void onCloseClick();
    void onOptionsClick();
    void onMainMenuClick();

    KX::UIWidget* getWidget() const { return mWidget; }
    void setOptionsWnd(OptionsWnd* options) { mOptions = options; }

private:
    KX::UIWidget* mWidget = nullptr;
    OptionsWnd* mOptions = nullptr; // the map interface's
};

} // namespace M3
