/*
 * Exercises transform math and drawing: composing and decomposing 2D matrices, skipping rebuilds
 * for tiny moves, world-placement setters, and draw order by depth. It also covers a scene drawn
 * inside another, camera choice and parallax, visibility and colour during update, and base sizes
 * and hit tests. RecordingNode logs each render into gDrawn and each timestep reaching
 * updateDerived. RecordingCameraTarget records every camera state set through the global camera
 * target, which CameraTargetScope installs and clears.
 */
#include "scene/scene_node.h"

#include "animationeditor/scene_node_animation.h"
#include "scene/movie_camera.h"
#include "scene/scene_camera.h"
#include "transform_2d.h"

#include <gtest/gtest.h>

#include <cmath>

#include <memory>

namespace {

using AE::ISceneNode;

// The shared log of drawn names, appended by RecordingNode::render; each drawing test clears it
// first.
std::vector<std::string> gDrawn;

// Records the order in which drawing reaches nodes.
class RecordingNode : public ISceneNode {
public:
    // posZ is the depth used for draw sorting.
    explicit RecordingNode(const std::string& name, float depth, ISceneNode* parent) {
        mName = name;
        mPosZ = depth;
        if (parent != nullptr) {
            parent->addChild(this, true);
        }
    }
    void render() override { gDrawn.push_back(mName); }
    // Calls the base first, so the normal derived update still runs and only the timestep is added
    // to the record.
    void updateDerived(float dt) override {
        ISceneNode::updateDerived(dt);
        derivedUpdates.push_back(dt);
    }
    std::vector<float> derivedUpdates;
};

class RecordingCameraTarget : public AE::ICameraTarget {
public:
    // Returns the last state set, so getCamera and setCamera round-trip.
    KX::CameraState getCamera() const override { return current; }
    void setCamera(const KX::CameraState& state) override {
        current = state;
        history.push_back(state);
    }
    KX::CameraState current;
    // One entry per setCamera call, so a test can count the calls.
    std::vector<KX::CameraState> history;
};

// Resets the global target to null on exit, so later code never writes into a destroyed local
// target.
struct CameraTargetScope {
    explicit CameraTargetScope(AE::ICameraTarget* t) { AE::setCameraTarget(t); }
    ~CameraTargetScope() { AE::setCameraTarget(nullptr); }
};

void expectTransformNear(const KX::Matrix3& a, const KX::Matrix3& b, float eps = 1e-4f) {
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            EXPECT_NEAR(a.m[i][j], b.m[i][j], eps) << "entry " << i << j;
        }
    }
}

// Arguments are shear, scale (2, 1), pivot (1, 0), position (10, 0) and rotation 90 degrees.
TEST(SceneTransforms, ComposeAppliesPivotScaleShearRotationThenPosition) {
    KX::Matrix3 m = KX::composeTransform(KX::Matrix3(), KX::Vector2<float>(2.0f, 1.0f), KX::Vector2<float>(1.0f, 0.0f),
                                         KX::Vector2<float>(10.0f, 0.0f), 90.0f);
    // The pivot stays put before the move: (1, 0) lands on pivot + position.
    KX::Vector2<float> p = m.transformPoint(KX::Vector2<float>(1.0f, 0.0f));
    EXPECT_NEAR(p.x, 11.0f, 1e-4f);
    EXPECT_NEAR(p.y, 0.0f, 1e-4f);
    // (2, 0) is 1 from the pivot, scaled to 2 and turned to +y.
    p = m.transformPoint(KX::Vector2<float>(2.0f, 0.0f));
    EXPECT_NEAR(p.x, 11.0f, 1e-4f);
    EXPECT_NEAR(p.y, 2.0f, 1e-4f);
}

// Each case composes, decomposes with a previous-rotation hint, recomposes and compares whole
// matrices. Negative scales and angles past 360 have several equivalent decompositions, so the
// parameters themselves are not compared. d.rotation is in radians, hence kRadiansToDegrees.
TEST(SceneTransforms, DecomposeRebuildsTheMatrix) {
    struct Case {
        float sx, sy, rotation, shear10;
        KX::Vector2<float> pivot;
        float previous;
    };
    const Case cases[] = {
        {-1.0f, 1.0f, 0.0f, 0.0f, {0, 0}, 0.0f},   {2.0f, 3.0f, 30.0f, 0.0f, {4, 5}, 30.0f},
        {1.0f, -2.0f, 200.0f, 0.0f, {0, 0}, 10.0f}, {1.5f, 0.5f, -60.0f, 0.3f, {2, -1}, -60.0f},
        {1.0f, 1.0f, 370.0f, 0.0f, {0, 0}, 370.0f},
    };
    for (const Case& c : cases) {
        KX::Matrix3 shear;
        shear.m[1][0] = c.shear10;
        KX::Matrix3 m = KX::composeTransform(shear, KX::Vector2<float>(c.sx, c.sy), c.pivot,
                                             KX::Vector2<float>(7.0f, -3.0f), c.rotation);
        KX::DecomposedTransform d = KX::decomposeTransform(m, c.pivot, c.previous);
        KX::Matrix3 again = KX::composeTransform(d.shear, d.scale, c.pivot, d.position, d.rotation * KX::kRadiansToDegrees);
        SCOPED_TRACE(c.rotation);
        expectTransformNear(again, m, 2e-4f);
    }
    // A node scaled to nothing (a popping-in animation's first key) still
    // decomposes into finite values.
    for (KX::Vector2<float> scale : {KX::Vector2<float>(0.0f, 0.0f), KX::Vector2<float>(0.0f, 2.0f)}) {
        KX::Matrix3 flat = KX::composeTransform(KX::Matrix3(), scale, KX::Vector2<float>(3.0f, 4.0f),
                                                KX::Vector2<float>(7.0f, -3.0f), 30.0f);
        KX::DecomposedTransform d = KX::decomposeTransform(flat, KX::Vector2<float>(3.0f, 4.0f), 30.0f);
        EXPECT_TRUE(std::isfinite(d.position.x) && std::isfinite(d.position.y) && std::isfinite(d.rotation));
        EXPECT_TRUE(std::isfinite(d.scale.x) && std::isfinite(d.scale.y));
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                EXPECT_TRUE(std::isfinite(d.shear.m[r][c]));
            }
        }
        // Even a zero x scale is expected to come back as 0.
        EXPECT_NEAR(d.scale.x, scale.x, 1e-4f);
    }
    // Per these expectations, wrapAngle(7, 0.5) gives 0.5 + 2π and wrapAngle(-1, 0.5) gives 0.5 -
    // 2π.
    EXPECT_NEAR(KX::wrapAngle(7.0f, 0.5f), 0.5f + KX::kTwoPi, 1e-5f);
    EXPECT_NEAR(KX::wrapAngle(-1.0f, 0.5f), 0.5f - KX::kTwoPi, 1e-5f);
}

TEST(SceneTransforms, SmallMovesDoNotRebuildAndChildrenFollowInOnePass) {
    std::unique_ptr<ISceneNode> root(new ISceneNode());
    ISceneNode* parent = new ISceneNode();
    root->addChild(parent, true);
    ISceneNode* child = new ISceneNode();
    parent->addChild(child, true);
    child->mPosX = 1.0f;
    // The first update builds every matrix; after the second, no transform is expected to be
    // flagged as changed.
    root->update(0.0f);
    root->update(0.0f);
    EXPECT_FALSE(parent->mTransformChanged);
    EXPECT_FALSE(child->mTransformChanged);

    KX::Matrix3 before = parent->mLocalMatrix;
    // A 0.0005 change stays below the rebuild threshold, so the local matrix must stay bit-for-bit
    // the same.
    parent->mPosX += 0.0005f;
    root->updateTransforms();
    EXPECT_FALSE(parent->mTransformChanged);
    EXPECT_EQ(parent->mLocalMatrix, before);

    parent->mPosX += 0.0015f; // now 0.002 from the composed value
    root->updateTransforms();
    EXPECT_TRUE(parent->mTransformChanged);
    // Translation sits in row 2, so m[2][0] is x. The child's world x follows as 1 + 0.002 in the
    // same updateTransforms pass.
    EXPECT_FLOAT_EQ(parent->mLocalMatrix.m[2][0], 0.002f);
    EXPECT_TRUE(child->mTransformChanged);
    EXPECT_FLOAT_EQ(child->mWorldMatrix.m[2][0], 1.002f);
    EXPECT_FLOAT_EQ(child->mWorldPosition.x, 1.002f);
}

// At a frame, a node without keys stands where its own values put it, pivot
// and shear included; a keyed child is placed under that.
TEST(SceneTransforms, WorldMatrixAtAFrameOfAKeylessParentIsItsOwnPlacement) {
    // The root has no keys but has a pivot, rotation and shear. getWorldMatrixAtFrame(0) must
    // match what update produced for both the root and its child, which is keyed at frame 0 with
    // its current values.
    std::unique_ptr<ISceneNode> root(new ISceneNode());
    root->mPosX = 10.0f;
    root->mRotation = 30.0f;
    root->mPivot = KX::Vector2<float>(4.0f, 2.0f);
    root->mShearMatrix.m[1][0] = 0.5f;
    ISceneNode* child = new ISceneNode();
    root->addChild(child, true);
    child->mPosX = 3.0f;
    child->storeKey(0);
    root->update(0.0f);
    expectTransformNear(root->getWorldMatrixAtFrame(0), root->mWorldMatrix);
    expectTransformNear(child->getWorldMatrixAtFrame(0), child->mWorldMatrix);
}

// The root sits at x 10 with x scale 2. A world x of 30 therefore needs local x 10, since 10 + 2 *
// 10 = 30.
TEST(SceneTransforms, WorldPlacement) {
    std::unique_ptr<ISceneNode> root(new ISceneNode());
    root->mPosX = 10.0f;
    root->mScaleX = 2.0f;
    ISceneNode* n = new ISceneNode();
    root->addChild(n, true);
    n->mPosY = 4.0f;
    root->update(0.0f);
    n->setWorldPosition(KX::Vector2<float>(30.0f, 8.0f));
    EXPECT_FLOAT_EQ(n->mPosX, 10.0f);
    EXPECT_FLOAT_EQ(n->mWorldPosition.x, 30.0f);
    float worldY = n->mWorldMatrix.m[2][1];
    // Only x moves; the world y read before the call must stay the same.
    n->setWorldPositionX(50.0f);
    EXPECT_FLOAT_EQ(n->mWorldMatrix.m[2][0], 50.0f);
    EXPECT_FLOAT_EQ(n->mWorldMatrix.m[2][1], worldY);

    n->setRotation(90.0f);
    // For 90 degrees, m[0][1] is the sine, 1.
    EXPECT_NEAR(n->mWorldMatrix.m[0][1], 1.0f, 1e-5f) << "setRotation rebuilds at once";
    EXPECT_FLOAT_EQ(n->getWorldRotation(), 90.0f);
}

// Drawing runs from the highest posZ to the lowest, so root at -5 comes last.
TEST(SceneDrawing, DeepestFirstAndParentsOverChildren) {
    gDrawn.clear();
    std::unique_ptr<RecordingNode> root(new RecordingNode("root", -5.0f, nullptr));
    new RecordingNode("one", 1.0f, root.get());
    new RecordingNode("zero", 0.0f, root.get());
    new RecordingNode("two", 2.0f, root.get());
    AE::renderScene(root.get());
    EXPECT_EQ(gDrawn, (std::vector<std::string>{"two", "one", "zero", "root"}));

    gDrawn.clear();
    std::unique_ptr<RecordingNode> p(new RecordingNode("p", 0.0f, nullptr));
    RecordingNode* a = new RecordingNode("a", 0.0f, p.get());
    new RecordingNode("a1", 0.0f, a);
    new RecordingNode("b", 0.0f, p.get());
    AE::renderScene(p.get());
    EXPECT_EQ(gDrawn, (std::vector<std::string>{"b", "a1", "a", "p"}))
        << "equal depths: later pre-order first, so parents and earlier siblings end on top";

    gDrawn.clear();
    // A null scene draws nothing.
    AE::renderScene(nullptr);
    EXPECT_TRUE(gDrawn.empty());
}

// A node that draws a whole scene of its own while it is drawn.
class SceneDrawingNode : public RecordingNode {
public:
    SceneDrawingNode(const std::string& name, float depth, ISceneNode* parent, ISceneNode* scene)
        : RecordingNode(name, depth, parent), mScene(scene) {}
    // Draws itself and then the whole of mScene, a separate tree, in the middle of the outer walk.
    void render() override {
        RecordingNode::render();
        AE::renderScene(mScene);
    }
    ISceneNode* mScene;
};

// host sits between far (3) and near (1). The inner scene must draw completely right after host,
// and the outer walk must then continue with near and root.
TEST(SceneDrawing, ASceneDrawnInsideAnotherLeavesTheOuterWalkWhole) {
    gDrawn.clear();
    std::unique_ptr<RecordingNode> inner(new RecordingNode("inner", 0.0f, nullptr));
    new RecordingNode("inner1", 1.0f, inner.get());
    std::unique_ptr<RecordingNode> root(new RecordingNode("root", 0.0f, nullptr));
    new RecordingNode("far", 3.0f, root.get());
    new SceneDrawingNode("host", 2.0f, root.get(), inner.get());
    new RecordingNode("near", 1.0f, root.get());
    AE::renderScene(root.get());
    EXPECT_EQ(gDrawn, (std::vector<std::string>{"far", "host", "inner1", "inner", "near", "root"}));
}

// (i * 37) % 11 gives depths 0 to 10, with about nine duplicates each over 100 nodes. Only
// non-decreasing order is checked; equal depths may come out in any order.
TEST(SceneDrawing, LongListsStillSortByDepth) {
    std::vector<ISceneNode*> nodes;
    std::vector<std::unique_ptr<ISceneNode>> owned;
    for (int i = 0; i < 100; ++i) {
        owned.emplace_back(new ISceneNode());
        owned.back()->mPosZ = float((i * 37) % 11);
        nodes.push_back(owned.back().get());
    }
    AE::sortNodesByDepth(nodes);
    for (size_t i = 1; i < nodes.size(); ++i) {
        EXPECT_LE(nodes[i - 1]->mPosZ, nodes[i]->mPosZ);
    }
}

// The camera's placement (-40, -80) becomes state (40, 80). With coefficient 4, depth 1 gives 40 /
// 4 = 10. posZ -2 gives 40 / (4 * 2) = 5, and a coefficient of 0 leaves 40 and 80 unchanged.
TEST(SceneDrawing, CameraIsRestoredAfterDrawingAndParallaxDividesPosition) {
    RecordingCameraTarget target;
    CameraTargetScope scope(&target);
    target.current.position = KX::Vector2<float>(1.0f, 2.0f);

    std::unique_ptr<ISceneNode> root(new ISceneNode());
    AE::MovieCamera* camera = new AE::MovieCamera();
    root->addChild(camera, true);
    camera->mPlaying = true;
    // The activation time 0 and the playing flag make this camera a candidate for the root's
    // active camera.
    camera->mLastActivationTime = 0.0f;
    camera->mParallaxCoef = 4.0f;
    camera->mParallaxEnabled = true;
    // The camera's update turns its placement into the state: position negated.
    camera->mPosX = -40.0f;
    camera->mPosY = -80.0f;
    ISceneNode* node = new ISceneNode();
    root->addChild(node, true);
    root->update(0.0f);
    EXPECT_EQ(root->mActiveCamera, camera);

    node->applyCamera();
    ASSERT_EQ(target.history.size(), 1u);
    EXPECT_FLOAT_EQ(target.current.position.x, 10.0f) << "posZ 0 counts as depth 1";
    EXPECT_FLOAT_EQ(target.current.position.y, 20.0f);
    node->mPosZ = -2.0f;
    node->applyCamera();
    EXPECT_FLOAT_EQ(target.current.position.x, 5.0f);
    // A scene file's zero coefficient leaves the camera where it is rather
    // than at infinity.
    camera->mParallaxCoef = 0.0f;
    node->applyCamera();
    EXPECT_FLOAT_EQ(target.current.position.x, 40.0f);
    EXPECT_FLOAT_EQ(target.current.position.y, 80.0f);
    camera->mParallaxCoef = 4.0f;

    target.current.position = KX::Vector2<float>(1.0f, 2.0f);
    AE::renderScene(root.get());
    // After drawing, the target must be back at the position it held before renderScene.
    EXPECT_EQ(target.current.position, KX::Vector2<float>(1.0f, 2.0f));
}

// With equal activation times, the later-added camera wins. Once both drop to -1, neither
// qualifies, and the root keeps the camera it already had. A child asked for its active camera
// reports that same root choice.
TEST(SceneUpdate, CameraPickPrefersLaterEqualActivations) {
    std::unique_ptr<ISceneNode> root(new ISceneNode());
    AE::MovieCamera* first = new AE::MovieCamera();
    AE::MovieCamera* second = new AE::MovieCamera();
    root->addChild(first, true);
    root->addChild(second, true);
    first->mPlaying = second->mPlaying = true;
    first->mLastActivationTime = second->mLastActivationTime = 0.0f;
    root->update(0.0f);
    EXPECT_EQ(root->mActiveCamera, second);

    first->mLastActivationTime = second->mLastActivationTime = -1.0f;
    root->mActiveCamera = first;
    root->update(0.0f);
    EXPECT_EQ(root->mActiveCamera, first) << "no candidate: the earlier camera stays";
    EXPECT_EQ(second->getActiveCamera(), first);
}

// The root's clock still advances while it is hidden, but the root and hidden skip updateDerived.
// shown, visible again, receives the 0.25 timestep.
TEST(SceneUpdate, InvisibleRootStillAdvancesItsClock) {
    std::unique_ptr<RecordingNode> root(new RecordingNode("root", 0.0f, nullptr));
    RecordingNode* hidden = new RecordingNode("hidden", 0.0f, root.get());
    RecordingNode* shown = new RecordingNode("shown", 0.0f, hidden);
    root->setVisible(false);
    shown->mVisible = true;
    root->update(0.25f);
    EXPECT_FLOAT_EQ(root->mAnimation->mTime, 0.25f);
    EXPECT_TRUE(root->derivedUpdates.empty());
    EXPECT_TRUE(hidden->derivedUpdates.empty());
    EXPECT_EQ(shown->derivedUpdates, std::vector<float>{0.25f});

    // World colour is the parent's modulated by the own colour.
    root->setVisible(true);
    root->mColor = KX::Color::fromBytes(255, 255, 255, 127);
    hidden->mColor = KX::Color::fromBytes(255, 0, 255, 255);
    root->update(0.0f);
    // Channels multiply: green 255 × 0 gives 0, and alpha 127 × 255 gives 127.
    EXPECT_EQ(hidden->getWorldColor(), KX::Color::fromBytes(255, 0, 255, 127));
}

// The expectations give a root with no size, a child of 32 by 64, and a root bounding box of 42 by
// 64 once the child sits at x 10.
TEST(SceneGeometry, BaseSizesAndHitTest) {
    std::unique_ptr<ISceneNode> root(new ISceneNode());
    ISceneNode* child = new ISceneNode();
    root->addChild(child, true);
    child->mScaleX = 0.5f;
    child->mPosX = 10.0f;
    EXPECT_EQ(root->getSize(), KX::Vector2<float>(0.0f, 0.0f));
    EXPECT_EQ(child->getSize(), KX::Vector2<float>(32.0f, 64.0f));
    root->update(0.0f);
    EXPECT_EQ(root->getBoundingSize(), KX::Vector2<float>(42.0f, 64.0f));
    // Away from the origin the box is still the node's own: its distance
    // from (0, 0) is no part of its size.
    child->update(0.0f);
    child->mPosX = 300.0f;
    child->mPosY = 200.0f;
    root->update(0.0f);
    // Moving the child to (300, 200) must leave its own box at 32 by 64.
    EXPECT_EQ(child->getBoundingSize(), KX::Vector2<float>(32.0f, 64.0f));
    child->mPosX = 10.0f;
    child->mPosY = 0.0f;
    root->update(0.0f);
    EXPECT_FALSE(root->hitTest(0, 0, false)) << "a child without children of its own hits nothing";
    EXPECT_FALSE(child->hitTest(0, 0, false));
    EXPECT_EQ(root->getPivotWorldPosition(), KX::Vector2<float>(10.0f, 0.0f));
}

} // namespace
