// Anything that hears game messages. The dispatcher does not own its
// listeners: a listener leaves the bus in its destructor.
#pragma once

namespace M3 {

struct GameMessage;
class GameMessageDispatcher;

class IGameMessageListener {
public:
    IGameMessageListener() = default;
    virtual ~IGameMessageListener();

    IGameMessageListener(const IGameMessageListener&) = delete;
    IGameMessageListener& operator=(const IGameMessageListener&) = delete;

    virtual void onGameMessage(GameMessage& message);

    // Dispatches through the dispatcher this listener is subscribed to;
    // nothing is sent while it is not subscribed.
    void sendGameMessage(GameMessage& message);

    // Null while not subscribed; kept by the dispatcher.
    GameMessageDispatcher* mDispatcher = nullptr;
};

} // namespace M3
