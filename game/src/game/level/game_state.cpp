#include "game/level/game_state.h"

namespace M3 {

namespace {

PlaceholderState::Setup setup() {
    PlaceholderState::Setup s;
    s.name = "GameState";
    s.next = "MainMenuState";
    s.loadInThread = true;
    s.playMusic = true;
    return s;
}

} // namespace

GameState::GameState() : PlaceholderState(setup()) {}

} // namespace M3
