/*
 * Checks how a scene node's animation clock drives its keyed properties: setting time or frame,
 * playing forwards and backwards inside a frame range, looping, and pausing or stopping down the
 * tree. It also covers storing, moving, copying, inserting and removing keys. Nodes come from
 * keyedNode, which makes posX equal the frame number at each key, so an interpolated posX reads
 * directly as a frame position. The run mode is a global, so RunModeScope puts it back when a test
 * ends.
 */
#include "scene/scene_node.h"

#include "animationeditor/scene_node_animation.h"
#include "scene/frame_data.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using AE::ISceneNode;

// One frame at 24 frames per second, so frame n starts at n * kFrame; frame 10 is 10/24 seconds.
const float kFrame = 1.0f / 24.0f;

// A node whose posX equals its frame number at every key frame given.
ISceneNode* keyedNode(std::initializer_list<int> frames, ISceneNode* parent = nullptr) {
    // Keys are stored in the order given, and each storeKey captures the posX set just before it.
    // Only roots are held in unique_ptr here, and children are never deleted directly.
    ISceneNode* n = new ISceneNode();
    for (int f : frames) {
        n->mPosX = float(f);
        n->storeKey(f);
    }
    if (parent != nullptr) {
        parent->addChild(n, true);
    }
    return n;
}

// Saves KX::gRunMode on construction and restores it on destruction, so a mode set in one test
// cannot reach the next.
struct RunModeScope {
    explicit RunModeScope(int mode) : saved(KX::gRunMode) { KX::gRunMode = mode; }
    ~RunModeScope() { KX::gRunMode = saved; }
    int saved;
};

// Expected results: a negative time clamps to 0, and setTime with true carries the time to the
// child. At 0.5 s, frame 12 lies between the child's keys 0 and 48, so its posX becomes 12.
TEST(NodePlayback, SetTimeClampsAndReachesDescendants) {
    std::unique_ptr<ISceneNode> root(keyedNode({0, 24}));
    ISceneNode* child = keyedNode({0, 48}, root.get());
    root->setTime(-1.0f, false);
    EXPECT_EQ(root->mAnimation->mTime, 0.0f);
    root->setTime(0.5f, true);
    EXPECT_EQ(child->mAnimation->mTime, 0.5f);
    EXPECT_FLOAT_EQ(child->mPosX, 12.0f) << "keys are applied at once";
    root->setFrame(6);
    EXPECT_FLOAT_EQ(root->mPosX, 6.0f);
}

// Under run mode 2, twenty frames from frame 10 overshoot the range end at 20 by ten frames. The
// clock is expected to stop exactly at 20/24 and to clear playing on both the node and its
// animation.
TEST(NodePlayback, ForwardRangeStopsOnItsEndOrLoops) {
    RunModeScope mode(2);
    std::unique_ptr<ISceneNode> n(keyedNode({0, 30}));
    n->play(false);
    n->mRangeFirst = 10;
    n->mRangeLast = 20;
    n->setTime(10 * kFrame, false);
    for (int i = 0; i < 20; ++i) {
        n->update(kFrame);
    }
    EXPECT_FALSE(n->mPlaying);
    EXPECT_FALSE(n->mAnimation->mPlaying);
    EXPECT_FLOAT_EQ(n->mAnimation->mTime, 20.0f / 24.0f);
    EXPECT_FLOAT_EQ(n->mPosX, 20.0f);

    std::unique_ptr<ISceneNode> looped(keyedNode({0, 30}));
    looped->play(false);
    looped->mLooped = true;
    looped->mRangeFirst = 10;
    looped->mRangeLast = 20;
    // 19.5 frames plus one frame crosses frame 20, and looping is expected to land on the range
    // start rather than carry the overshoot.
    looped->setTime(19.5f * kFrame, false);
    looped->update(kFrame);
    EXPECT_TRUE(looped->mPlaying);
    EXPECT_FLOAT_EQ(looped->mAnimation->mTime, 10.0f / 24.0f) << "jumps back to the range start";

    // Nested scopes unwind in reverse order: editor restores mode 2, then mode restores the value
    // the test started with.
    RunModeScope editor(0);
    looped->setTime(19.5f * kFrame, false);
    looped->update(kFrame);
    EXPECT_FALSE(looped->mPlaying) << "range looping needs a run mode above 0";
}

// playDirected(true, ...) runs backwards, and no run mode is set here. From frame 12, three frames
// back would reach 9, but the expectation clamps at range start 10 and stops. With no range, the
// second node simply counts down from 1.0 by 0.25 per update.
TEST(NodePlayback, BackwardsRangeAndFreeRunning) {
    std::unique_ptr<ISceneNode> n(keyedNode({0, 30}));
    n->playDirected(true, false);
    n->mRangeFirst = 10;
    n->mRangeLast = 20;
    n->setTime(12 * kFrame, false);
    n->update(kFrame);
    n->update(kFrame);
    n->update(kFrame);
    EXPECT_FALSE(n->mPlaying);
    EXPECT_FLOAT_EQ(n->mAnimation->mTime, 10.0f / 24.0f);

    std::unique_ptr<ISceneNode> free(keyedNode({0, 30}));
    free->setTime(1.0f, false);
    free->playDirected(true, false);
    free->update(0.25f);
    EXPECT_FLOAT_EQ(free->mAnimation->mTime, 0.75f);
    free->update(0.25f);
    EXPECT_FLOAT_EQ(free->mAnimation->mTime, 0.5f);
}

// The hidden child's own clock stays at 0 while its visible grandchild still advances 0.5, so
// hiding a node does not freeze the nodes below it.
TEST(NodePlayback, InvisibleNodesDoNotAdvanceAndPauseRewindsDescendants) {
    std::unique_ptr<ISceneNode> root(new ISceneNode());
    ISceneNode* child = keyedNode({0, 24}, root.get());
    ISceneNode* grandChild = keyedNode({0, 24}, child);
    root->play(true);
    child->mVisible = false;
    root->update(0.5f);
    EXPECT_EQ(child->mAnimation->mTime, 0.0f);
    EXPECT_FLOAT_EQ(grandChild->mAnimation->mTime, 0.5f);

    child->mVisible = true;
    root->update(0.25f);
    float posBefore = grandChild->mPosX;
    child->pause(true);
    // The child was hidden during the first update, so only the second 0.25 counts.
    EXPECT_FLOAT_EQ(child->mAnimation->mTime, 0.25f);
    EXPECT_FALSE(child->mPlaying);
    EXPECT_EQ(grandChild->mAnimation->mTime, 0.0f);
    // pause(true) rewinds the grandchild's clock to 0, yet posX keeps the value it had at frame 6
    // (0.25 s).
    EXPECT_EQ(grandChild->mPosX, posBefore) << "rewinding does not re-apply keys";

    root->stop(true);
    EXPECT_EQ(child->mAnimation->mTime, 0.0f);
    EXPECT_FALSE(root->mAnimation->mPlaying);
}

// Keys sit at frames 5, 8 and 9 with equal posX. Moving 5 onto the occupied frame 8 is expected to
// give frames 8, 9, 10, with the old value 5 at index 2 (frame 10). A move fails when there is no
// key at the source (4) or when source and target frames are the same.
TEST(NodeKeys, StoreMoveCopyInsertRemove) {
    std::unique_ptr<ISceneNode> n(keyedNode({5, 8, 9}));
    EXPECT_TRUE(n->moveKey(5, 8));
    EXPECT_EQ(n->getKeyFrames(), (std::vector<int32_t>{8, 9, 10}));
    EXPECT_EQ(n->mAnimation->getFloatKey("posX", 2), 5.0f);
    EXPECT_FALSE(n->moveKey(4, 12));
    EXPECT_FALSE(n->moveKey(8, 8));

    // Copying onto frame 9, which already has a key, keeps its value 9. Copying onto the free
    // frame 20 adds value 5 at index 3.
    n->copyKey(10, 9);
    EXPECT_EQ(n->mAnimation->getFloatKey("posX", 1), 9.0f) << "copying onto a key frame changes nothing";
    n->copyKey(10, 20);
    EXPECT_EQ(n->mAnimation->getFloatKey("posX", 3), 5.0f);

    // 9.5 frames is halfway between the keys at 9 (value 9) and 10 (value 5). The blend would be
    // 7, but the key inserted at 15 takes 9. It is index 3 because the frames are now 8, 9, 10,
    // 15, 20.
    n->setTime(9.5f * kFrame, false);
    n->insertCurrentKey(15);
    EXPECT_EQ(n->mAnimation->getFloatKey("posX", 3), 9.0f) << "the key in effect, not the blend";

    // Frame 11 has no key, so only the removal of 8 changes the list.
    n->removeKey(8);
    n->removeKey(11);
    EXPECT_EQ(n->getKeyFrames(), (std::vector<int32_t>{9, 10, 15, 20}));
    EXPECT_TRUE(n->hasKey(15));

    // A node without keys accepts insertCurrentKey, and its current posY becomes key 0.
    std::unique_ptr<ISceneNode> empty(new ISceneNode());
    empty->mPosY = 3.0f;
    empty->insertCurrentKey(2);
    EXPECT_EQ(empty->mAnimation->getFloatKey("posY", 0), 3.0f);
}

// The new key goes to index 1 because it follows the key at frame 0. The single position bezier
// flag is expected on both posX and posY, the scale flag reaches scaleY, and shear entry [1][0] is
// stored under "shear10".
TEST(NodeKeys, SetKeyCopiesFrameDataIntoBothPositionKeys) {
    std::unique_ptr<ISceneNode> n(keyedNode({0}));
    AE::IFrameData data;
    data.mPosX = 4.0f;
    data.mPosY = 6.0f;
    data.mPositionBezierEnabled = true;
    data.mPosXBezier = 2.0f;
    data.mScaleX = 2.0f;
    data.mScaleY = 3.0f;
    data.mScaleBezierEnabled = true;
    data.mColor = KX::Color(0x11223344u);
    data.mShear.m[1][0] = 0.25f;
    n->setKey(12, data);
    AE::SceneNodeAnimation& t = *n->mAnimation;
    EXPECT_EQ(t.getFloatKey("posY", 1), 6.0f);
    EXPECT_TRUE(t.getFloatKeyBezierEnabled("posX", 1));
    EXPECT_TRUE(t.getFloatKeyBezierEnabled("posY", 1));
    EXPECT_TRUE(t.getFloatKeyBezierEnabled("scaleY", 1));
    EXPECT_EQ(t.getFloatKeyBezier("posX", 1), 2.0f);
    EXPECT_EQ(t.getColorKey("color", 1), KX::Color(0x11223344u));
    EXPECT_EQ(t.getFloatKey("shear10", 1), 0.25f);
}

} // namespace
