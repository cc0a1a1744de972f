// Scenes fitted to the visible part of the virtual screen: anchors to the
// visible edges, the screen scale factor in both orientations, and placing
// anew when the screen turns. Also the measure of the cut-off strips.
#include "game/level/camera_view_offset.h"
#include "game/level/scene_aligment.h"
#include "scene/scene_node.h"

#include <gtest/gtest.h>

namespace {

using M3::SceneAligment;
using M3::ScreenView;
using V2 = KX::Vector2<float>;

ScreenView view(float width, float height, V2 fitOffset = V2(), float fitScale = 1.0f) {
    ScreenView v;
    v.width = width;
    v.height = height;
    v.fitOffset = fitOffset;
    v.fitScale = fitScale;
    return v;
}

// A picture node of a fixed size, as a sprite node reports it.
class PictureNode : public AE::ISceneNode {
public:
    explicit PictureNode(V2 size) : mPictureSize(size) {}
    int getType() const override { return 1; }
    V2 getSize() const override { return mPictureSize; }
    V2 mPictureSize;
};

V2 worldOf(const AE::ISceneNode& node) { return V2(node.mWorldMatrix.m[2][0], node.mWorldMatrix.m[2][1]); }

SceneAligment::AlignedNode record(AE::ISceneNode& node, int horizontal, int vertical, V2 offset = V2(),
                                  bool scaleWithScreen = false, bool fitToVisible = false) {
    SceneAligment::AlignedNode r;
    r.mNode = &node;
    r.mHorizontal = horizontal;
    r.mVertical = vertical;
    r.mRegisteredPosition = worldOf(node);
    r.mOffset = offset;
    r.mScaleWithScreen = scaleWithScreen;
    r.mFitToVisible = fitToVisible;
    return r;
}

struct Group {
    // A plain root at (30, 40) holding a 100 by 50 picture at its origin.
    Group() {
        root.mPosX = 30.0f;
        root.mPosY = 40.0f;
        root.addChild(picture, false);
        root.updateTransforms();
    }
    AE::ISceneNode root;
    PictureNode* picture = new PictureNode(V2(100.0f, 50.0f));
};

TEST(SceneAlignment, AnchorsOfALetterboxedScreen) {
    // A window wider than the screen: bars left and right, nothing cut off.
    const ScreenView letterbox = view(1024.0f, 768.0f, V2(100.0f, 0.0f), 0.8f);
    const struct {
        int horizontal;
        int vertical;
        V2 want;
    } cases[] = {
        {0, 0, {30 + 5, 40 + 7}},  {1, 1, {5, 7}},     {2, 2, {1024 - 100 + 5, 768 - 50 + 7}},
        {3, 3, {30, 7}},           {1, 2, {5, 768 - 50 + 7}},
    };
    for (const auto& c : cases) {
        Group g;
        SceneAligment::AlignedNode r = record(g.root, c.horizontal, c.vertical, V2(5.0f, 7.0f));
        SceneAligment::alignLandscape(r, letterbox);
        EXPECT_EQ(worldOf(g.root), c.want) << c.horizontal << "/" << c.vertical;
        EXPECT_EQ(worldOf(*g.picture), c.want) << "children move along";
    }
}

TEST(SceneAlignment, ACutOffTopMovesTopAnchoredNodesDown) {
    // 50 window pixels cut off at scale 0.5 are 100 virtual units.
    const ScreenView cut = view(1024.0f, 768.0f, V2(0.0f, -50.0f), 0.5f);
    for (int vertical : {1, 3}) {
        Group g;
        SceneAligment::AlignedNode r = record(g.root, 0, vertical, V2(0.0f, 9.0f));
        SceneAligment::alignLandscape(r, cut);
        EXPECT_EQ(worldOf(g.root), V2(30.0f, 109.0f)) << vertical;
    }
    Group g;
    SceneAligment::AlignedNode r = record(g.root, 0, 2);
    SceneAligment::alignLandscape(r, cut);
    EXPECT_FLOAT_EQ(worldOf(g.root).y, 768.0f - 100.0f - 50.0f) << "the bottom is cut as much as the top";

    V2 offset;
    float factor = 0.0f;
    M3::computeCameraViewOffset(cut, offset, factor);
    EXPECT_EQ(offset, V2(0.0f, -100.0f));
    EXPECT_FLOAT_EQ(factor, (768.0f - 200.0f) / 768.0f);
}

TEST(SceneAlignment, TheScreenScaleFactorInBothOrientations) {
    {
        Group g;
        SceneAligment::AlignedNode r = record(g.root, 0, 0, V2(), true, true);
        SceneAligment::alignLandscape(r, view(1024.0f, 768.0f));
        EXPECT_FLOAT_EQ(g.root.mScaleX, 1.0f) << "768 / 768";
        EXPECT_EQ(r.mScaleFactor, V2(0.5f, 0.5f));
    }
    {
        // Cut 64 units off left and right: the shorter visible side is still the height.
        Group g;
        SceneAligment::AlignedNode r = record(g.root, 0, 0, V2(), true, true);
        SceneAligment::alignLandscape(r, view(1024.0f, 768.0f, V2(-200.0f, 0.0f), 1.0f));
        EXPECT_FLOAT_EQ(g.root.mScaleX, 624.0f / 768.0f);
    }
    {
        // Portrait without fitting: the long side over the short one, and
        // a right anchor counts the scaled picture and the scaled offset.
        Group g;
        SceneAligment::AlignedNode r = record(g.root, 2, 1, V2(-4.0f, 6.0f), true, false);
        SceneAligment::alignPortrait(r, view(768.0f, 1024.0f));
        const float f = 1024.0f / 768.0f;
        EXPECT_FLOAT_EQ(g.root.mScaleY, f);
        EXPECT_EQ(r.mScaleFactor, V2(f, f));
        EXPECT_NEAR(worldOf(g.root).x, 768.0f - 100.0f * f - 4.0f * f, 1e-3f);
        EXPECT_NEAR(worldOf(g.root).y, 6.0f * f, 1e-3f);
    }
}

// A landscape record stores half the screen factor; measured against that
// half, a right-anchored picture would count twice its width and stop a
// whole picture short of the edge.
TEST(SceneAlignment, ARightAnchorWithTheScreenScaleEndsAtTheEdgeInLandscape) {
    Group g;
    SceneAligment::AlignedNode r = record(g.root, 2, 2, V2(), true, false);
    SceneAligment::alignLandscape(r, view(1024.0f, 768.0f));
    EXPECT_EQ(r.mScaleFactor, V2(0.5f, 0.5f));
    EXPECT_FLOAT_EQ(worldOf(g.root).x + 100.0f, 1024.0f);
    EXPECT_FLOAT_EQ(worldOf(g.root).y + 50.0f, 768.0f);
}

TEST(SceneAlignment, RegisteredNodesFollowTheScreenWhenItTurns) {
    SceneAligment aligment;
    Group g;
    aligment.mNodes.push_back(record(g.root, 2, 2));
    SceneAligment::checkOrientation(aligment, view(1024.0f, 768.0f));
    EXPECT_EQ(worldOf(g.root), V2(30.0f, 40.0f)) << "no turn, nothing placed";
    SceneAligment::checkOrientation(aligment, view(768.0f, 1024.0f));
    EXPECT_EQ(aligment.mLandscape, 0);
    EXPECT_EQ(worldOf(g.root), V2(768.0f - 100.0f, 1024.0f - 50.0f));
    SceneAligment::checkOrientation(aligment, view(1024.0f, 768.0f));
    EXPECT_EQ(worldOf(g.root), V2(1024.0f - 100.0f, 768.0f - 50.0f));

    Group other;
    aligment.mNodes.push_back(record(other.root, 1, 1));
    aligment.mNodes.push_back(record(g.root, 1, 1));
    aligment.removeNode(nullptr);
    EXPECT_EQ(aligment.mNodes.size(), 3u);
    aligment.removeNode(&g.root);
    ASSERT_EQ(aligment.mNodes.size(), 1u);
    EXPECT_EQ(aligment.mNodes[0].mNode, &other.root);
}

TEST(CameraViewOffset, ALetterboxShowsEverything) {
    V2 offset(1.0f, 1.0f);
    float factor = 0.0f;
    M3::computeCameraViewOffset(view(1024.0f, 768.0f, V2(120.0f, 0.0f), 0.75f), offset, factor);
    EXPECT_EQ(offset, V2(0.0f, 0.0f));
    EXPECT_FLOAT_EQ(factor, 1.0f);
    // A zero scale is taken as 1 rather than divided by.
    M3::computeCameraViewOffset(view(1024.0f, 768.0f, V2(-40.0f, -30.0f), 0.0f), offset, factor);
    EXPECT_EQ(offset, V2(-40.0f, -30.0f));
    EXPECT_FLOAT_EQ(factor, (768.0f - 60.0f) / 768.0f);
}

} // namespace
