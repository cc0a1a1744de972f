// The options window outside a level (main menu and map): it offers the way
// to the main menu and hides the button to the map.
#pragma once

#include "game/widgets/options_wnd_controller.h"

namespace M3 {

class MapOptionsController : public OptionsWndComntroller {
public:
    KX::UIWidget* createWindow() override;
    void showWindow() override;
};

} // namespace M3
