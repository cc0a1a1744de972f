// A door between rooms: opened by the rooms level mode.
#pragma once

#include "game/core/game_element.h"
#include "game/shell/game_message_listener.h"

namespace M3 {

class InteriorDoorGameElement : public IGameElement, public IGameMessageListener {
public:
    InteriorDoorGameElement() = default;
    ~InteriorDoorGameElement() override;

    const char* getTypeName() const override { return "InteriorDoorGameElement"; }
    IGameElement* clone() const override;
    // Plays "open_door"; a door without a scene plays nothing.
    void openDoor();

    Match3GameBase* mGame = nullptr;
};

} // namespace M3
