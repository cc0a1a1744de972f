#include "game/screens/authors_state.h"

namespace M3 {

namespace {

PlaceholderState::Setup setup() {
    PlaceholderState::Setup s;
    s.name = "AuthorsState";
    s.next = "MainMenuState";
    s.loadInThread = true;
    return s;
}

} // namespace

AuthorsState::AuthorsState() : PlaceholderState(setup()) {}

} // namespace M3
