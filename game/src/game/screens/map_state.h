// The map of levels. Until it exists it goes on to a level.
#pragma once

#include "game/shell/placeholder_state.h"

namespace M3 {

class MapState : public PlaceholderState {
public:
    MapState();
};

} // namespace M3
