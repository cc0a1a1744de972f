// The synchronous game message bus: every subscribed listener hears a message,
// in subscription order, before dispatch returns; the sender is skipped.
#pragma once

#include "singleton.h"

#include <cstddef>
#include <vector>

namespace M3 {

struct GameMessage;
class IGameMessageListener;

class GameMessageDispatcher : public KX::Singleton<GameMessageDispatcher> {
public:
    GameMessageDispatcher();
    // Unsubscribes every listener, so that listeners outliving the bus do not
    // reach back into it.
    ~GameMessageDispatcher() override;

    // Null and listeners already subscribed are ignored.
    void subscribe(IGameMessageListener* listener);
    // A listener that is not subscribed is left as it is.
    void unsubscribe(IGameMessageListener* listener);
    void unsubscribeAll();

    // Listeners may subscribe, unsubscribe and send further messages from
    // inside their handlers: a removed listener is not called again, no other
    // listener is passed over, and one added during the dispatch hears it too.
    void dispatch(GameMessage& message);

    // Subscribed listeners in order.
    std::vector<IGameMessageListener*> getListeners() const;
    size_t getListenerCount() const;

private:
    void compact();

    // Removed entries become null while a dispatch walks the array and are
    // dropped when the outermost dispatch ends.
    std::vector<IGameMessageListener*> mListeners;
    int mDispatchDepth = 0;
    bool mHasHoles = false;
};

// A listener of the game's parts joins the bus when there is one and it has
// not joined a bus yet; it leaves whichever bus it joined.
void subscribeToGameBus(IGameMessageListener* listener);
void unsubscribeFromGameBus(IGameMessageListener* listener);

} // namespace M3
