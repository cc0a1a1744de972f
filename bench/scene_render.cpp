// Drawing a scene: collecting the tree, sorting it by depth and walking it
// back to front. The drawing list is reused, so a frame allocates nothing.
#include "scene/scene_node.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

// Counts every heap allocation of the program, so that a frame can show it
// makes none once the drawing list has grown.
std::atomic<long> gAllocations{0};

void* operator new(size_t size) {
    ++gAllocations;
    void* p = std::malloc(size ? size : 1);
    if (!p) {
        throw std::bad_alloc();
    }
    return p;
}
// The compiler cannot see that these pair with the malloc above.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

void BM_RenderSceneSort(benchmark::State& state) {
    std::unique_ptr<AE::ISceneNode> root(new AE::ISceneNode());
    int count = int(state.range(0));
    for (int i = 0; i < count; ++i) {
        AE::ISceneNode* n = new AE::ISceneNode();
        n->mPosZ = float((i * 7919) % 97);
        root->addChild(n, true);
    }
    AE::renderScene(root.get()); // grows the drawing list once
    long before = gAllocations.load();
    for (auto _ : state) {
        AE::renderScene(root.get());
    }
    state.counters["nodes"] = double(count + 1);
    state.counters["allocs/frame"] = double(gAllocations.load() - before) / double(state.iterations());
}
BENCHMARK(BM_RenderSceneSort)->Arg(31)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
