/*
 * Tests a message bus where listeners subscribe to a GameMessageDispatcher. `dispatch` hands each
 * message to every subscribed listener except its sender, in subscription order, and stamps the
 * bus into the message. The Listener double writes "name:type" entries into a journal shared by
 * all listeners, so each test compares that journal with the expected delivery order. A listener's
 * optional action runs during delivery, where it can subscribe, unsubscribe, destroy listeners or
 * dispatch a nested message. The tests also cover de-duplication, null rejection, and how
 * destroying either a listener or the bus unlinks the other.
 */
#include "game/shell/game_message.h"
#include "game/shell/game_message_dispatcher.h"
#include "game/shell/game_message_listener.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using M3::GameMessage;
using M3::GameMessageDispatcher;
using M3::IGameMessageListener;

// Records "<name>:<kind>" into a shared journal and runs an optional action.
class Listener : public IGameMessageListener {
public:
    // The journal is held by reference and shared by all listeners of a test, so it must outlive
    // them; each test declares it before its listeners.
    Listener(std::string name, std::vector<std::string>& journal) : mName(std::move(name)), mJournal(journal) {}

    void onGameMessage(GameMessage& message) override {
        // The type is written as its number, so a MoveMade message to listener "b" journals as
        // "b:6".
        mJournal.push_back(mName + ":" + std::to_string(message.mType));
        lastDispatcher = message.mDispatcher;
        // The action runs after the journal entry, so anything it dispatches appears after this
        // listener's own line, as in "goal:7" before "goal:20".
        if (action) {
            action(message);
        }
    }

    std::function<void(GameMessage&)> action;
    GameMessageDispatcher* lastDispatcher = nullptr;

private:
    std::string mName;
    std::vector<std::string>& mJournal;
};

// A null sender means no listener is skipped; the other fields keep their defaults.
GameMessage message(int32_t type, IGameMessageListener* sender = nullptr) {
    GameMessage result;
    result.mType = type;
    result.mSender = sender;
    return result;
}

TEST(GameMessageDispatcher, ReachesListenersInSubscriptionOrderSkippingTheSender) {
    GameMessageDispatcher dispatcher;
    std::vector<std::string> journal;
    Listener a("a", journal), b("b", journal), c("c", journal);
    // The subscription order b, a, c differs from name order, so the journal proves delivery
    // follows subscription order.
    dispatcher.subscribe(&b);
    dispatcher.subscribe(&a);
    dispatcher.subscribe(&c);

    // Walks every message type from CameraFocus to MultiplierReached, relying on their values
    // being contiguous, and expects each one to reach all three listeners.
    for (int32_t kind = M3::CameraFocus; kind <= M3::MultiplierReached; ++kind) {
        journal.clear();
        GameMessage all = message(kind);
        dispatcher.dispatch(all);
        EXPECT_EQ(journal, (std::vector<std::string>{"b:" + std::to_string(kind), "a:" + std::to_string(kind),
                                                     "c:" + std::to_string(kind)}));
        // The bus is stamped into the message so a listener can dispatch follow-ups through it;
        // the nested test relies on this.
        EXPECT_EQ(all.mDispatcher, &dispatcher);
    }

    journal.clear();
    // With a as sender, a is skipped and only b and c hear MoveMade (6).
    GameMessage fromA = message(M3::MoveMade, &a);
    dispatcher.dispatch(fromA);
    EXPECT_EQ(journal, (std::vector<std::string>{"b:6", "c:6"}));
}

TEST(GameMessageDispatcher, SubscribeAndUnsubscribeKeepOneEntryEach) {
    GameMessageDispatcher dispatcher;
    std::vector<std::string> journal;
    Listener a("a", journal), b("b", journal), outsider("x", journal);
    dispatcher.subscribe(&a);
    // The duplicate subscribe and the null subscribe are both ignored, so the count stays at 2.
    dispatcher.subscribe(&a);
    dispatcher.subscribe(nullptr);
    dispatcher.subscribe(&b);
    EXPECT_EQ(dispatcher.getListenerCount(), 2u);
    // Subscribing links the listener back to this bus through its own mDispatcher field.
    EXPECT_EQ(a.mDispatcher, &dispatcher);

    // A listener that belongs to another bus is not changed by this one.
    GameMessageDispatcher* other = reinterpret_cast<GameMessageDispatcher*>(&journal);
    // The fake bus address is only compared, never dispatched to, in this test.
    outsider.mDispatcher = other;
    dispatcher.unsubscribe(&outsider);
    EXPECT_EQ(outsider.mDispatcher, other);
    // Cleared so that the outsider's destructor does not try to leave the fake bus.
    outsider.mDispatcher = nullptr;
    EXPECT_EQ(dispatcher.getListenerCount(), 2u);

    dispatcher.unsubscribe(&a);
    // Unsubscribing clears the listener's link and leaves b alone in the list.
    EXPECT_EQ(a.mDispatcher, nullptr);
    EXPECT_EQ(dispatcher.getListeners(), (std::vector<IGameMessageListener*>{&b}));

    dispatcher.unsubscribeAll();
    // unsubscribeAll clears the link of each listener it drops.
    EXPECT_EQ(b.mDispatcher, nullptr);
    EXPECT_EQ(dispatcher.getListenerCount(), 0u);
}

TEST(GameMessageDispatcher, DestroyedListenerLeavesAndDestroyedBusReleasesListeners) {
    std::vector<std::string> journal;
    Listener survivor("s", journal);
    {
        GameMessageDispatcher dispatcher;
        {
            // gone is destroyed while still subscribed; its destructor must take it off the bus,
            // or the dispatch below would reach a destroyed object.
            Listener gone("g", journal);
            dispatcher.subscribe(&gone);
            dispatcher.subscribe(&survivor);
        }
        GameMessage m = message(M3::LevelStarted);
        dispatcher.dispatch(m);
        // Only the survivor hears LevelStarted (4).
        EXPECT_EQ(journal, (std::vector<std::string>{"s:4"}));
    }
    // The bus is gone; the survivor's destructor must not reach it.
    EXPECT_EQ(survivor.mDispatcher, nullptr);
}

// sendGameMessage goes through the listener's own bus, so it does nothing while the listener has
// none.
TEST(GameMessageDispatcher, SendGameMessageGoesThroughTheListenersOwnBus) {
    GameMessageDispatcher dispatcher;
    std::vector<std::string> journal;
    Listener a("a", journal), b("b", journal);
    GameMessage m = message(M3::GoalsReached, &a);
    a.sendGameMessage(m);
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(m.mDispatcher, nullptr);

    dispatcher.subscribe(&a);
    dispatcher.subscribe(&b);
    a.sendGameMessage(m);
    // Once subscribed, a's message (GoalsReached, 12) reaches b only, because a is its sender.
    EXPECT_EQ(journal, (std::vector<std::string>{"b:12"}));
}

TEST(GameMessageDispatcher, NestedDispatchRunsBeforeTheRestOfTheOuterMessage) {
    GameMessageDispatcher dispatcher;
    std::vector<std::string> journal;
    Listener goal("goal", journal), stats("stats", journal), effects("fx", journal);
    dispatcher.subscribe(&goal);
    dispatcher.subscribe(&stats);
    dispatcher.subscribe(&effects);
    // The copy keeps stats as sender, so stats hears neither message, while goal hears its own
    // progress message because goal is not its sender.
    goal.action = [&](GameMessage& m) {
        if (m.mType == M3::TokenDestroyed) {
            GameMessage progress = m; // keeps the first message's sender
            progress.mType = M3::GoalProgressTokens;
            // mGoal is only carried along; none of these listeners read it.
            progress.mGoal = reinterpret_cast<M3::ILevelGoal*>(&goal);
            progress.mDispatcher->dispatch(progress);
        }
    };
    GameMessage m = message(M3::TokenDestroyed, &stats);
    dispatcher.dispatch(m);
    // Depth-first delivery: the nested GoalProgressTokens (20) reaches fx before the outer
    // TokenDestroyed (7) continues on to fx.
    EXPECT_EQ(journal, (std::vector<std::string>{"goal:7", "goal:20", "fx:20", "fx:7"}));
}

TEST(GameMessageDispatcher, ChangesDuringDispatchNeitherSkipNorReachRemovedListeners) {
    // Each case acts from listener 1 during a MatchOfThree (2) message. Removing itself or an
    // earlier listener must not shift the walk past 2 or 3, removing or destroying 2 must skip it,
    // and unsubscribeAll ends delivery after 1.
    struct Case {
        const char* what;
        std::function<void(GameMessageDispatcher&, std::vector<std::unique_ptr<Listener>>&)> act;
        std::vector<std::string> expected;
    };
    // Listener 1 acts during the message; listeners 0..3 are subscribed.
    const std::vector<Case> cases = {
        {"removes itself", [](GameMessageDispatcher& d, auto& l) { d.unsubscribe(l[1].get()); },
         {"0:2", "1:2", "2:2", "3:2"}},
        {"removes an earlier one", [](GameMessageDispatcher& d, auto& l) { d.unsubscribe(l[0].get()); },
         {"0:2", "1:2", "2:2", "3:2"}},
        {"removes the next one", [](GameMessageDispatcher& d, auto& l) { d.unsubscribe(l[2].get()); },
         {"0:2", "1:2", "3:2"}},
        {"destroys the next one", [](GameMessageDispatcher&, auto& l) { l[2].reset(); }, {"0:2", "1:2", "3:2"}},
        {"removes everyone", [](GameMessageDispatcher& d, auto&) { d.unsubscribeAll(); }, {"0:2", "1:2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameMessageDispatcher dispatcher;
        std::vector<std::string> journal;
        std::vector<std::unique_ptr<Listener>> listeners;
        for (int i = 0; i < 4; ++i) {
            listeners.push_back(std::make_unique<Listener>(std::to_string(i), journal));
            dispatcher.subscribe(listeners.back().get());
        }
        bool acted = false;
        // The acted flag limits the action to the first message, so the second dispatch sees a
        // settled list with no further changes.
        listeners[1]->action = [&](GameMessage&) {
            if (!acted) {
                acted = true;
                c.act(dispatcher, listeners);
            }
        };
        GameMessage m = message(M3::MatchOfThree);
        dispatcher.dispatch(m);
        EXPECT_EQ(journal, c.expected);

        // The next message sees the settled list in order.
        std::vector<std::string> expectedAfter;
        // The expectation for the second message is built from the listeners still alive and still
        // linked to this bus, so one loop serves every case.
        for (size_t i = 0; i < listeners.size(); ++i) {
            if (listeners[i] && listeners[i]->mDispatcher == &dispatcher) {
                expectedAfter.push_back(std::to_string(i) + ":2");
            }
        }
        journal.clear();
        dispatcher.dispatch(m);
        EXPECT_EQ(journal, expectedAfter);
        // Deliveries equal the listener count, so no stale entry remains after the changes.
        EXPECT_EQ(journal.size(), dispatcher.getListenerCount());
    }
}

TEST(GameMessageDispatcher, ListenersAddedDuringDispatchHearItWithoutInvalidatingTheWalk) {
    GameMessageDispatcher dispatcher;
    std::vector<std::string> journal;
    Listener first("first", journal);
    std::vector<std::unique_ptr<Listener>> added;
    dispatcher.subscribe(&first);
    // Enough new listeners to make the array grow several times mid-walk.
    first.action = [&](GameMessage&) {
        // The guard keeps the 40 additions to the first delivery only.
        if (added.empty()) {
            for (int i = 0; i < 40; ++i) {
                added.push_back(std::make_unique<Listener>("n" + std::to_string(i), journal));
                dispatcher.subscribe(added.back().get());
            }
        }
    };
    GameMessage m = message(M3::ShuffleRequested);
    dispatcher.dispatch(m);
    // 41 entries: first plus the 40 listeners added while it ran, each hearing the same
    // ShuffleRequested (14), the last one added hearing it last.
    ASSERT_EQ(journal.size(), 41u);
    EXPECT_EQ(journal.front(), "first:14");
    EXPECT_EQ(journal.back(), "n39:14");
}

TEST(GameMessage, ParametersCarryPointers) {
    // Checked at compile time: the two parameters and the object slot are each pointer-sized, so
    // an address round-trips through fromPointer and toPointer.
    static_assert(sizeof(GameMessage::mParam0) == sizeof(void*));
    static_assert(sizeof(GameMessage::mParam1) == sizeof(void*));
    static_assert(sizeof(GameMessage::mObject) == sizeof(void*));
    int value = 0;
    GameMessage m;
    m.mParam0 = GameMessage::fromPointer(&value);
    m.mObject = GameMessage::fromPointer(&m);
    EXPECT_EQ(GameMessage::toPointer<int>(m.mParam0), &value);
    EXPECT_EQ(GameMessage::toPointer<GameMessage>(m.mObject), &m);
}

} // namespace
