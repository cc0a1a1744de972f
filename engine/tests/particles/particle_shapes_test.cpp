/*
 * Checks where each emitter shape places its births. A fixture helper fills a 200-slot pool in one
 * update with a fixed random seed and collects every position. The tests compare those positions
 * against the box, quad, circle and point geometry, rotated or offset as set.
 */
#include "kx_crt_rand.h"
#include "particle_fixtures.h"
#include "particles/particle_box_emitter.h"
#include "particles/particle_circle_emitter.h"
#include "particles/particle_fx.h"
#include "particles/particle_point_emitter.h"
#include "particles/particle_quad_emitter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using KXTest::setUpEndless;

class ParticleShapesTest : public KXTest::ParticleServices {
protected:
    // Births of 200 particles in one update; returns their positions.
    std::vector<KX::Vector2<float>> births(KX::ParticleEmitter& emitter) {
        // The fixed seed makes the random births repeat from run to run.
        KX::crtSrand(1234);
        // At 100000 per second, a 0.01 s step covers 1000 births, so the 200-slot pool always
        // fills.
        setUpEndless(emitter, 100000.0f, 100.0f, 200);
        emitter.prepare();
        emitter.update(0.01f);
        EXPECT_EQ(200, emitter.aliveCount());
        std::vector<KX::Vector2<float>> points;
        for (int i = 0; i < emitter.mCapacity; ++i) {
            points.push_back(emitter.mParticles[i].position);
        }
        return points;
    }
};

TEST_F(ParticleShapesTest, BoxTurnsAboutTheEmitterOrigin) {
    struct Case {
        KX::Rect rect;
        float angle;
        KX::Rect bounds; // where the births must fall
    } cases[] = {
        {KX::Rect(0, 0, 100, 50), 0.0f, KX::Rect(0, 0, 100, 50)},
        {KX::Rect(0, 0, 100, 50), 90.0f, KX::Rect(-50, 0, 0, 100)},
        // A rectangle away from the origin swings about the origin, not its centre.
        {KX::Rect(10, 0, 20, 10), 180.0f, KX::Rect(-20, -10, -10, 0)},
    };
    for (const Case& c : cases) {
        KX::ParticleBoxEmitter emitter;
        emitter.mRect = c.rect;
        // The rectangle is given as left, top, right, bottom and turned by mRectAngle degrees
        // about the emitter origin. At 90 degrees a point (x, y) goes to (-y, x), so x 0..100 and
        // y 0..50 become x -50..0 and y 0..100.
        emitter.mRectAngle = c.angle;
        KX::Vector2<float> low(1e9f, 1e9f), high(-1e9f, -1e9f);
        for (const auto& p : births(emitter)) {
            EXPECT_TRUE(p.x >= c.bounds.left - 1e-3f && p.x <= c.bounds.right + 1e-3f) << p.x << " at " << c.angle;
            EXPECT_TRUE(p.y >= c.bounds.top - 1e-3f && p.y <= c.bounds.bottom + 1e-3f) << p.y << " at " << c.angle;
            low = KX::Vector2<float>(std::min(low.x, p.x), std::min(low.y, p.y));
            high = KX::Vector2<float>(std::max(high.x, p.x), std::max(high.y, p.y));
        }
        // The births spread over the whole rectangle.
        EXPECT_GT(high.x - low.x, 0.9f * c.bounds.width()) << c.angle;
        // Spreading over 90 % of each side rules out births bunched in one part of the rectangle.
        EXPECT_GT(high.y - low.y, 0.9f * c.bounds.height()) << c.angle;
    }
}

TEST_F(ParticleShapesTest, QuadFillsItsCorners) {
    KX::ParticleQuadEmitter square;
    square.mPointLeftTop = KX::Vector2<float>(0, 0);
    square.mPointLeftBottom = KX::Vector2<float>(0, 10);
    square.mPointRightTop = KX::Vector2<float>(10, 0);
    square.mPointRightBottom = KX::Vector2<float>(10, 10);
    KX::Vector2<float> sum;
    for (const auto& p : births(square)) {
        EXPECT_TRUE(p.x >= -1e-4f && p.x <= 10.0001f && p.y >= -1e-4f && p.y <= 10.0001f) << p.x << "," << p.y;
        sum += p;
    }
    // For the square, the mean birth lies near its centre (5, 5).
    EXPECT_NEAR(5.0f, sum.x / 200.0f, 0.75f);
    EXPECT_NEAR(5.0f, sum.y / 200.0f, 0.75f);

    // A parallelogram: every birth is LB + r1 (RB - LB) + r2 (LT - LB).
    KX::ParticleQuadEmitter slanted;
    slanted.mPointLeftBottom = KX::Vector2<float>(0, 0);
    slanted.mPointRightBottom = KX::Vector2<float>(10, 0);
    slanted.mPointLeftTop = KX::Vector2<float>(5, -10);
    slanted.mPointRightTop = KX::Vector2<float>(15, -10);
    for (const auto& p : births(slanted)) {
        // With LT - LB = (5, -10) and RB - LB = (10, 0), y gives r2 = -y / 10 and the rest of x
        // gives r1, and both must stay in 0..1.
        float r2 = -p.y / 10.0f;
        float r1 = (p.x - 5.0f * r2) / 10.0f;
        EXPECT_TRUE(r1 >= -1e-4f && r1 <= 1.0001f && r2 >= -1e-4f && r2 <= 1.0001f) << p.x << "," << p.y;
    }

    // All four corners on one line: no crash, whatever position comes out.
    KX::ParticleQuadEmitter flat;
    flat.mPointLeftBottom = KX::Vector2<float>(0, 0);
    flat.mPointRightBottom = KX::Vector2<float>(10, 0);
    flat.mPointRightTop = KX::Vector2<float>(20, 0);
    // Only the crash-free run is checked here; the positions are not.
    births(flat);
}

TEST_F(ParticleShapesTest, CircleAndPointPlaceAboutTheOrigin) {
    KX::ParticleCircleEmitter disc;
    disc.mRadius = 10.0f;
    float farthest = 0.0f;
    for (const auto& p : births(disc)) {
        EXPECT_LE(p.length(), 10.0001f);
        farthest = std::max(farthest, p.length());
    }
    // A birth beyond radius 9 shows that births reach out towards the rim, not only the centre.
    EXPECT_GT(farthest, 9.0f);

    KX::ParticleCircleEmitter dot;
    // With the radius left as constructed, every birth lands on the origin.
    for (const auto& p : births(dot)) {
        EXPECT_EQ(KX::Vector2<float>(), p);
    }

    KX::ParticlePointEmitter point;
    point.mPosition = KX::Vector2<float>(4, 4);
    // Local births of a point emitter sit at the origin regardless of mPosition.
    for (const auto& p : births(point)) {
        EXPECT_EQ(KX::Vector2<float>(), p);
    }
}

TEST_F(ParticleShapesTest, GlobalPointBirthsLandOnTheEffectAndEmitterOffset) {
    KX::ParticleFX effect;
    auto* point = new KX::ParticlePointEmitter;
    effect.mParticleEmitters.push_back(point);
    effect.mPosition = KX::Vector2<float>(200, 100);
    point->mPosition = KX::Vector2<float>(-5, 5);
    point->mGlobalCoords = true;
    setUpEndless(*point, 1000.0f, 10.0f, 3);
    effect.onLoaded();
    effect.update(0.01f);
    ASSERT_EQ(3, point->aliveCount());
    for (int i = 0; i < 3; ++i) {
        // Global births land at the effect position plus the emitter offset: (200, 100) + (-5, 5)
        // = (195, 105).
        EXPECT_EQ(KX::Vector2<float>(195, 105), point->mParticles[i].position);
    }
}

} // namespace
