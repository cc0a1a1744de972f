#include "game/screens/map_state.h"

namespace M3 {

namespace {

PlaceholderState::Setup setup() {
    PlaceholderState::Setup s;
    s.name = "MapState";
    s.next = "GameState";
    s.loadInThread = true;
    s.playMusic = true;
    return s;
}

} // namespace

MapState::MapState() : PlaceholderState(setup()) {}

} // namespace M3
