// The options window outside a level (main menu and map): it offers the way
// back to the main menu and hides the button to the map.
#pragma once

#include "game/widgets/options_wnd_controller.h"

namespace M3 {

class MapOptionsController : public OptionsWndComntroller {
public:
    KX::UIWidget* createWindow() override;
    void showWindow() override;
};

// The options window of the main menu: the player is already there, so it
// offers no leave button at all.
class MainMenuOptionsController : public MapOptionsController {
public:
    void showWindow() override;
};

} // namespace M3
