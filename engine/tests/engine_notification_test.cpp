/*
 * Checks the engine notification dispatcher. Events sent with KX::sendEngineEvent, which takes no
 * dispatcher argument, reach the subscribed listeners in order of first subscription. Every
 * Recorder appends (id, event code) pairs to one shared vector, so a single comparison shows who
 * heard each event and in which order. The second test has a listener unsubscribe itself from
 * inside notify, reaching the dispatcher through checkInstance, which finds the object declared in
 * that test.
 */
#include "engine_notification_dispatcher.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Keeps a pointer to the test's vector, so all recorders append to the same log, and that vector
// must outlive every notification.
struct Recorder : KX::NotificationListenerInterface {
    Recorder(std::vector<std::pair<int, int>>* log, int id) : mLog(log), mId(id) {}
    void notify(const KX::EngineEvent* event) override { mLog->push_back({mId, event->code}); }
    std::vector<std::pair<int, int>>* mLog;
    int mId;
};

TEST(EngineNotifications, DeliveredInSubscriptionOrderWithoutDuplicates) {
    KX::EngineNotificationDispatcher dispatcher;
    std::vector<std::pair<int, int>> log;
    Recorder a(&log, 1);
    Recorder b(&log, 2);
    Recorder c(&log, 3);
    dispatcher.subscribe(&b);
    dispatcher.subscribe(&a);
    // A second subscribe of b adds no second delivery and does not move b from its first place.
    dispatcher.subscribe(&b);
    dispatcher.subscribe(&c);
    Recorder unknown(&log, 9);
    // Unsubscribing a listener that was never subscribed changes nothing.
    dispatcher.unsubscribe(&unknown);
    KX::sendEngineEvent(KX::kEngineEventSuspend);
    // The order b, a, c follows subscription, not construction, and each listener appears exactly
    // once.
    EXPECT_EQ(log, (std::vector<std::pair<int, int>>{{2, 3}, {1, 3}, {3, 3}}));

    log.clear();
    dispatcher.unsubscribe(&a);
    KX::sendEngineEvent(KX::kEngineEventDeviceRestored);
    EXPECT_EQ(log, (std::vector<std::pair<int, int>>{{2, 1}, {3, 1}}));
}

// A listener that stops listening while it hears an event: the listeners
// after it still hear that event, each once.
TEST(EngineNotifications, AListenerLeavingWhileNotifiedSkipsNoOther) {
    KX::EngineNotificationDispatcher dispatcher;
    std::vector<std::pair<int, int>> log;
    struct Leaver : Recorder {
        using Recorder::Recorder;
        void notify(const KX::EngineEvent* event) override {
            Recorder::notify(event);
            // This removes the leaver while the dispatcher is still walking its listeners, yet b
            // and c must each hear Resume exactly once.
            KX::EngineNotificationDispatcher::checkInstance()->unsubscribe(this);
        }
    };
    Leaver leaver(&log, 1);
    Recorder b(&log, 2);
    Recorder c(&log, 3);
    dispatcher.subscribe(&leaver);
    dispatcher.subscribe(&b);
    dispatcher.subscribe(&c);
    KX::sendEngineEvent(KX::kEngineEventResume);
    EXPECT_EQ(log, (std::vector<std::pair<int, int>>{{1, 2}, {2, 2}, {3, 2}}));
    log.clear();
    KX::sendEngineEvent(KX::kEngineEventSuspend);
    // The leaver is gone by the next event, so only b and c hear Suspend.
    EXPECT_EQ(log, (std::vector<std::pair<int, int>>{{2, 3}, {3, 3}}));
}

} // namespace
