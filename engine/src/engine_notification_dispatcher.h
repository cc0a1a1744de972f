// Engine events to the objects that asked for them: device restored, resume,
// suspend. Sent synchronously on the main thread, in subscription order.
#pragma once

#include "singleton.h"

#include <vector>

namespace KX {

enum EngineEventCode {
    kEngineEventDeviceRestored = 1,
    kEngineEventResume = 2,
    kEngineEventSuspend = 3,
};

struct EngineEvent {
    int code = 0;
};

class NotificationListenerInterface {
public:
    virtual ~NotificationListenerInterface() = default;
    virtual void notify(const EngineEvent* event) = 0;
};

class NotificationDispatcher {
public:
    virtual ~NotificationDispatcher() = default;

    // A listener already subscribed is not added twice.
    void subscribe(NotificationListenerInterface* listener);
    // Removes the first occurrence; an unknown listener changes nothing.
    void unsubscribe(NotificationListenerInterface* listener);
    void send(int code);

    const std::vector<NotificationListenerInterface*>& listeners() const { return mListeners; }

private:
    std::vector<NotificationListenerInterface*> mListeners;
};

class EngineNotificationDispatcher : public NotificationDispatcher,
                                     public Singleton<EngineNotificationDispatcher> {};

// Checks the dispatcher and sends the event to every engine listener.
void sendEngineEvent(int code);

} // namespace KX
