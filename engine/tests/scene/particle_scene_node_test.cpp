// Particle scene nodes: their own update of their effect, time jumps, the
// play switch, placement by position only, keys and drawing with alpha.
#include "animationeditor/scene_node_animation.h"
#include "../particles/effect_files.h"
#include "binary_stream.h"
#include "engine_fixture.h"
#include "particles/particle_emitter.h"
#include "particles/particle_fx.h"
#include "particles/particle_system.h"
#include "scene/particle_scene_node.h"
#include "scene/scene_node.h"
#include "test_support.h"
#include "timer_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using AE::ParticleSceneNode;
using KXTest::flatColour;
using KXTest::flatCurve;

// Starts a 200 by 150 engine for each test. It registers a white image, a sprite table and dot_fx,
// an effect with one looped point emitter holding at most one red particle, and makes a fresh
// root. Tests add particle nodes under the root through node().
class ParticleNodeTest : public KXTest::EngineFixture {
protected:
    void SetUp() override {
        startEngine(200, 150);
        // Returns before touching content or the particle system when the engine did not start.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        addSolidPng("white_png", 4, 4, 0xFFFFFFFF);
        addFile("particles_lua", "Dot = { Image0 = \"white_png\", Size = { 8, 8 } }\n");
        addFile("dot_fx", "<root><ParticleFX><mParticleEmitters sz='1'><e0 class_name='ParticlePointEmitter'>"
                          "<mMaxParticlesCount v='1'/>" +
                              flatCurve("mEmitRate", 1000) + flatCurve("mInitialLifeTime", 100) +
                              flatColour("mParticleColor", 255, 0, 0, 255) + flatCurve("mInitialScaleX", 1) +
                              flatCurve("mInitialScaleY", 1) +
                              "<mEmitterLifeTime v='-1'/><mLooped v='1'/>"
                              "<mSpriteFileName v='particles_lua'/><mSpriteTableName v='Dot'/>"
                              "</e0></mParticleEmitters></ParticleFX></root>");
        system = KX::ParticleSystem::checkInstance();
        root.reset(new AE::ISceneNode());
    }

    void TearDown() override {
        // The root goes before the engine shuts down, and gRunMode goes back to 0 because the
        // drawing test sets it to 2.
        root.reset();
        KX::gRunMode = 0;
        KXTest::EngineFixture::TearDown();
    }

    // A failed load is reported through EXPECT, yet the node is still placed, attached and
    // started, so the caller always gets a node.
    ParticleSceneNode* node(float x, float y) {
        ParticleSceneNode* n = new ParticleSceneNode();
        EXPECT_TRUE(n->loadEffect("dot_fx"));
        n->mPosX = x;
        n->mPosY = y;
        root->addChild(n, true);
        n->play(false);
        return n;
    }

    // The first emitter's clock, read as the effect's time.
    float emitterTime(ParticleSceneNode* n) { return n->getEffect()->mParticleEmitters[0]->mEmitterTime; }

    KX::ParticleSystem* system = nullptr;
    std::unique_ptr<AE::ISceneNode> root;
};

TEST_F(ParticleNodeTest, TheNodeAdvancesItsEffectAndTheAutomaticUpdateStops) {
    KX::ParticleFX* loose = system->getParticleFX("dot_fx");
    KXTest::TestClockScope clock;
    KX::TimerManager::checkInstance()->update();
    // The test clock moves 0.05 s between the two timer updates, and the system update is expected
    // to advance the loose effect from that.
    clock.advance(0.05);
    KX::TimerManager::checkInstance()->update();
    system->update();
    float before = loose->mParticleEmitters[0]->mEmitterTime;
    EXPECT_GT(before, 0.0f) << "without particle nodes the system advances its live effects";
    ParticleSceneNode* n = node(50, 40);
    const auto& active = system->activeEffects();
    // A node's effect is absent from the system's active list; the node advances it instead.
    EXPECT_EQ(std::count(active.begin(), active.end(), n->getEffect()), 0);
    system->update();
    EXPECT_FLOAT_EQ(loose->mParticleEmitters[0]->mEmitterTime, before) << "from the first node on, owners advance";
    EXPECT_FLOAT_EQ(emitterTime(n), 0.0f) << "the node's effect waits for the node";
    root->update(0.25f);
    EXPECT_FLOAT_EQ(emitterTime(n), 0.25f);
    // The loose effect came from getParticleFX, so it is handed back here.
    system->releaseParticleFX(loose);
}

TEST_F(ParticleNodeTest, SetTimeRestartsTheEffectThatFarIn) {
    ParticleSceneNode* n = node(50, 40);
    root->update(0.7f);
    // Jumping to 1.5 s puts the effect's clock there, although the node had run only 0.7 s.
    n->setTime(1.5f, false);
    EXPECT_FLOAT_EQ(emitterTime(n), 1.5f);
    n->setTime(0.25f, false);
    EXPECT_FLOAT_EQ(emitterTime(n), 0.25f) << "whatever it showed before";
}

TEST_F(ParticleNodeTest, PlayKeysFreezeTheEffectInPlace) {
    ParticleSceneNode* n = node(50, 40);
    n->setFrameKey(50, 40, 0, 1, 0, 0, 1, 0);
    n->setFrameKey(50, 40, 0, 1, 0, 0, 0, 12);
    n->mAnimation->getColorKey("color", 0) = KX::Color(0xFFFFFFFFu);
    n->mAnimation->getColorKey("color", 1) = KX::Color(0xFFFFFFFFu);
    // Twenty steps of 0.05 s run the node for 1.0 s. The effect is expected inactive with its
    // clock near 0.5, and the tolerance of 0.051 allows one step past that.
    for (int i = 0; i < 20; ++i) {
        root->update(0.05f);
    }
    EXPECT_FALSE(n->getEffect()->mActive);
    EXPECT_NEAR(emitterTime(n), 0.5f, 0.051f) << "half a second of node time, then frozen";
    EXPECT_FLOAT_EQ(n->mAnimation->getFloatKey("scaleX", 1), 1.0f) << "its keys record scale 1";
}

TEST_F(ParticleNodeTest, OnlyThePositionReachesTheEffect) {
    AE::ISceneNode* parent = new AE::ISceneNode();
    root->addChild(parent, true);
    parent->mPosX = 10.0f;
    ParticleSceneNode* n = new ParticleSceneNode();
    ASSERT_TRUE(n->loadEffect("dot_fx"));
    parent->addChild(n, true);
    n->mPosX = 40.0f;
    n->mPosY = 40.0f;
    n->play(false);
    // Rotation and scale are kept on the node but are not expected to move the effect.
    n->setRotation(90.0f);
    n->setScaleX(3.0f);
    EXPECT_FLOAT_EQ(n->mRotation, 90.0f);
    root->update(0.01f);
    // Parent x of 10 plus the node's 40 gives 50; y stays 40.
    EXPECT_EQ(n->getEffect()->mPosition, KX::Vector2<float>(50.0f, 40.0f));
    EXPECT_EQ(n->getSize(), KX::Vector2<float>(64.0f, 64.0f));
}

TEST_F(ParticleNodeTest, DrawsWithTheWorldAlphaAndNotWithoutAnEffect) {
    KX::gRunMode = 2;
    ParticleSceneNode* n = node(100, 75);
    // An alpha of 128 should leave the red dot at about half strength in the pixel at the node's
    // place.
    n->mColor = KX::Color::fromBytes(255, 255, 255, 128);
    root->update(0.01f);
    frame(); // the sprite's texture reaches the device
    frame([&] { AE::renderScene(root.get()); });
    EXPECT_TRUE(KXTest::nearColor(pixel(100, 75), 0x800000, 4)) << std::hex << pixel(100, 75);

    // A node that never loaded an effect is updated and drawn with the rest, and the frame must
    // still complete.
    ParticleSceneNode* missing = new ParticleSceneNode();
    root->addChild(missing, true);
    missing->setTime(1.0f, false);
    root->update(0.1f);
    frame([&] { AE::renderScene(root.get()); });
    std::unique_ptr<AE::ISceneNode> copy(n->clone(nullptr));
    ASSERT_EQ(copy->getType(), 2);
    EXPECT_NE(static_cast<ParticleSceneNode*>(copy.get())->getEffect(), nullptr);
    // The clone is a particle node of type 2 with an effect of its own and not the original's.
    EXPECT_NE(static_cast<ParticleSceneNode*>(copy.get())->getEffect(), n->getEffect());
}
// An effect file the content lacks stops the program naming the file, when
// a node loads it and when a node's state names it.
TEST_F(ParticleNodeTest, AMissingEffectFileIsFatal) {
    // Threadsafe death tests run the fatal statement in a freshly started child process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ParticleSceneNode lost;
    lost.mFileName = "no_such_fx";
    KX::MemoryBinaryStream stream;
    // The written state names the missing file, so reading it back tries to load that file.
    lost.writeState(stream, false);
    const char* const message = "Failed to open file to load xml_iarchive: no_such_fx";
    KXTEST_EXPECT_FATAL(ParticleSceneNode().loadEffect("no_such_fx"), message);
    KXTEST_EXPECT_FATAL(ParticleSceneNode().readState(stream), message);
}

// Inserting the current key into a track without keys keys what the node
// holds now.
TEST_F(ParticleNodeTest, TheFirstInsertedKeyTakesTheNodesValues) {
    ParticleSceneNode* n = node(30, 20);
    n->mEmitCoef = 0.25f;
    n->mPlay = 0;
    // Frame 6 becomes the track's only key, and posX, emitCoef and play are taken from the node's
    // current values.
    n->insertCurrentKey(6);
    AE::SceneNodeAnimation& track = *n->mAnimation;
    ASSERT_EQ(track.mKeyFrames, (std::vector<int32_t>{6}));
    EXPECT_FLOAT_EQ(track.getFloatKey("posX", 0), 30.0f);
    EXPECT_FLOAT_EQ(track.getFloatKey("emitCoef", 0), 0.25f);
    EXPECT_EQ(track.getIntKey("play", 0), 0);
}

} // namespace
