/*
 * Tests two scene helpers. One is getNodeBoundsSize, which scales a node's size and widens it to
 * cover children turned by rotation. The other is TimedNodePool, which keeps template entries by
 * name and starts copies of them at a position. update() moves and draws those copies, then
 * retires each into a cache once its elapsed time passes its duration. start() takes retired
 * entries from the cache again. SizedNode is a node with a fixed size that counts its render
 * calls, so the tests can check both bounds and drawing.
 */
#include "timed_node_pool.h"

#include "scene/scene_node.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using AE::ISceneNode;

// A test node with a given size. clone copies the whole object, draw count included, and hands the
// children to cloneSubtree.
class SizedNode : public ISceneNode {
public:
    SizedNode(float w, float h) : mSizeW(w), mSizeH(h) {}
    KX::Vector2<float> getSize() const override { return KX::Vector2<float>(mSizeW, mSizeH); }
    ISceneNode* clone(ISceneNode* newParent) const override {
        SizedNode* copy = new SizedNode(*this);
        cloneSubtree(copy, newParent);
        return copy;
    }
    void render() override { ++mDraws; }
    float mSizeW;
    float mSizeH;
    int mDraws = 0;
};

TEST(NodeBounds, ScaledSizeAndRotatedChildren) {
    // Null gives a zero size. For a real node the size is multiplied by its scale, 10 x 2 = 20 and
    // 20 x 3 = 60, and the position of 7 is ignored.
    EXPECT_EQ(AE::getNodeBoundsSize(nullptr), KX::Vector2<float>(0.0f, 0.0f));
    std::unique_ptr<SizedNode> n(new SizedNode(10.0f, 20.0f));
    n->mScaleX = 2.0f;
    n->mScaleY = 3.0f;
    n->mPosX = 7.0f;
    EXPECT_EQ(AE::getNodeBoundsSize(n.get()), KX::Vector2<float>(20.0f, 60.0f));

    std::unique_ptr<SizedNode> root(new SizedNode(10.0f, 10.0f));
    SizedNode* child = new SizedNode(10.0f, 10.0f);
    root->addChild(child, true);
    // The child is turned a quarter circle, so its 10 x 10 box lies from -10 to 0 on x. Together
    // with the root's 0 to 10 that is 20 wide, and the height stays 10.
    child->mRotation = 90.0f;
    root->update(0.0f);
    KX::Vector2<float> size = AE::getNodeBoundsSize(root.get());
    EXPECT_NEAR(size.x, 20.0f, 1e-4f) << "the turned child reaches 10 to the left";
    EXPECT_NEAR(size.y, 10.0f, 1e-4f);
}

TEST(TimedNodePool, EntriesPlayAtTheirPositionAndRetireAfterTheirDuration) {
    std::unique_ptr<ISceneNode> owner(new ISceneNode());
    owner->mPosX = 100.0f;
    owner->update(0.0f);
    KX::TimedNodePool pool(owner.get());
    // The template holds a node with one child at x offset 2. Each start must copy this tree
    // rather than hand out the template's own node.
    KX::TimedNodePool::Entry* templ = new KX::TimedNodePool::Entry();
    templ->mName = "spark";
    templ->mDuration = 0.5f;
    templ->mUseOwnerTransform = true;
    SizedNode* templNode = new SizedNode(1.0f, 1.0f);
    templ->mNode = templNode;
    ISceneNode* templChild = new ISceneNode();
    templNode->addChild(templChild, true);
    templChild->mPosX = 2.0f;
    pool.addTemplate(templ);

    // An unknown name starts nothing.
    EXPECT_EQ(pool.start("none", 0, 0), nullptr);
    KX::TimedNodePool::Entry* e = pool.start("spark", 10.0f, 20.0f);
    ASSERT_NE(e, nullptr);
    EXPECT_NE(e->mNode, templNode);
    EXPECT_EQ(pool.mActiveCount, 1);

    // The child's world x is the owner's 100, plus the start x of 10, plus its own 2, giving 112.
    // Its y is the start y of 20. One update draws the entry once.
    pool.update(0.25f);
    ASSERT_EQ(e->mNode->mChildren.size(), 1u);
    EXPECT_FLOAT_EQ(e->mNode->mChildren[0]->mWorldMatrix.m[2][0], 112.0f);
    EXPECT_FLOAT_EQ(e->mNode->mChildren[0]->mWorldMatrix.m[2][1], 20.0f);
    EXPECT_EQ(static_cast<SizedNode*>(e->mNode)->mDraws, 1);

    // After 0.5 s the elapsed time equals the duration and the entry stays. The extra 0.01 s
    // retires it into the cache.
    pool.update(0.25f);
    EXPECT_EQ(pool.mActiveCount, 1) << "elapsed equal to the duration is still active";
    pool.update(0.01f);
    EXPECT_EQ(pool.mActiveCount, 0);
    EXPECT_TRUE(pool.mActive.empty());
    ASSERT_EQ(pool.mCache.size(), 1u);

    // The cached entry comes back with its time reset. The next start finds the cache empty and
    // makes a new entry, which the destructor frees.
    KX::TimedNodePool::Entry* again = pool.start("spark", 0.0f, 0.0f);
    EXPECT_EQ(again, e) << "a retired entry is reused";
    EXPECT_EQ(again->mElapsed, 0.0f);
    pool.start("spark", 1.0f, 1.0f);
    // The destructor frees active, cached and template entries with their nodes.
}

} // namespace
