// Per-frame update of scene trees: settled ones (the animation step and the
// transform pass over nodes whose values did not move) and animated ones.
#include "animationeditor/scene_node_animation.h"
#include "scene/scene_node.h"
#include "scene/sprite_scene_node.h"
#include "sprite.h"
#include "sprite_manager.h"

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
// Fanout 70 is 4,971 nodes: a full screen of settled nodes.
BENCHMARK(BM_CleanTreeUpdate)->Arg(10)->Arg(31)->Arg(70)->Unit(benchmark::kMicrosecond);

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
BENCHMARK(BM_MovedRootUpdate)->Arg(10)->Arg(31)->Arg(70)->Unit(benchmark::kMicrosecond);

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

// 5,000 animated sprite nodes under one root, each looping its own keys
// (position, rotation, scale), at staggered times: the animation step, the
// transform pass and the derived update (world colour, source rectangle,
// blend mode) of every node, every frame. The plain-node variant shows what
// the sprite node's own parameters add.
template <class Node>
void animatedNodesUpdate(benchmark::State& state) {
    KX::SpriteManager<KX::Sprite> sprites;
    std::unique_ptr<AE::ISceneNode> root(new AE::ISceneNode());
    const int count = int(state.range(0));
    for (int i = 0; i < count; ++i) {
        AE::ISceneNode* node = new Node();
        for (int f = 0; f <= 48; f += 12) {
            node->mPosX = float(f + i % 100);
            node->mPosY = float(f * 2);
            node->mRotation = float(f);
            node->mScaleX = 1.0f + float(f) / 48.0f;
            node->storeKey(f);
        }
        node->mLooped = true;
        root->addChild(node, true);
        node->play(false);
        node->setTime(float(i % 48) / 24.0f, false);
    }
    root->update(0.0f);
    for (auto _ : state) {
        root->update(1.0f / 60.0f);
    }
    state.counters["nodes"] = double(count);
    root.reset(); // the nodes hand their sprites back while the manager lives
}

void BM_AnimatedNodesUpdate(benchmark::State& state) { animatedNodesUpdate<AE::SpriteSceneNode>(state); }
BENCHMARK(BM_AnimatedNodesUpdate)->Arg(500)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_AnimatedPlainNodesUpdate(benchmark::State& state) { animatedNodesUpdate<AE::ISceneNode>(state); }
BENCHMARK(BM_AnimatedPlainNodesUpdate)->Arg(500)->Arg(5000)->Unit(benchmark::kMicrosecond);

// One linear segment of a float parameter evaluated between two keys.
void BM_LinearFloatKey(benchmark::State& state) {
    AE::SceneNodeAnimation::Container<float> keys("posX");
    keys.addKey(0, false);
    keys.addKey(24, false);
    keys.key(0).mValue = 3.0f;
    keys.key(1).mValue = 11.0f;
    float t = 0.0f;
    for (auto _ : state) {
        t += 0.001f;
        if (t > 1.0f) {
            t = 0.0f;
        }
        float v = keys.valueAt(0, 1, t);
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_LinearFloatKey);

} // namespace

BENCHMARK_MAIN();
