/*
 * Keeps an ordered array of listener pointers that dispatch walks by index. A nesting depth makes
 * removals during a dispatch leave null holes instead of shifting entries, and the outermost
 * dispatch compacts those holes away when it ends. Subscribing sets the listener's mDispatcher,
 * which the free helpers and the listener's destructor use to find the bus it joined.
 */
#include "game/shell/game_message_dispatcher.h"

#include "game/shell/game_message.h"
#include "game/shell/game_message_listener.h"

#include <algorithm>

namespace M3 {

// Room for 16 listeners up front, so the first subscriptions do not reallocate.
GameMessageDispatcher::GameMessageDispatcher() { mListeners.reserve(16); }

GameMessageDispatcher::~GameMessageDispatcher() { unsubscribeAll(); }

void GameMessageDispatcher::subscribe(IGameMessageListener* listener) {
    if (!listener) {
        return;
    }
    if (std::find(mListeners.begin(), mListeners.end(), listener) != mListeners.end()) {
        return;
    }
    mListeners.push_back(listener);
    // This back pointer lets the listener send messages and unsubscribe itself later.
    listener->mDispatcher = this;
}

void GameMessageDispatcher::unsubscribe(IGameMessageListener* listener) {
    if (!listener) {
        return;
    }
    auto found = std::find(mListeners.begin(), mListeners.end(), listener);
    if (found == mListeners.end()) {
        return;
    }
    listener->mDispatcher = nullptr;
    // With A, B and C being walked and B at index 1, erasing A would move C to index 1, and the
    // next index, 2, would pass it over. Nulling A keeps C at 2.
    if (mDispatchDepth > 0) {
        // Positions must not move under a running dispatch.
        *found = nullptr;
        mHasHoles = true;
    } else {
        mListeners.erase(found);
    }
}

void GameMessageDispatcher::unsubscribeAll() {
    // The pointers are taken by reference so each slot is nulled in place.
    for (IGameMessageListener*& listener : mListeners) {
        if (listener) {
            listener->mDispatcher = nullptr;
            listener = nullptr;
        }
    }
    if (mDispatchDepth > 0) {
        mHasHoles = true;
    } else {
        mListeners.clear();
        mHasHoles = false;
    }
}

void GameMessageDispatcher::dispatch(GameMessage& message) {
    message.mDispatcher = this;
    // Read once, so a handler that changes message.mSender does not change which listener is
    // skipped.
    IGameMessageListener* const sender = message.mSender;
    ++mDispatchDepth;
    // Index, not iterator: handlers may append and the array may move.
    for (size_t i = 0; i < mListeners.size(); ++i) {
        // size() is read on every pass, so a listener appended by a handler is reached in the same
        // dispatch.
        IGameMessageListener* listener = mListeners[i];
        if (listener && listener != sender) {
            listener->onGameMessage(message);
        }
    }
    --mDispatchDepth;
    // Only the outermost dispatch compacts, because inner ones still have outer loops walking the
    // same indices.
    if (mDispatchDepth == 0 && mHasHoles) {
        compact();
    }
}

void GameMessageDispatcher::compact() {
    mListeners.erase(std::remove(mListeners.begin(), mListeners.end(), nullptr), mListeners.end());
    mHasHoles = false;
}

std::vector<IGameMessageListener*> GameMessageDispatcher::getListeners() const {
    std::vector<IGameMessageListener*> listeners;
    listeners.reserve(mListeners.size());
    for (IGameMessageListener* listener : mListeners) {
        if (listener) {
            listeners.push_back(listener);
        }
    }
    return listeners;
}

size_t GameMessageDispatcher::getListenerCount() const {
    return size_t(std::count_if(mListeners.begin(), mListeners.end(),
                                [](const IGameMessageListener* listener) { return listener != nullptr; }));
}

void subscribeToGameBus(IGameMessageListener* listener) {
    GameMessageDispatcher* bus = GameMessageDispatcher::instance();
    // A listener already on any bus is left where it is.
    if (bus && listener && !listener->mDispatcher) {
        bus->subscribe(listener);
    }
}

void unsubscribeFromGameBus(IGameMessageListener* listener) {
    if (listener && listener->mDispatcher) {
        listener->mDispatcher->unsubscribe(listener);
    }
}

} // namespace M3
