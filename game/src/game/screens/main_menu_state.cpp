#include "game/screens/main_menu_state.h"

namespace M3 {

namespace {

PlaceholderState::Setup setup() {
    PlaceholderState::Setup s;
    s.name = "MainMenuState";
    s.next = "MapState";
    s.loadInThread = true;
    s.playMusic = true;
    s.showSprites = true;
    s.showParticles = true;
    return s;
}

} // namespace

MainMenuState::MainMenuState() : PlaceholderState(setup()) {}

} // namespace M3
