#include "game/logo_state/logo_state.h"

namespace M3 {

namespace {

PlaceholderState::Setup setup() {
    PlaceholderState::Setup s;
    s.name = "LogoState";
    s.next = "MainMenuState";
    s.loadInThread = false;
    s.autoAdvance = 3.0f;
    s.showTexts = true;
    return s;
}

} // namespace

LogoState::LogoState() : PlaceholderState(setup()) {}

} // namespace M3
