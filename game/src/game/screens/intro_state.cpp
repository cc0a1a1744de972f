#include "game/screens/intro_state.h"

namespace M3 {

namespace {

PlaceholderState::Setup setup() {
    PlaceholderState::Setup s;
    s.name = "IntroState";
    s.next = "MainMenuState";
    s.loadInThread = true;
    return s;
}

} // namespace

IntroState::IntroState() : PlaceholderState(setup()) {}

} // namespace M3
