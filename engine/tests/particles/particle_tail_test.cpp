#include "particles/particle_tail.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class ParticleTailTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings.mMaxSegments = 20;
        settings.ringSize = settings.mMaxSegments + 7;
        settings.mHeadSize = 10;
        settings.mHeadSizeTex = 4;
        settings.mMinDistSegments = 5;
        settings.textureWidth = 32;
        settings.textureHeight = 8;
        tail.init(nullptr, &settings);
        tail.setWidth(2.0f);
    }

    // Total length of the segments behind the head.
    float body() const { return tail.bodyLength(); }
    const KX::ParticleTailSegment& oldest() const { return tail.segmentBehindHead(tail.count() - 1); }

    KX::ParticleTailSettings settings;
    KX::ParticleTail tail;
};

TEST_F(ParticleTailTest, AParticleThatBarelyMovesHasNoTrail) {
    for (int i = 0; i < 20; ++i) {
        tail.update(0.05f, KX::Vector2<float>(0.05f * float(i % 2), 0.09f));
    }
    EXPECT_EQ(0, tail.count());
}

TEST_F(ParticleTailTest, SegmentsAreLaidOnceTheHeadIsFarEnoughFromTheAnchor) {
    tail.update(0.05f, KX::Vector2<float>(1, 0)); // starts: three empty segments
    EXPECT_EQ(3, tail.count());
    EXPECT_EQ(KX::Vector2<float>(1, 0), tail.anchor());
    tail.update(0.05f, KX::Vector2<float>(5, 0));
    int before = tail.count();
    // 11 from the anchor is not enough (half the head 5, plus 5, plus 1).
    tail.update(0.05f, KX::Vector2<float>(12, 0));
    EXPECT_EQ(before, tail.count());
    tail.update(0.05f, KX::Vector2<float>(12.5f, 0));
    EXPECT_EQ(before + 1, tail.count());
    EXPECT_NEAR(7.5f, tail.anchor().x, 1e-5); // the new head's start
    const KX::ParticleTailSegment& head = tail.segmentBehindHead(0);
    EXPECT_NEAR(7.5f, head.start.x, 1e-5);
    EXPECT_NEAR(17.5f, head.end.x, 1e-5);
    EXPECT_EQ(28.0f, head.u0);
    EXPECT_EQ(32.0f, head.u1);
    // The ribbon is the width to each side of the centre line.
    EXPECT_NEAR(2.0f, head.c0.y, 1e-5);
    EXPECT_NEAR(-2.0f, head.c3.y, 1e-5);
}

// A head that stands on its anchor (a trail just started, then frozen) has
// no direction: its geometry stays where it is rather than turning to NaN.
TEST_F(ParticleTailTest, AHeadOnItsAnchorKeepsFiniteCorners) {
    tail.update(0.05f, KX::Vector2<float>(1, 0));
    ASSERT_EQ(KX::Vector2<float>(1, 0), tail.anchor());
    for (float dt : {0.05f, 0.0f}) {
        tail.update(dt, KX::Vector2<float>(1, 0));
        for (int k = 0; k < 2; ++k) {
            const KX::ParticleTailSegment& s = tail.segmentBehindHead(k);
            for (const KX::Vector2<float>& c : {s.start, s.end, s.c0, s.c1, s.c2, s.c3}) {
                EXPECT_TRUE(std::isfinite(c.x) && std::isfinite(c.y)) << "dt " << dt << " segment " << k;
            }
        }
    }
}

TEST_F(ParticleTailTest, TheEndRetractsAtTheFadeSpeed) {
    settings.mMinDistSegments = 0;
    for (int x = 1; x <= 60; x += 3) {
        tail.update(0.05f, KX::Vector2<float>(float(x), 0));
    }
    ASSERT_GT(tail.count(), 4);
    settings.mFadeSpeed = 20.0f;
    KX::Vector2<float> still(58, 0);
    tail.update(0.05f, still);
    float length = body();
    int count = tail.count();
    tail.update(0.05f, still);
    EXPECT_NEAR(length - 1.0f, body(), 1e-3);
    EXPECT_EQ(count, tail.count());
    // The body's texture runs from the head's columns down to 0 at the end.
    EXPECT_NEAR(0.0f, oldest().u0, 1e-3);
    EXPECT_NEAR(28.0f, tail.segmentBehindHead(1).u1, 1e-3);
    // Retracting past a whole segment drops it and shortens the next.
    float first = oldest().length;
    count = tail.count();
    settings.mFadeSpeed = (first + 0.5f) / 0.05f;
    tail.update(0.05f, still);
    EXPECT_EQ(count - 1, tail.count());
}

TEST_F(ParticleTailTest, ALongTrailChasesAFastHead) {
    settings.mMaxSegments = 3;
    settings.mMinDistSegments = 0;
    settings.mFadeSpeed = 0.0f;
    float x = 0;
    for (int i = 0; i < 30; ++i) {
        x += 10.0f;
        tail.update(0.1f, KX::Vector2<float>(x, 0));
    }
    // Without the chase the body would be nearly 300 long by now; with it
    // the end loses at least 9 of the head's 10 every update.
    EXPECT_LT(body(), 60.0f);
    EXPECT_GT(body(), 20.0f);
    EXPECT_LT(tail.count(), settings.ringSize);
    // A frozen effect advances its tails by 0 while its host may still move
    // it: the long trail keeps its body instead of dividing by the zero step
    // and dropping every segment.
    const int count = tail.count();
    const float length = body();
    tail.update(0.0f, KX::Vector2<float>(x + 10.0f, 0));
    EXPECT_GE(tail.count(), count);
    EXPECT_GE(body(), length - 1e-3f);
}

TEST_F(ParticleTailTest, SharpTurnsDoNotFoldTheRibbon) {
    settings.mMinDistSegments = 0;
    KX::Vector2<float> points[] = {{1, 0}, {10, 0}, {20, 0}, {30, 0}, {31, 1}, {20, 2}, {10, 2}, {0, 2}};
    for (const auto& p : points) {
        tail.update(0.05f, p);
        for (int k = 0; k < tail.count(); ++k) {
            const KX::ParticleTailSegment& s = tail.segmentBehindHead(k);
            KX::Vector2<float> e = s.edgeNormal;
            EXPECT_GE((s.c1.x - s.c0.x) * e.x + (s.c1.y - s.c0.y) * e.y, -1e-3) << k;
            EXPECT_GE((s.c2.x - s.c3.x) * e.x + (s.c2.y - s.c3.y) * e.y, -1e-3) << k;
            EXPECT_TRUE(std::isfinite(s.c0.x) && std::isfinite(s.c2.y)) << k;
        }
    }
}

TEST_F(ParticleTailTest, RingThatIsFullLaysNoMoreSegments) {
    settings.mMaxSegments = 0;
    settings.ringSize = 7;
    tail.init(nullptr, &settings);
    settings.mMinDistSegments = 0;
    settings.mMaxSegments = 100; // no chase: the end never retracts
    for (int i = 1; i < 40; ++i) {
        tail.update(0.05f, KX::Vector2<float>(float(i) * 12.0f, 0));
        EXPECT_LE(tail.count(), 7);
    }
    EXPECT_EQ(7, tail.count());
}

} // namespace
