// Drawing a scene: collecting the tree, sorting it by depth and walking it
// back to front. The drawing list is reused, so a frame allocates nothing.
#include "scene/scene_node.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

void BM_RenderSceneSort(benchmark::State& state) {
    std::unique_ptr<AE::ISceneNode> root(new AE::ISceneNode());
    int count = int(state.range(0));
    for (int i = 0; i < count; ++i) {
        AE::ISceneNode* n = new AE::ISceneNode();
        n->mPosZ = float((i * 7919) % 97);
        root->addChild(n, true);
    }
    for (auto _ : state) {
        AE::renderScene(root.get());
    }
    state.counters["nodes"] = double(count + 1);
}
BENCHMARK(BM_RenderSceneSort)->Arg(31)->Arg(1000);

} // namespace

BENCHMARK_MAIN();
