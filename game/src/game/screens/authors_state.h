// The credits. Until their screen exists they go back to the main menu.
#pragma once

#include "game/shell/placeholder_state.h"

namespace M3 {

class AuthorsState : public PlaceholderState {
public:
    AuthorsState();
};

} // namespace M3
