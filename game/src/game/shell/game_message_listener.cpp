/*
 * Gives each listener an empty default handler, a way to send messages through the bus it joined,
 * and automatic removal from that bus when it is destroyed.
 */
#include "game/shell/game_message_listener.h"

#include "game/shell/game_message.h"
#include "game/shell/game_message_dispatcher.h"

namespace M3 {

// During a dispatch this nulls the listener's slot, so a listener destroyed inside a handler is
// not called again.
IGameMessageListener::~IGameMessageListener() {
    if (mDispatcher) {
        mDispatcher->unsubscribe(this);
    }
}

void IGameMessageListener::onGameMessage(GameMessage& message) { (void)message; }

void IGameMessageListener::sendGameMessage(GameMessage& message) {
    if (mDispatcher) {
        mDispatcher->dispatch(message);
    }
}

} // namespace M3
