// The map's small menu: close, options and back to the main menu.
#pragma once

namespace KX {
class UIWidget;
}

namespace M3 {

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

private:
    KX::UIWidget* mWidget = nullptr;
};

} // namespace M3
