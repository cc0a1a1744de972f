// One game message dispatched to 16 listeners whose handlers only count.
#include "game/shell/game_message.h"
#include "game/shell/game_message_dispatcher.h"
#include "game/shell/game_message_listener.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Each handler call adds the message's mType to mCount, so listener work is a single addition and
// the measured time is mostly the dispatch.
class CountingListener : public M3::IGameMessageListener {
public:
    void onGameMessage(M3::GameMessage& message) override { mCount += message.mType; }
    long mCount = 0;
};

void BM_DispatchToSixteenListeners(benchmark::State& state) {
    M3::GameMessageDispatcher dispatcher;
    // All sixteen listeners are created before subscribing; growing the vector afterwards could
    // move them and leave the dispatcher holding stale pointers.
    std::vector<CountingListener> listeners(16);
    for (CountingListener& listener : listeners) {
        dispatcher.subscribe(&listener);
    }
    M3::GameMessage message;
    message.mType = M3::MatchOfThree;
    for (auto _ : state) {
        dispatcher.dispatch(message);
        // ClobberMemory stops the compiler from merging or dropping the counter updates across
        // iterations.
        benchmark::ClobberMemory();
    }
    // Reading one counter after the loop keeps the handler's stores observable.
    benchmark::DoNotOptimize(listeners.front().mCount);
}
BENCHMARK(BM_DispatchToSixteenListeners);

} // namespace

BENCHMARK_MAIN();
