// A level. Until level play exists it goes back to the main menu.
#pragma once

#include "game/shell/placeholder_state.h"

namespace M3 {

class GameState : public PlaceholderState {
public:
    GameState();
};

} // namespace M3
