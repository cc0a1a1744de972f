// Per-frame update of a settled scene tree: the animation step and the
// transform pass over nodes whose values did not move.
#include "scene/scene_node.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// A root with `fanout` children, each with `fanout` children: fanout^2 + fanout + 1 nodes.
std::unique_ptr<AE::ISceneNode> buildTree(int fanout) {
    std::unique_ptr<AE::ISceneNode> root(new AE::ISceneNode());
    for (int i = 0; i < fanout; ++i) {
        AE::ISceneNode* child = new AE::ISceneNode();
        child->mPosX = float(i);
        root->addChild(child, true);
        for (int j = 0; j < fanout; ++j) {
            AE::ISceneNode* leaf = new AE::ISceneNode();
            leaf->mPosY = float(j);
            child->addChild(leaf, true);
        }
    }
    root->update(0.0f);
    return root;
}

void BM_CleanTreeUpdate(benchmark::State& state) {
    std::unique_ptr<AE::ISceneNode> root = buildTree(int(state.range(0)));
    for (auto _ : state) {
        root->update(1.0f / 60.0f);
    }
    state.counters["nodes"] = double(state.range(0) * state.range(0) + state.range(0) + 1);
}
BENCHMARK(BM_CleanTreeUpdate)->Arg(10)->Arg(31);

void BM_MovedRootUpdate(benchmark::State& state) {
    std::unique_ptr<AE::ISceneNode> root = buildTree(int(state.range(0)));
    float x = 0.0f;
    for (auto _ : state) {
        x += 1.0f;
        root->mPosX = x;
        root->update(1.0f / 60.0f);
    }
    state.counters["nodes"] = double(state.range(0) * state.range(0) + state.range(0) + 1);
}
BENCHMARK(BM_MovedRootUpdate)->Arg(10)->Arg(31);

void BM_KeyedNodeAnimation(benchmark::State& state) {
    std::unique_ptr<AE::ISceneNode> node(new AE::ISceneNode());
    for (int f = 0; f <= 48; f += 12) {
        node->mPosX = float(f);
        node->storeKey(f);
    }
    node->mLooped = true;
    node->play(false);
    for (auto _ : state) {
        node->update(1.0f / 60.0f);
    }
}
BENCHMARK(BM_KeyedNodeAnimation);

} // namespace

BENCHMARK_MAIN();
