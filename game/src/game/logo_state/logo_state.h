// The start-up logo. Until the logo sequence exists it shows the localised demo texts and goes on to the main menu by itself.
#pragma once

#include "game/shell/placeholder_state.h"

namespace M3 {

class LogoState : public PlaceholderState {
public:
    LogoState();
};

} // namespace M3
