// Sprite scene nodes drawn under Xvfb and read back: stencil roles, world
// alpha, blend modes, clipping, frame tables; and their hit test and keys.
#include "animationeditor/scene_node_animation.h"
#include "binary_stream.h"
#include "engine_fixture.h"
#include "frame_animation.h"
#include "image_fixtures.h"
#include "scene/frame_data.h"
#include "scene/movie_camera.h"
#include "scene/scene_node.h"
#include "scene/sprite_scene_node.h"
#include "sprite.h"
#include "test_support.h"
#include "render_system_dx8.h"
#include "sprite_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using AE::SpriteSceneNode;

// Colors are written as 0xRRGGBB so they compare directly with the values pixel() returns.
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kBlue = 0x0000FF;
constexpr uint32_t kBlack = 0x000000;

class SpriteNodeTest : public KXTest::EngineFixture {
protected:
    void SetUp() override {
        startEngine(200, 150);
        // A skipped or failed engine start leaves nothing to draw, so the content setup is not
        // run.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        addSolidPng("white_png", 4, 4, 0xFFFFFFFF);
        addSolidPng("red_png", 4, 4, 0xFFFF0000);
        addSolidPng("green_png", 4, 4, 0xFF00FF00);
        // Three 4 x 4 cells: red, green, blue.
        std::vector<uint8_t> texels;
        for (uint32_t y = 0; y < 4; ++y) {
            for (uint32_t x = 0; x < 12; ++x) {
                uint8_t r = x < 4 ? 255 : 0, g = x >= 4 && x < 8 ? 255 : 0, b = x >= 8 ? 255 : 0;
                texels.insert(texels.end(), {r, g, b, 255});
            }
        }
        addFile("atlas_png", KXTest::encodePng(12, 4, 4, texels));
        // Atlas draws at 40 x 40, and its three frames select the red, green and blue cells in
        // that order. Empty has no frames, which lets the frame-table test check loading from a
        // table with nothing in it.
        addFile("sprites_lua",
                "Atlas = { Image0 = \"atlas_png\", SrcRect0 = { 0, 0, 4, 4 }, Size = { 40, 40 },\n"
                "  Animation = { Frames = {\n"
                "    { duration = 0.1, SrcRect0 = { 0, 0, 4, 4 } },\n"
                "    { duration = 0.1, SrcRect0 = { 4, 0, 8, 4 } },\n"
                "    { duration = 0.1, SrcRect0 = { 8, 0, 12, 4 } } } } }\n"
                "Empty = { Image0 = \"atlas_png\", SrcRect0 = { 0, 0, 4, 4 }, Animation = { Frames = { } } }\n");
        root.reset(new AE::ISceneNode());
    }

    void TearDown() override {
        // The nodes are freed while the engine is still running, before the fixture shuts it down.
        root.reset();
        KXTest::EngineFixture::TearDown();
    }

    // A node showing a texture at (x, y), size w x h, under parent.
    SpriteSceneNode* textured(const char* texture, float x, float y, float w, float h, AE::ISceneNode* parent) {
        SpriteSceneNode* node = new SpriteSceneNode();
        node->loadTexture(texture);
        node->setSize(KX::Vector2<float>(w, h));
        node->mPosX = x;
        node->mPosY = y;
        (parent ? parent : root.get())->addChild(node, true);
        return node;
    }

    SpriteSceneNode* atlas(float x, float y) {
        SpriteSceneNode* node = new SpriteSceneNode();
        EXPECT_TRUE(node->loadSprite("sprites_lua", "Atlas"));
        // The tests below expect this call to give a table of three entries, 0, 1 and 2.
        node->loadFrameTable(AE::FrameRange{0, 0, 1}, "Atlas");
        node->mPosX = x;
        node->mPosY = y;
        root->addChild(node, true);
        return node;
    }

    // Updates the tree and draws it twice (the first frame makes the textures).
    void draw() {
        root->update(0.0f);
        for (int i = 0; i < 2; ++i) {
            frame([&] { AE::renderScene(root.get()); });
        }
    }

    std::unique_ptr<AE::ISceneNode> root;
};

TEST_F(SpriteNodeTest, MaskedNodesDrawOnlyInsideTheirMaskAncestor) {
    SpriteSceneNode* mask = textured("white_png", 20, 20, 40, 40, nullptr);
    mask->mStencilMode = SpriteSceneNode::StencilMask;
    // The child sits at -20 relative to the mask at 20, so it covers 0..100 on screen. Only the
    // mask's 20..60 square should come out red.
    SpriteSceneNode* inside = textured("red_png", -20, -20, 100, 100, mask);
    inside->mStencilMode = SpriteSceneNode::StencilMasked;
    // The green node has no mask ancestor, so StencilMasked alone must not hide it.
    SpriteSceneNode* loose = textured("green_png", 140, 20, 20, 20, nullptr);
    loose->mStencilMode = SpriteSceneNode::StencilMasked;
    draw();
    EXPECT_TRUE(KXTest::nearColor(pixel(40, 40), kRed)) << std::hex << pixel(40, 40);
    EXPECT_EQ(pixel(10, 10), kBlack) << "outside the mask";
    EXPECT_EQ(pixel(70, 70), kBlack) << "outside the mask";
    EXPECT_TRUE(KXTest::nearColor(pixel(150, 30), kGreen)) << "no mask ancestor: drawn unmasked";

    inside->mStencilMode = SpriteSceneNode::StencilNone;
    draw();
    EXPECT_TRUE(KXTest::nearColor(pixel(10, 10), kRed)) << "a plain child ignores the mask";
    mask->mStencilMode = SpriteSceneNode::StencilNone;
    // With the red child hidden and the mask drawn as a plain sprite, its white shows at (40,40),
    // which was red before.
    inside->setVisible(false);
    draw();
    EXPECT_TRUE(KXTest::nearColor(pixel(40, 40), 0xFFFFFF)) << "the mask itself drew nothing before";
}

TEST_F(SpriteNodeTest, WorldAlphaOfOneHidesTheSpriteAndBlendModesApply) {
    SpriteSceneNode* faint = textured("red_png", 10, 10, 30, 30, nullptr);
    // Alpha 1 of 255 is expected to draw nothing at all.
    faint->mColor = KX::Color::fromBytes(255, 255, 255, 1);
    textured("red_png", 100, 10, 40, 40, nullptr);
    SpriteSceneNode* added = textured("green_png", 120, 30, 40, 40, nullptr);
    // Blend mode 2 with posZ -1 makes green add over the red square where they overlap: red +
    // green gives yellow at (130,40). (150,60) lies outside the red square and shows plain green.
    added->mBlendMode = 2;
    added->mPosZ = -1.0f;
    draw();
    EXPECT_EQ(pixel(20, 20), kBlack) << "alpha 1 of 255 is not drawn";
    EXPECT_TRUE(KXTest::nearColor(pixel(130, 40), 0xFFFF00)) << "added over red: " << std::hex << pixel(130, 40);
    EXPECT_TRUE(KXTest::nearColor(pixel(150, 60), kGreen));
    faint->mColor = KX::Color::fromBytes(255, 255, 255, 255);
    draw();
    EXPECT_TRUE(KXTest::nearColor(pixel(20, 20), kRed));
}

TEST_F(SpriteNodeTest, ClipRectangleFollowsTheNodeAndStaysAxisAligned) {
    SpriteSceneNode* node = textured("red_png", 20, 20, 40, 40, nullptr);
    node->mClipEnabled = true;
    // The clip rectangle is in node space, so on screen it keeps x 20..40 of the node's 20..60.
    // That means (30,40) stays red and (50,40) is clipped.
    node->mClipRect = KX::Rect(0, 0, 20, 40);
    draw();
    EXPECT_TRUE(KXTest::nearColor(pixel(30, 40), kRed));
    EXPECT_EQ(pixel(50, 40), kBlack) << "right half clipped";

    // Turned 90°, the 20 x 40 clip maps to a 40 x 20 box, and its corners are ordered so left ≤
    // right and top ≤ bottom.
    node->setRotation(90.0f);
    draw();
    KX::Rect clip = node->getSprite()->mClipRect;
    EXPECT_LE(clip.left, clip.right);
    EXPECT_LE(clip.top, clip.bottom);
    EXPECT_NEAR(clip.width(), 40.0f, 0.01f) << "the mapped corners span the turned rectangle";
    EXPECT_NEAR(clip.height(), 20.0f, 0.01f);
}

TEST_F(SpriteNodeTest, FrameTablePicksTheSourceRectangle) {
    SpriteSceneNode* node = atlas(20, 20);
    ASSERT_EQ(node->getFrameCount(), 3u);
    EXPECT_EQ(node->mFrameList, (std::vector<int>{0, 1, 2}));
    node->mFrameIndex = 1;
    draw();
    EXPECT_TRUE(KXTest::nearColor(pixel(40, 40), kGreen)) << std::hex << pixel(40, 40);

    for (int outOfRange : {-1, 3}) {
        // Index -1 and index 3 both fall outside the three entries, so the source rectangle stays
        // at green's (4,0,8,4) from index 1.
        node->mFrameIndex = outOfRange;
        draw();
        EXPECT_EQ(node->mSrcRect, KX::Rect(4, 0, 8, 4)) << "index " << outOfRange << " keeps the last rectangle";
    }
    node->mFrameIndex = 0;
    // texPos shifts only the drawn rectangle by 8 texels. The source stays on the red cell, while
    // the draw shows the blue cell at (8,0,12,4).
    node->mTexPos = KX::Vector2<float>(8.0f, 0.0f);
    draw();
    EXPECT_EQ(node->mSrcRect, KX::Rect(0, 0, 4, 4));
    EXPECT_EQ(node->mDrawRect, KX::Rect(8, 0, 12, 4));
    EXPECT_TRUE(KXTest::nearColor(pixel(40, 40), kBlue)) << "texPos moves the drawn rectangle only";

    SpriteSceneNode* stepped = atlas(100, 20);
    // Step 0 reads as 1 and appends three more entries, giving 6. The Empty table and the unknown
    // table add nothing.
    stepped->loadFrameTable(AE::FrameRange{0, 2, 0}, "Atlas");
    EXPECT_EQ(stepped->getFrameCount(), 6u) << "step 0 reads as 1 and appends to the table";
    stepped->loadFrameTable(AE::FrameRange{0, 0, 1}, "Empty");
    stepped->loadFrameTable(AE::FrameRange{0, 0, 1}, "NoSuchTable");
    EXPECT_EQ(stepped->getFrameCount(), 6u);
    // Range 1..9 stops at the table's last entry, so it adds entries 1 and 2, giving 8. The last
    // of them is the blue cell.
    stepped->loadFrameTable(AE::FrameRange{1, 9, 1}, "Atlas");
    ASSERT_EQ(stepped->getFrameCount(), 8u) << "a range past the table ends at its last entry";
    EXPECT_EQ(stepped->getFrameRect(7), KX::Rect(8, 0, 12, 4));
    EXPECT_EQ(stepped->mFrameList.back(), 2);
}

TEST_F(SpriteNodeTest, AnimatedFrameIndexInterpolatesOnlyWhenAsked) {
    SpriteSceneNode* node = atlas(20, 20);
    KX::Matrix3 identity;
    for (bool animated : {false, true}) {
        // Two keys, at frames 0 and 24, with frame indices 0 and 4 (the track reads back 4 at key
        // 1). The second pass of the loop writes over the same two frames.
        node->setFrameKey(20, 20, 0, 0, 1, 1, KX::Color(0xFFFFFFFFu), 0, 0, 0, 0, 0, 0, identity, animated, false,
                          KX::Rect(), 0);
        node->setFrameKey(20, 20, 0, 0, 1, 1, KX::Color(0xFFFFFFFFu), 0, 0, 0, 4, 0, 0, identity, animated, false,
                          KX::Rect(), 24);
        node->setFrame(0);
        node->setFrame(12);
        node->setFrame(12);
        // Frame 12 is halfway between the keys, so the interpolated index is 2 when the animated
        // flag is set. Otherwise it stays at 0.
        EXPECT_EQ(node->mFrameIndex, animated ? 2 : 0) << animated;
    }
    AE::SceneNodeAnimation& track = *node->mAnimation;
    EXPECT_FLOAT_EQ(track.getFloatKey("scaleX", 0), 1.0f);
    EXPECT_EQ(track.getIntKey("frameIndex", 1), 4);
}

TEST_F(SpriteNodeTest, HitTestCoversTheTurnedRectangleAndNotMirroredNodes) {
    // The 40 x 20 node covers x 50..90 and y 50..70 with both edges included, so (90,70) hits
    // while (91,60) and (60,75) miss.
    SpriteSceneNode* node = textured("red_png", 50, 50, 40, 20, nullptr);
    root->update(0.0f);
    struct Case {
        float x, y;
        bool hit;
    };
    for (const Case& c : {Case{50, 50, true}, Case{90, 70, true}, Case{91, 60, false}, Case{60, 75, false}}) {
        EXPECT_EQ(node->hitTest(c.x, c.y, true), c.hit) << c.x << "," << c.y;
    }
    // A quarter turn about its origin at (50,50) maps the node to x 30..50 and y 50..90. So
    // (45,80) is inside and (70,60) is outside.
    node->setRotation(90.0f);
    root->update(0.0f);
    EXPECT_TRUE(node->hitTest(45, 80, true)) << "turned a quarter about its origin";
    EXPECT_FALSE(node->hitTest(70, 60, true));
    node->setRotation(0.0f);
    // A mirrored node (scale -1) and a flattened one (scale 0) both miss, even with the flag off.
    for (float scale : {-1.0f, 0.0f}) {
        node->setScaleX(scale);
        root->update(0.0f);
        EXPECT_FALSE(node->hitTest(50, 50, false)) << "scale " << scale;
    }
    node->setScaleX(1.0f);
    // At alpha 0, hitTest misses when its third argument is true and hits when it is false.
    node->mColor = KX::Color::fromBytes(255, 255, 255, 0);
    root->update(0.0f);
    EXPECT_FALSE(node->hitTest(60, 60, true));
    EXPECT_TRUE(node->hitTest(60, 60, false));
}

TEST_F(SpriteNodeTest, ClonesCopyTheTableAndSurviveAMissingSprite) {
    SpriteSceneNode* node = atlas(20, 20);
    node->mBlendMode = 2;
    // The clone has type 1 and copies the frame table and blend mode. It gets its own sprite
    // object rather than sharing the original's.
    std::unique_ptr<AE::ISceneNode> copy(node->clone(nullptr));
    ASSERT_EQ(copy->getType(), 1);
    SpriteSceneNode* clone = static_cast<SpriteSceneNode*>(copy.get());
    EXPECT_EQ(clone->getFrameCount(), 3u);
    EXPECT_EQ(clone->getFrameRect(2), KX::Rect(8, 0, 12, 4));
    EXPECT_EQ(clone->mBlendMode, 2);
    EXPECT_NE(clone->getSprite(), node->getSprite());

    // Without a sprite and without a texture name: an empty sprite, no fatal load.
    SpriteSceneNode bare;
    bare.setSprite(nullptr);
    std::unique_ptr<AE::ISceneNode> bareCopy(bare.clone(nullptr));
    EXPECT_NE(static_cast<SpriteSceneNode*>(bareCopy.get())->getSprite(), nullptr);
    EXPECT_FALSE(bare.hitTest(0, 0, false));

    KX::MemoryBinaryStream stream;
    // Reading the state back rebuilds the sprite from its script and table name, and restores the
    // three-entry table and the blend mode.
    node->writeState(stream, false);
    SpriteSceneNode read;
    ASSERT_TRUE(read.readState(stream));
    EXPECT_EQ(read.getFrameCount(), 3u);
    EXPECT_EQ(read.mBlendMode, 2);
    EXPECT_NE(read.getSprite(), nullptr) << "rebuilt from its script and table";
}

// A named texture the content lacks is not softened into a blank sprite:
// copying the node or reading its state back asks for it and stops, naming it.
TEST_F(SpriteNodeTest, ANamedTextureTheContentLacksIsFatalOnCopyAndStateRead) {
    // The threadsafe death-test style re-runs the test binary in a child process for each fatal
    // check.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    SpriteSceneNode lost;
    lost.setSprite(nullptr);
    lost.mFileName = "missing_png";
    lost.mTableName = "default";
    KX::MemoryBinaryStream stream;
    lost.writeState(stream, false);
    // Both the clone and readState must stop with a fatal error whose message names the missing
    // texture.
    KXTEST_EXPECT_FATAL(delete lost.clone(nullptr), "missing_png");
    KXTEST_EXPECT_FATAL(SpriteSceneNode().readState(stream), "missing_png");
}

// Inserting into a track without keys keys the node's own values; a plain
// snapshot sets only the plain part; a record cut between the sprite's file
// and table names does not make a sprite from the names of two records.
TEST_F(SpriteNodeTest, EmptyTracksPlainSnapshotsAndCutRecords) {
    SpriteSceneNode* node = atlas(20, 30);
    node->mBlendMode = 2;
    // With no keys in the track, inserting at frame 4 stores the node's own values, such as posY
    // 30 and blend mode 2.
    node->insertCurrentKey(4);
    AE::SceneNodeAnimation& track = *node->mAnimation;
    ASSERT_EQ(track.mKeyFrames, (std::vector<int32_t>{4}));
    EXPECT_FLOAT_EQ(track.getFloatKey("posY", 0), 30.0f);
    EXPECT_EQ(track.getIntKey("blendMode", 0), 2);

    AE::ISceneNode plain;
    plain.mPosX = 7.0f;
    std::unique_ptr<AE::ISceneNodeData> snapshot(plain.createNodeData(false));
    // The snapshot of a plain node changes only the plain fields such as position. Blend mode and
    // the frame table stay as they were.
    node->setNodeData(*snapshot);
    EXPECT_FLOAT_EQ(node->mPosX, 7.0f);
    EXPECT_EQ(node->mBlendMode, 2);
    EXPECT_EQ(node->getFrameCount(), 3u);

    KX::MemoryBinaryStream whole;
    node->writeState(whole, false);
    const std::vector<uint8_t>& bytes = whole.bytes();
    const std::string fileName = "sprites_lua";
    // Finds the sprite's file name in the written record and keeps it plus one byte after it. That
    // cuts the record before the table name.
    auto at = std::search(bytes.begin(), bytes.end(), fileName.begin(), fileName.end());
    ASSERT_NE(at, bytes.end());
    KX::MemoryBinaryStream cut(std::vector<uint8_t>(bytes.begin(), at + long(fileName.size()) + 1));
    SpriteSceneNode read;
    read.loadTexture("white_png");
    read.mTableName = "default";
    KX::Sprite* before = read.getSprite();
    // The failed read must leave the white sprite in place rather than pairing this file name with
    // the old table name.
    EXPECT_FALSE(read.readState(cut));
    EXPECT_EQ(read.getSprite(), before);
}

TEST_F(SpriteNodeTest, SetKeyTakesSpriteValuesFromTheRightPlace) {
    SpriteSceneNode* node = atlas(0, 0);
    node->mBlendMode = 1;
    node->mFrameIndex = 2;
    AE::IFrameData plain;
    // The first key has no earlier key, so it takes blend mode 1 and frame index 2 from the node.
    // The second key repeats the first, even though the node's blend mode is now 0.
    node->setKey(0, plain);
    node->mBlendMode = 0;
    node->setKey(10, plain);
    AE::SceneNodeAnimation& track = *node->mAnimation;
    EXPECT_EQ(track.getIntKey("blendMode", 0), 1) << "the first key takes the node's values";
    EXPECT_EQ(track.getIntKey("blendMode", 1), 1) << "a later one repeats the key before";
    EXPECT_EQ(track.getIntKey("frameIndex", 1), 2);
    AE::SpriteFrameData sprite;
    sprite.mBlendMode = 2;
    sprite.mClipEnabled = true;
    sprite.mClipRectR = 7.0f;
    node->setKey(20, sprite);
    EXPECT_EQ(track.getIntKey("blendMode", 2), 2);
    EXPECT_TRUE(track.getBoolKey("clipEnabled", 2));
    EXPECT_FLOAT_EQ(track.getFloatKey("clipRectR", 2), 7.0f);
    // Copying the key at frame 20 to frame 30 adds a fourth key with the same values.
    node->copyKey(20, 30);
    EXPECT_EQ(track.getIntKey("blendMode", 3), 2);
    node->insertCurrentKey(20);
    EXPECT_EQ(track.mKeyFrames.size(), 4u) << "a key already there is left alone";
}

// The engine's render system is the scene cameras' target: a playing camera
// of the scene moves what its nodes draw, and the frame ends with the
// camera the scene found.
TEST_F(SpriteNodeTest, AMovieCameraOfTheSceneMovesThePicture) {
    textured("red_png", 20, 20, 40, 40, nullptr);
    AE::MovieCamera* camera = new AE::MovieCamera();
    root->addChild(camera, true);
    camera->writeKey(0, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f);
    // Only the second camera key uses -100, and with the camera playing the test expects the red
    // square 100 pixels further right, at 120..160.
    camera->addActivationFrame(0);
    draw();
    EXPECT_TRUE(KXTest::nearColor(pixel(40, 40), kRed)) << "a camera that is not playing shows nothing";
    EXPECT_EQ(pixel(140, 40), kBlack);

    camera->writeKey(0, 0.0f, -100.0f, 0.0f, 1.0f, 1.0f);
    camera->mPlaying = true;
    root->update(0.1f);
    draw();
    ASSERT_EQ(root->mActiveCamera, camera);
    EXPECT_EQ(pixel(40, 40), kBlack) << "the camera moved the picture away";
    EXPECT_TRUE(KXTest::nearColor(pixel(140, 40), kRed)) << std::hex << pixel(140, 40);
    // After the scene is drawn, the render system's camera is back to a default CameraState.
    EXPECT_EQ(rs->getCamera(), KX::CameraState()) << "drawing the scene restores the camera";
}

} // namespace
