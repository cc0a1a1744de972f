#include "engine_notification_dispatcher.h"

#include <algorithm>

namespace KX {

void NotificationDispatcher::subscribe(NotificationListenerInterface* listener) {
    if (std::find(mListeners.begin(), mListeners.end(), listener) == mListeners.end()) {
        mListeners.push_back(listener);
    }
}

void NotificationDispatcher::unsubscribe(NotificationListenerInterface* listener) {
    auto it = std::find(mListeners.begin(), mListeners.end(), listener);
    if (it != mListeners.end()) {
        mListeners.erase(it);
    }
}

void NotificationDispatcher::send(int code) {
    EngineEvent event;
    event.code = code;
    // A listener may unsubscribe itself while it is notified; walking the live
    // list would then skip the one after it.
    std::vector<NotificationListenerInterface*> listeners = mListeners;
    for (NotificationListenerInterface* listener : listeners) {
        listener->notify(&event);
    }
}

void sendEngineEvent(int code) { EngineNotificationDispatcher::checkInstance()->send(code); }

} // namespace KX
