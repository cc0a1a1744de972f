/*
 * The newest TutorialHooks becomes current, and its destructor clears that only while it is still
 * the current one.
 */
#include "game/shell/tutorial_hooks.h"

namespace M3 {

namespace {
TutorialHooks* gCurrent = nullptr;
}

TutorialHooks* TutorialHooks::current() { return gCurrent; }

TutorialHooks::TutorialHooks() { gCurrent = this; }

TutorialHooks::~TutorialHooks() {
    if (gCurrent == this) {
        gCurrent = nullptr;
    }
}

} // namespace M3
