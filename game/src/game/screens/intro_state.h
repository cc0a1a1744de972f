// The intro. Until its movie exists it goes back to the main menu.
#pragma once

#include "game/shell/placeholder_state.h"

namespace M3 {

class IntroState : public PlaceholderState {
public:
    IntroState();
};

} // namespace M3
