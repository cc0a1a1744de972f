/*
 * Turns the board's destruction messages into score and announces each addition on the game bus.
 */
#include "game/core/level_stats.h"

#include "game/core/game_element.h"
#include "game/core/game_field_token_component.h"
#include "game/shell/game_message.h"
#include "game/shell/game_message_dispatcher.h"

namespace M3 {

void LevelStats::onGameMessage(GameMessage& message) {
    // The start message sets the flag before the check below, so scoring begins with it and stays
    // on for later levels.
    if (message.mType == LevelStarted) {
        mCounting = 1;
    }
    if (!mCounting || mGatheringCrystals) {
        return;
    }
    switch (message.mType) {
    case TokenDestroyed: {
        GameFieldTokenComponent* component = GameMessage::toPointer<GameFieldTokenComponent>(message.mObject);
        if (component) {
            // A component scoring 10 under multiplier 1 adds 10; a message without a component
            // adds nothing.
            addScore(component->getScore() * getScoreMultiplier());
        }
        break;
    }
    case GameElementScored:
    case GameElementHit: {
        IGameElement* element = GameMessage::toPointer<IGameElement>(message.mParam0);
        if (element) {
            addScore(element->mScore * getScoreMultiplier());
        }
        break;
    }
    default:
        break;
    }
}

int LevelStats::reset() {
    mPlayTime = 0.0f;
    mMoves = 0;
    mTotalScore = 0;
    return 0;
}

void LevelStats::addScore(int points) {
    // The total already includes the points when they go out as the message's first parameter.
    mTotalScore += points;
    if (GameMessageDispatcher* bus = GameMessageDispatcher::instance()) {
        GameMessage message;
        message.mType = PointsAdded;
        message.mParam0 = points;
        bus->dispatch(message);
    }
}

} // namespace M3
