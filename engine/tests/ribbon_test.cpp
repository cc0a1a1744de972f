#include "ribbon.h"
#include "sprite.h"
#include "sprite_manager.h"
#include "video_test_fixture.h"

#include <gtest/gtest.h>

namespace {

using Vec = KX::Vector2<float>;

class RibbonTest : public ::testing::Test {
protected:
    void start(bool withDevice) {
        ASSERT_TRUE(engine.start(withDevice));
        sprite = KX::SpriteManager<KX::Sprite>::checkInstance()->createSpriteFromData(nullptr);
        // Half the strip's width is the sprite's height.
        sprite->setSize(Vec(32.0f, 4.0f));
        sprite->setSrcRect(0, KX::Rect(8.0f, 2.0f, 24.0f, 30.0f), true);
    }

    // Samples the head at each position, one update per position.
    static void trace(KX::Ribbon& ribbon, const std::vector<Vec>& heads, float dt) {
        for (const Vec& head : heads) {
            ribbon.head = head;
            ribbon.update(dt);
        }
    }

    KXTest::VideoEngine engine;
    KX::Sprite* sprite = nullptr;
};

TEST_F(RibbonTest, SamplesOncePerIntervalAndEndsWithTwoPointsAtTheHead) {
    start(false);
    KX::Ribbon ribbon(sprite, 0.00005f, 16, Vec(0.0f, 0.0f));
    ASSERT_EQ(ribbon.getPoints().size(), 16u);
    EXPECT_FLOAT_EQ(ribbon.getHalfWidth(), 4.0f);
    for (int frame = 1; frame <= 3; ++frame) {
        ribbon.head = Vec(float(frame) * 10.0f, 0.0f);
        ribbon.update(1.0f / 60.0f); // every ordinary frame is longer than the interval
        const auto& points = ribbon.getPoints();
        EXPECT_EQ(points[15].x, float(frame) * 10.0f);
        EXPECT_EQ(points[14].x, float(frame) * 10.0f);
        EXPECT_EQ(points[13].x, float(frame - 1) * 10.0f);
    }
    // Shorter than the interval: nothing moves.
    KX::Ribbon slow(sprite, 1.0f, 4, Vec(5.0f, 5.0f));
    slow.head = Vec(50.0f, 50.0f);
    slow.update(0.1f);
    for (const Vec& p : slow.getPoints()) {
        EXPECT_EQ(p.x, 5.0f);
        EXPECT_EQ(p.y, 5.0f);
    }
}

TEST_F(RibbonTest, StraightTrailHasEdgesAcrossItAndBendsAreBisected) {
    start(false);
    KX::Ribbon ribbon(sprite, 0.4f, 5, Vec(0.0f, 0.0f));
    trace(ribbon, {Vec(10, 0), Vec(20, 0), Vec(30, 0), Vec(40, 0), Vec(50, 0)}, 0.11f);
    const auto& points = ribbon.getPoints();
    ASSERT_EQ(points[0].x, 20.0f);
    ASSERT_EQ(points[4].x, 50.0f);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(ribbon.getAngles()[i], 0.0f, 1e-4f) << i;
        EXPECT_NEAR(ribbon.getStrip()[i].left.x, points[i].x, 1e-3f) << i;
        EXPECT_NEAR(ribbon.getStrip()[i].left.y, 4.0f, 1e-3f) << i;
        EXPECT_NEAR(ribbon.getStrip()[i].right.y, -4.0f, 1e-3f) << i;
    }
    EXPECT_FLOAT_EQ(ribbon.pathLength(), 30.0f);

    // A right-angle turn downwards (y grows): the corner's edge lies at 45 degrees.
    KX::Ribbon bend(sprite, 0.4f, 5, Vec(0.0f, 0.0f));
    trace(bend, {Vec(10, 0), Vec(10, 10), Vec(10, 20)}, 0.11f);
    const auto& p = bend.getPoints();
    ASSERT_EQ(p[1].x, 10.0f);
    ASSERT_EQ(p[1].y, 0.0f);
    EXPECT_NEAR(bend.getAngles()[0], 0.0f, 1e-3f);
    EXPECT_NEAR(bend.getAngles()[1], 90.0f, 1e-3f);
    const KX::Ribbon::Edge& corner = bend.getStrip()[1];
    const float d = 4.0f * 0.70710678f;
    EXPECT_NEAR(corner.left.x, 10.0f - d, 1e-3f);
    EXPECT_NEAR(corner.left.y, d, 1e-3f);
    EXPECT_NEAR(corner.right.x, 10.0f + d, 1e-3f);
    EXPECT_NEAR(corner.right.y, -d, 1e-3f);

    // The head's edge lies across the trail (downwards here) like the others,
    // so the strip does not twist into a sliver at its head.
    KX::Ribbon down(sprite, 0.4f, 5, Vec(0.0f, 0.0f));
    trace(down, {Vec(0, 10), Vec(0, 20), Vec(0, 30)}, 0.11f);
    ASSERT_EQ(down.getPoints()[4].y, 30.0f);
    ASSERT_EQ(down.getPoints()[3].y, 30.0f);
    const KX::Ribbon::Edge& head = down.getStrip()[4];
    EXPECT_NEAR(head.left.x, -4.0f, 1e-3f);
    EXPECT_NEAR(head.left.y, 30.0f, 1e-3f);
    EXPECT_NEAR(head.right.x, 4.0f, 1e-3f);
    EXPECT_NEAR(head.right.y, 30.0f, 1e-3f);
}

TEST_F(RibbonTest, TinyRibbonsAndResetAreSafe) {
    start(false);
    for (int count : {0, 1}) {
        KX::Ribbon ribbon(sprite, 0.1f, count, Vec(3.0f, 4.0f));
        ribbon.head = Vec(10.0f, 10.0f);
        ribbon.update(1.0f);
        ribbon.draw(); // nothing to draw and nothing read outside the arrays
        EXPECT_EQ(ribbon.pathLength(), 0.0f);
        EXPECT_EQ(ribbon.getPoints().size(), size_t(count));
    }
    KX::Ribbon ribbon(sprite, 0.4f, 4, Vec(0.0f, 0.0f));
    ribbon.scrollEnabled = true;
    trace(ribbon, {Vec(10, 0), Vec(20, 0)}, 0.2f);
    EXPECT_FLOAT_EQ(ribbon.scroll, 8.0f);
    ribbon.reset(Vec(7.0f, 8.0f));
    EXPECT_FALSE(ribbon.scrollEnabled);
    EXPECT_EQ(ribbon.scroll, 0.0f);
    EXPECT_EQ(ribbon.head.x, 7.0f);
    for (const Vec& p : ribbon.getPoints()) {
        EXPECT_EQ(p.x, 7.0f);
        EXPECT_EQ(p.y, 8.0f);
    }
    KX::Ribbon noSprite(nullptr, 0.4f, 4, Vec(0.0f, 0.0f));
    EXPECT_EQ(noSprite.getHalfWidth(), 0.0f);
    noSprite.draw();
    KX::Ribbon::destroy(new KX::Ribbon(sprite, 0.1f, 3, Vec(0.0f, 0.0f)));
}

TEST_F(RibbonTest, DrawsAStripThatFollowsTheHead) {
    if (!KXP::ensureVideo() || !getenv("DISPLAY")) {
        GTEST_SKIP() << "no display";
    }
    start(true);
    KX::Ribbon ribbon(sprite, 0.4f, 5, Vec(40.0f, 120.0f));
    trace(ribbon, {Vec(40, 120), Vec(100, 120), Vec(160, 120), Vec(220, 120), Vec(280, 120)}, 0.11f);
    engine.frame([&] { ribbon.draw(); });
    // The untextured sprite draws white; the strip is 8 units across the trail.
    EXPECT_EQ(engine.pixel(130, 120), 0xFFFFFFu);
    EXPECT_EQ(engine.pixel(190, 122), 0xFFFFFFu);
    EXPECT_EQ(engine.pixel(130, 130), 0u);
    EXPECT_EQ(engine.pixel(20, 120), 0u);
    // Texture coordinates run along the trail in proportion to distance: the
    // last segment drawn (between the two head points) has no length.
    EXPECT_FLOAT_EQ(sprite->getSrcRect(0).left, 24.0f);
    EXPECT_FLOAT_EQ(sprite->getSrcRect(0).right, 24.0f);
    EXPECT_FLOAT_EQ(sprite->getSrcRect(0).top, 2.0f);

    // The head turns down: the newest part of the strip goes with it.
    trace(ribbon, {Vec(280, 200), Vec(280, 220)}, 0.11f);
    engine.frame([&] { ribbon.draw(); });
    EXPECT_EQ(engine.pixel(280, 170), 0xFFFFFFu);
    EXPECT_EQ(engine.pixel(130, 120), 0u);

    // All points in one place: the source rects collapse to zero width.
    ribbon.reset(Vec(50.0f, 50.0f));
    trace(ribbon, {Vec(50, 50)}, 0.11f);
    engine.frame([&] { ribbon.draw(); });
    EXPECT_EQ(sprite->getSrcRect(0).left, 0.0f);
    EXPECT_EQ(sprite->getSrcRect(0).right, 0.0f);
    EXPECT_EQ(sprite->getSrcRect(0).bottom, 30.0f);
}

} // namespace
