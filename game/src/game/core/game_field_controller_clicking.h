// The controller of levels played by clicking: a click destroys the connected
// group of at least three same-group tokens under the pointer.
#pragma once

#include "game/core/game_field_controller.h"
#include "game/core/match_group.h"
#include "game/shell/game_message_listener.h"

namespace M3 {

class GameFieldControllerClicking : public IGameFieldController, public IGameMessageListener {
public:
    explicit GameFieldControllerClicking(Match3GameBase* owner) : IGameFieldController(owner) {}

    void update(float dt) override { (void)dt; }
    // Always 0; never resets the idle time.
    int onInput(const AppInputEvent& event) override;

    // The tokens of the cell's group reachable through the four direct
    // neighbours, depth first, each once, at most a group's capacity.
    void findConnectedGroup(MatchGroup& group, const TokenCell& cell) const;
};

} // namespace M3
