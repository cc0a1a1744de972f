/*
 * Tests the structure of the scene-node tree: lookup by name and by slash-separated path,
 * traversal orders, marker cleanup when a subtree is removed, and reparenting that keeps world or
 * local placement. It also covers cloning with marker re-aiming, snapshots into node data, null
 * and zero-scale edge cases, and the binary state round trip, including truncated input. makeNode
 * names a node and attaches it to an optional parent. Each test holds only its roots in
 * unique_ptr.
 */
#include "scene/scene_node.h"

#include "animationeditor/scene_node_animation.h"
#include "binary_stream.h"
#include "scene/marker.h"
#include "transform_2d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using AE::ISceneNode;

ISceneNode* makeNode(const std::string& name, ISceneNode* parent) {
    ISceneNode* n = new ISceneNode();
    n->mName = name;
    if (parent != nullptr) {
        parent->addChild(n, true);
    }
    return n;
}

// Compares entry by entry with a tolerance, because world matrices are rebuilt through float
// trigonometry. The failure message prints the row and column digits.
void expectMatrixNear(const KX::Matrix3& a, const KX::Matrix3& b, float eps = 1e-4f) {
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            EXPECT_NEAR(a.m[i][j], b.m[i][j], eps) << "entry " << i << j;
        }
    }
}

// The tree is a{x{t{z,u}, a}, y{t, u}}. Per the expectations, the node's own name is checked
// first, the search goes level by level, and at equal depth the child of the earlier parent wins.
TEST(SceneNodeTree, FindChildIsBreadthFirstFromTheNodeItself) {
    std::unique_ptr<ISceneNode> root(makeNode("a", nullptr));
    ISceneNode* first = makeNode("x", root.get());
    ISceneNode* second = makeNode("y", root.get());
    ISceneNode* deep = makeNode("t", first);
    ISceneNode* shallow = makeNode("t", second);
    makeNode("a", first);
    EXPECT_EQ(root->findChild("a"), root.get()) << "own name wins over a child of that name";
    EXPECT_EQ(root->findChild("t"), deep) << "equal depth: the one whose parent comes first";
    makeNode("z", deep);
    ISceneNode* u = makeNode("u", deep);
    ISceneNode* u2 = makeNode("u", second);
    // The u under deep is at depth 3, and u2 under second is at depth 2, so u2 is found first.
    EXPECT_EQ(root->findChild("u"), u2) << "the shallower one";
    (void)u;
    (void)shallow;
    EXPECT_EQ(root->findChild("none"), nullptr);
}

// A leading slash stands for the node called on, and later parts walk down its children. Without a
// leading slash, the first part names the node itself, as with popup finding "popup/Line0".
TEST(SceneNodeTree, FindByPathMatchesPrefixesExceptTheLastPart) {
    std::unique_ptr<ISceneNode> top(makeNode("whatever", nullptr));
    ISceneNode* rootNode = makeNode("root", top.get());
    ISceneNode* popup = makeNode("popup", rootNode);
    ISceneNode* line = makeNode("Line0", popup);
    EXPECT_EQ(top->findByPath("/root/popup/Line0"), line);
    EXPECT_EQ(popup->findByPath("popup/Line0"), line);
    EXPECT_EQ(top->findByPath("/ro/pop/Line0"), line) << "leading parts may be prefixes";
    EXPECT_EQ(top->findByPath("/root/popup/Line"), nullptr) << "the last part must match whole";
    // A trailing slash leaves an empty last part, which resolves to the node before it. "/" alone
    // is the node itself, while "" finds nothing.
    EXPECT_EQ(top->findByPath("/root/popup/"), popup);
    EXPECT_EQ(top->findByPath("/"), top.get());
    EXPECT_EQ(top->findByPath(""), nullptr);

    // top is the tree root, so a path relative to it equals the path from a null ancestor.
    EXPECT_EQ(ISceneNode::getPath(line, top.get()), "/root/popup/Line0");
    EXPECT_EQ(ISceneNode::getPath(line, nullptr), "/root/popup/Line0");
    EXPECT_EQ(ISceneNode::getPath(top.get(), top.get()), "/");
    // The path is relative to rootNode, so only rootNode can resolve it; top has no child named
    // popup.
    EXPECT_EQ(top->findByPath(ISceneNode::getPath(line, rootNode)), nullptr)
        << "a path below another ancestor reads from that ancestor";
    EXPECT_EQ(rootNode->findByPath(ISceneNode::getPath(line, rootNode)), line);
}

// collectSubtree appends depth-first pre-order including the node itself. collectDescendants
// returns level order without the node.
TEST(SceneNodeTree, CollectOrders) {
    std::unique_ptr<ISceneNode> r(makeNode("r", nullptr));
    ISceneNode* a = makeNode("a", r.get());
    ISceneNode* b = makeNode("b", r.get());
    ISceneNode* a1 = makeNode("a1", a);
    std::vector<ISceneNode*> pre;
    r->collectSubtree(pre);
    EXPECT_EQ(pre, (std::vector<ISceneNode*>{r.get(), a, a1, b}));
    EXPECT_EQ(r->collectDescendants(), (std::vector<ISceneNode*>{a, b, a1}));
}

// Markers live on r and on mid and point into leaf's subtree. Removing leaf is expected to purge
// entries for leaf and its descendants from the markers of every ancestor, while entries for other
// nodes stay.
TEST(SceneNodeTree, RemovingAChildDropsItsSubtreeFromAncestorMarkers) {
    std::unique_ptr<ISceneNode> r(makeNode("r", nullptr));
    ISceneNode* mid = makeNode("mid", r.get());
    ISceneNode* leaf = makeNode("leaf", mid);
    ISceneNode* leafChild = makeNode("leafChild", leaf);
    ISceneNode* other = makeNode("other", r.get());
    AE::Marker* top = new AE::Marker("top");
    top->addItem(leafChild, 0, 10, false, false);
    top->addItem(other, 0, 10, false, false);
    r->addMarker(top);
    AE::Marker* m = new AE::Marker("m");
    m->addItem(leaf, 0, 10, false, false);
    m->addItem(mid, 0, 10, false, false);
    mid->addMarker(m);

    mid->removeChild(leaf, true);
    ASSERT_EQ(top->mItems.size(), 1u);
    EXPECT_EQ(top->mItems[0]->mNode, other);
    ASSERT_EQ(m->mItems.size(), 1u);
    EXPECT_EQ(m->mItems[0]->mNode, mid);
    EXPECT_EQ(leaf->mParent, nullptr);
    // leaf has no parent after removal, so the test frees it, together with leafChild, itself.
    delete leaf;
}

// p1 and p2 differ in position, scale and rotation, and n has a pivot. setParent with false must
// recompute n's local values so its world matrix stays the same under p2. With true, the local
// values stay put.
TEST(SceneNodeTree, ReparentingKeepsWorldOrLocalPlacement) {
    std::unique_ptr<ISceneNode> r(makeNode("r", nullptr));
    ISceneNode* p1 = makeNode("p1", r.get());
    ISceneNode* p2 = makeNode("p2", r.get());
    p1->mPosX = 30.0f;
    p1->mRotation = 30.0f;
    p2->mPosY = -20.0f;
    p2->mScaleX = 2.0f;
    p2->mRotation = -45.0f;
    ISceneNode* n = makeNode("n", p1);
    n->mPosX = 5.0f;
    n->mPosY = 7.0f;
    n->mRotation = 10.0f;
    n->mPivot = KX::Vector2<float>(3.0f, 1.0f);
    // update builds the world matrices before the snapshot is taken.
    r->update(0.0f);
    KX::Matrix3 world = n->mWorldMatrix;

    n->setParent(p2, false);
    EXPECT_EQ(n->mParent, p2);
    EXPECT_EQ(p1->mChildren.size(), 0u);
    r->update(0.0f);
    expectMatrixNear(n->mWorldMatrix, world);

    float localX = n->mPosX;
    n->setParent(p1, true);
    EXPECT_EQ(n->mPosX, localX);
    n->setParent(nullptr, true);
    EXPECT_EQ(n->mPosX, localX) << "detaching keeps the local values";
    n->update(0.0f);
    expectMatrixNear(n->mWorldMatrix, n->mLocalMatrix);

    // A node never goes under its own subtree.
    p1->addChild(n, true);
    // p1 is n's parent, and r is above both, so both calls would create a cycle. The expectations
    // show both refused: p1 stays under r, r stays parentless, and n gains no children.
    n->addChild(p1, true);
    r->setParent(n, true);
    EXPECT_EQ(p1->mParent, r.get());
    EXPECT_EQ(r->mParent, nullptr);
    EXPECT_TRUE(n->mChildren.empty());
}

// The marker holds one entry with frames 0 to 12 and one with -1, -1. The clone is expected to
// attach to holder, not play, own a separate copy of the child's track, and carry a stopped copy
// of the marker with only the framed entry, now pointing at the copied child.
TEST(SceneNodeTree, CloneCopiesTrackAndReaimsMarkers) {
    std::unique_ptr<ISceneNode> src(makeNode("src", nullptr));
    ISceneNode* child = makeNode("child", src.get());
    child->mPosX = 4.0f;
    child->storeKey(0);
    AE::Marker* marker = new AE::Marker("show");
    marker->addItem(child, 0, 12, true, false);
    marker->addItem(src.get(), -1, -1, false, false);
    src->addMarker(marker);
    src->play(true);

    std::unique_ptr<ISceneNode> holder(makeNode("holder", nullptr));
    ISceneNode* copy = src->clone(holder.get());
    EXPECT_EQ(copy->mParent, holder.get());
    EXPECT_FALSE(copy->mPlaying);
    ASSERT_EQ(copy->mChildren.size(), 1u);
    ISceneNode* copiedChild = copy->mChildren[0];
    EXPECT_NE(copiedChild->mAnimation, child->mAnimation);
    EXPECT_EQ(copiedChild->mAnimation->getFloatKey("posX", 0), 4.0f);
    // getFloatKey returns a writable reference, so this changes only the source track, and the
    // copy keeps 4.
    child->mAnimation->getFloatKey("posX", 0) = 9.0f;
    EXPECT_EQ(copiedChild->mAnimation->getFloatKey("posX", 0), 4.0f);

    AE::Marker* copiedMarker = copy->findMarker("show");
    ASSERT_NE(copiedMarker, nullptr);
    EXPECT_NE(copiedMarker, marker);
    EXPECT_EQ(copiedMarker->mState, AE::Marker::Stopped);
    ASSERT_EQ(copiedMarker->mItems.size(), 1u) << "entries without frames are not copied";
    EXPECT_EQ(copiedMarker->mItems[0]->mNode, copiedChild);

    // The copy's bindings are its own.
    copiedChild->setTime(0.0f, false);
    // Setting the copy's time writes 4 from its own track, not the 9 now in the source.
    EXPECT_EQ(copiedChild->mPosX, 4.0f);
}

// r sits at x 100 turned 90 degrees, and n has local x 10, scaleY 3 and rotation 20.
// createNodeData(true) is expected to decompose n's world matrix against its parent and recover
// those local values within the tolerances given.
TEST(SceneNodeTree, SnapshotFromMatricesDecomposesAgainstTheParent) {
    std::unique_ptr<ISceneNode> r(makeNode("r", nullptr));
    r->mPosX = 100.0f;
    r->mRotation = 90.0f;
    ISceneNode* n = makeNode("n", r.get());
    n->mPosX = 10.0f;
    n->mScaleY = 3.0f;
    n->mRotation = 20.0f;
    r->update(0.0f);
    std::unique_ptr<AE::ISceneNodeData> data(n->createNodeData(true));
    EXPECT_EQ(data->getTypeId(), 115);
    EXPECT_NEAR(data->mPosX, 10.0f, 1e-3f);
    EXPECT_NEAR(data->mScaleY, 3.0f, 1e-4f);
    EXPECT_NEAR(data->mRotation, 20.0f, 1e-3f);

    std::unique_ptr<ISceneNode> other(makeNode("o", nullptr));
    // The snapshot applies to an unrelated node and leaves it visible.
    other->setNodeData(*data);
    EXPECT_NEAR(other->mScaleY, 3.0f, 1e-4f);
    EXPECT_TRUE(other->mVisible);

    // A node without a parent has nothing to decompose against: its own values.
    std::unique_ptr<AE::ISceneNodeData> top(r->createNodeData(true));
    EXPECT_FLOAT_EQ(top->mPosX, 100.0f);
    EXPECT_FLOAT_EQ(top->mRotation, 90.0f);
}

// A missing child or node, as a failed load gives, is no tree operation.
TEST(SceneNodeTree, NullNodesAreIgnored) {
    // Adding a null child leaves the child list empty, and the path of a null node is the empty
    // string.
    std::unique_ptr<ISceneNode> r(makeNode("r", nullptr));
    r->addChild(nullptr, true);
    EXPECT_TRUE(r->mChildren.empty());
    EXPECT_EQ(ISceneNode::getPath(nullptr, r.get()), "");
}

// Under a parent squashed to nothing there is no inverse: the node keeps
// finite values instead of taking infinities.
TEST(SceneNodeTree, PlacingUnderAZeroScaleParentStaysFinite) {
    // flat's scaleX of 0 makes its matrix singular, so neither setParent with false nor
    // setWorldPosition can divide by it. Both must still leave finite coordinates.
    std::unique_ptr<ISceneNode> r(makeNode("r", nullptr));
    ISceneNode* flat = makeNode("flat", r.get());
    flat->mScaleX = 0.0f;
    ISceneNode* n = makeNode("n", r.get());
    n->mPosX = 5.0f;
    r->update(0.0f);
    n->setParent(flat, false);
    EXPECT_TRUE(std::isfinite(n->mPosX) && std::isfinite(n->mPosY)) << n->mPosX << " " << n->mPosY;
    n->setWorldPosition(KX::Vector2<float>(12.0f, 4.0f));
    EXPECT_TRUE(std::isfinite(n->mPosX) && std::isfinite(n->mPosY)) << n->mPosX << " " << n->mPosY;
}

// Keys at frame 0 (posX 3) and frame 24 (posX 8) give 5.5 at 0.5 s (frame 12). This proves the key
// track survives writeState and readState, along with the name, file name, colour and range end.
// readState must consume exactly the bytes written.
TEST(SceneNodeTree, StateStreamRoundTripsAndSurvivesTruncation) {
    std::unique_ptr<ISceneNode> n(makeNode("node", nullptr));
    n->mFileName = "scene.xml";
    n->mPosX = 3.0f;
    n->mColor = KX::Color(0x80402010u);
    n->mRangeLast = 12;
    n->storeKey(0);
    n->mPosX = 8.0f;
    n->storeKey(24);
    KX::MemoryBinaryStream out;
    n->writeState(out, false);

    std::unique_ptr<ISceneNode> back(makeNode("", nullptr));
    KX::MemoryBinaryStream in(out.bytes());
    ASSERT_TRUE(back->readState(in));
    EXPECT_EQ(in.readPosition(), out.bytes().size());
    EXPECT_EQ(back->mName, "node");
    EXPECT_EQ(back->mFileName, "scene.xml");
    EXPECT_EQ(back->mColor, n->mColor);
    EXPECT_EQ(back->mRangeLast, 12);
    back->setTime(0.5f, false);
    EXPECT_FLOAT_EQ(back->mPosX, 5.5f);

    // Every prefix shorter than the full stream, taken in steps of 7 from 0, must make readState
    // fail. The node must still accept an update afterwards.
    for (size_t cut = 0; cut < out.bytes().size(); cut += 7) {
        std::vector<uint8_t> bytes(out.bytes().begin(), out.bytes().begin() + long(cut));
        std::unique_ptr<ISceneNode> broken(makeNode("b", nullptr));
        KX::MemoryBinaryStream s(bytes);
        EXPECT_FALSE(broken->readState(s)) << cut;
        broken->update(0.1f);
    }
}

} // namespace
