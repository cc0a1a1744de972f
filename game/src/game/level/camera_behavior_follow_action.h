// Follows the play: the camera glides to the cell of every match.
#pragma once

#include "game/level/camera_behavior_follow_point.h"
#include "game/shell/game_message_listener.h"

namespace M3 {

class CameraBehaviorFollowAction : public CameraBehaviorFollowPoint, public IGameMessageListener {
public:
    // The listener base unsubscribes it when it is deleted.
    using CameraBehaviorFollowPoint::CameraBehaviorFollowPoint;

    void onGameMessage(GameMessage& message) override;
};

} // namespace M3
