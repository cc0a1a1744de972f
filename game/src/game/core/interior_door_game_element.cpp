/*
 * Tears down, clones and opens the door element: destruction leaves the dispatcher, a clone takes
 * the base element's state and the same game pointer, and opening plays a marker.
 */
#include "game/core/interior_door_game_element.h"

#include "game/core/element_scene.h"
#include "game/shell/game_message_dispatcher.h"

namespace M3 {

InteriorDoorGameElement::~InteriorDoorGameElement() {
    if (mDispatcher) {
        mDispatcher->unsubscribe(this);
    }
}

IGameElement* InteriorDoorGameElement::clone() const {
    InteriorDoorGameElement* copy = new InteriorDoorGameElement();
    copyBaseInto(copy);
    copy->mGame = mGame;
    return copy;
}

void InteriorDoorGameElement::openDoor() { playElementMarker(mScene, "open_door", true); }

} // namespace M3
