// The main menu. Until its screen exists it shows the demo sprites and goes on to the map.
#pragma once

#include "game/shell/placeholder_state.h"

namespace M3 {

class MainMenuState : public PlaceholderState {
public:
    MainMenuState();
};

} // namespace M3
