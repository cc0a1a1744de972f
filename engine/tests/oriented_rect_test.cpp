/*
 * Tests OrientedRect overlap, its agreement with OrientedRectProbe over a grid of cells at several
 * angles, and Matrix3's full 3×3 inverse.
 */
#include "matrix3.h"
#include "oriented_rect.h"

#include <gtest/gtest.h>

namespace {

using KX::OrientedRect;
using KX::Vector2;

TEST(OrientedRect, SeparatingAxesAndTouching) {
    // The size arguments act as half-extents: two 10-wide halves meet at x = 20, which counts as
    // overlap, while 20.01 separates and a y gap of 10.5 exceeds 5 + 5.
    OrientedRect a(10, 5, Vector2<float>(0, 0), 0);
    EXPECT_TRUE(OrientedRect::intersects(a, OrientedRect(10, 5, Vector2<float>(20, 0), 0))) << "touching overlaps";
    EXPECT_FALSE(OrientedRect::intersects(a, OrientedRect(10, 5, Vector2<float>(20.01f, 0), 0)));
    EXPECT_FALSE(OrientedRect::intersects(a, OrientedRect(10, 5, Vector2<float>(0, 10.5f), 0)));
    // A diamond beside the corner: the bounding boxes overlap, the shapes do not.
    OrientedRect diamond(5, 5, Vector2<float>(17, 11), 45);
    EXPECT_FALSE(OrientedRect::intersects(a, diamond));
    EXPECT_NEAR(diamond.mAxis1.x, 0.7071f, 1e-4f);
    EXPECT_NEAR(diamond.mAxis2.y, -0.7071f, 1e-4f);
}

TEST(OrientedRect, ProbeAgreesWithTheGeneralTest) {
    for (float angle : {0.0f, 17.0f, 45.0f, -60.0f, 90.0f}) {
        OrientedRect view(300, 200, Vector2<float>(400, 300), angle);
        KX::OrientedRectProbe probe(view, 40, 25);
        for (float y = -200; y <= 800; y += 13.7f) {
            for (float x = -200; x <= 1000; x += 11.3f) {
                OrientedRect cell(40, 25, Vector2<float>(x, y), 0);
                // ASSERT stops at the first disagreement, so one wrong angle does not flood the
                // output.
                ASSERT_EQ(probe.intersects(Vector2<float>(x, y)), OrientedRect::intersects(cell, view))
                    << angle << " at " << x << "," << y;
            }
        }
    }
}

TEST(Matrix3, InverseOfTheGeneralMatrix) {
    KX::Matrix3 m = KX::Matrix3::translation(-50, 20) * KX::Matrix3::scaling(2, 0.5f) * KX::Matrix3::rotation(30) *
                    KX::Matrix3::translation(512, 384);
    m.m[0][2] = 0.001f; // not affine: the full 3x3 inverse is needed
    KX::Matrix3 inv;
    KX::Matrix3::inverse(m, inv);
    KX::Matrix3 product = m * inv;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(product.m[r][c], r == c ? 1.0f : 0.0f, 1e-4f) << r << c;
        }
    }
    KX::Matrix3::inverse(inv, inv);
    // Inverting in place must give back m; the looser tolerance covers error from two inversions.
    EXPECT_NEAR(inv.m[2][0], m.m[2][0], 1e-2f) << "source and result may be one matrix";
}

} // namespace
