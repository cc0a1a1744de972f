// One allocation and its release through the engine's buddy allocator, lock
// included, with a few other runs taken so the scan does real work.
#include "buddy_allocator.h"

#include <benchmark/benchmark.h>

namespace {

void BM_BuddyAllocFree(benchmark::State& state) {
    KX::BuddyAllocator buddy;
    void* held[3] = {buddy.alloc(1), buddy.alloc(20000), buddy.alloc(70000)};
    const unsigned size = unsigned(state.range(0));
    for (auto _ : state) {
        void* p = buddy.alloc(size);
        benchmark::DoNotOptimize(p);
        buddy.dealloc(p, size);
    }
    buddy.dealloc(held[0], 1);
    buddy.dealloc(held[1], 20000);
    buddy.dealloc(held[2], 70000);
}
BENCHMARK(BM_BuddyAllocFree)->Arg(1)->Arg(16384)->Arg(100000)->Arg(0x100000);

} // namespace

BENCHMARK_MAIN();
