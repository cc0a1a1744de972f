/*
 * Turns each MatchAtCell message into a glide target: its two parameters are the cell, converted
 * to world coordinates; other messages, or a missing camera or field, are ignored.
 */
#include "game/level/camera_behavior_follow_action.h"

#include "game/core/game_field.h"
#include "game/level/match3_game_extension.h"
#include "game/shell/game_message.h"

namespace M3 {

void CameraBehaviorFollowAction::onGameMessage(GameMessage& message) {
    if (message.mType != MatchAtCell || !mCamera || !mOwner || !mOwner->mField) {
        return;
    }
    setTarget(mOwner->mField->cellToWorld(static_cast<int>(message.mParam0), static_cast<int>(message.mParam1)));
}

} // namespace M3
