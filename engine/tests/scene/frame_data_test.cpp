/*
 * Tests that a frame data record taken from a scene node at a keyed frame holds that frame's key
 * values, not the node's current-time values, and can be written back into the keys. It also
 * checks the world form against the parent's key at the same frame, the sound record reading its
 * own bound parameters, and that asking for an unkeyed frame ends the process.
 */
#include "scene/frame_data.h"

#include "animationeditor/scene_node_animation.h"
#include "scene/scene_node.h"
#include "transform_2d.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using AE::ISceneNode;

// A node carrying the sound node's two parameters, as a sound node binds them.
class SoundLikeNode : public ISceneNode {
public:
    // Binds both parameters so that the sound record can read their keys.
    SoundLikeNode() {
        mAnimation->bindParameter("play", &mPlay, false);
        mAnimation->bindParameter("volume", &mVolume);
    }
    int mPlay = 0;
    float mVolume = 1.0f;
};

TEST(FrameData, RecordHoldsTheKeyOfItsFrameWhateverTheTime) {
    std::unique_ptr<ISceneNode> n(new ISceneNode());
    n->mPosX = 1.0f;
    n->storeKey(0);
    n->mPosX = 7.0f;
    n->mRotation = 30.0f;
    n->storeKey(12);
    // Key index 1 is the second stored key, the one at frame 12; only posX's flag is set here, and
    // posY's stays false.
    n->mAnimation->getFloatKeyBezierEnabled("posX", 1) = true;
    // Moving the time to 0.1 shows that the record still reads frame 12's key.
    n->setTime(0.1f, false);
    std::unique_ptr<AE::IFrameData> data(n->createFrameData(12, false));
    EXPECT_EQ(data->getTypeId(), 124);
    EXPECT_EQ(data->mPosX, 7.0f);
    EXPECT_EQ(data->mRotation, 30.0f);
    EXPECT_TRUE(data->mPositionBezierEnabled) << "taken from the posX key alone";
    EXPECT_FALSE(n->mAnimation->getFloatKeyBezierEnabled("posY", 1));

    // Writing the record back stores its single position flag into both the posX and posY keys.
    n->setKey(12, *data);
    EXPECT_TRUE(n->mAnimation->getFloatKeyBezierEnabled("posY", 1)) << "stored back into both keys";
}

TEST(FrameData, WorldFormComposesWithTheParentAtThatFrame) {
    std::unique_ptr<ISceneNode> root(new ISceneNode());
    ISceneNode* n = new ISceneNode();
    root->addChild(n, true);
    n->mPosX = 5.0f;
    n->mRotation = 45.0f;
    n->mScaleX = 2.0f;
    n->storeKey(0);

    root->storeKey(0);
    std::unique_ptr<AE::IFrameData> rootWorld(root->createFrameData(0, true));
    EXPECT_NEAR(rootWorld->mPosX, 0.0f, 1e-5f) << "without parent the world form equals the local one";
    EXPECT_NEAR(rootWorld->mScaleX, 1.0f, 1e-5f);

    // The root's 90 degree turn carries the child's (5, 0) to (0, 5), then its move adds 100 on x,
    // giving (100, 5).
    root->mPosX = 100.0f;
    root->mRotation = 90.0f;
    root->storeKey(0);
    std::unique_ptr<AE::IFrameData> world(n->createFrameData(0, true));
    EXPECT_NEAR(world->mPosX, 100.0f, 1e-3f);
    EXPECT_NEAR(world->mPosY, 5.0f, 1e-3f);
    // The angle stays near the key's own 45 degrees, so 135 comes out as 315
    // with both scales negated: the same placement.
    KX::Matrix3 placed = KX::composeTransform(world->mShear, KX::Vector2<float>(world->mScaleX, world->mScaleY),
                                              world->mPivotPoint, KX::Vector2<float>(world->mPosX, world->mPosY),
                                              world->mRotation);
    // Matrices are compared because the angle and scales may come out in a different but equal
    // form.
    KX::Matrix3 expected = n->getWorldMatrixAtFrame(0);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            EXPECT_NEAR(placed.m[i][j], expected.m[i][j], 1e-3f);
        }
    }
}

TEST(FrameData, DerivedRecordReadsItsOwnParameters) {
    std::unique_ptr<SoundLikeNode> n(new SoundLikeNode());
    n->mPosX = 3.0f;
    n->storeKey(6);
    // Key index 0 is the node's only key, the one at frame 6.
    n->mAnimation->getIntKey("play", 0) = 1;
    n->mAnimation->getFloatKey("volume", 0) = 0.5f;
    AE::SoundFrameData data(n.get(), 6, false);
    EXPECT_EQ(data.getTypeId(), 132);
    EXPECT_EQ(data.mPlay, 1);
    EXPECT_EQ(data.mVolume, 0.5f);
    EXPECT_EQ(data.mPosX, 3.0f);
}

using FrameDataDeathTest = ::testing::Test;

TEST_F(FrameDataDeathTest, FrameWithoutKeyIsRefused) {
    std::unique_ptr<ISceneNode> n(new ISceneNode());
    n->storeKey(0);
    // The variable is set inside the block, so only the child process that EXPECT_EXIT runs sees
    // it.
    EXPECT_EXIT(
        {
            setenv("GLINTMOOR_FATAL", "cancel", 1);
            delete n->createFrameData(5, false);
        },
        ::testing::ExitedWithCode(255), "Bad frameIndex specified");
}

} // namespace
