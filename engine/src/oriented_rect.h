// A rectangle with arbitrary orientation, for the visibility tests of the
// board: a centre, two unit axes and the half extents along them.
#pragma once

#include "vector2.h"

namespace KX {

struct OrientedRect {
    Vector2<float> mCentre;
    Vector2<float> mAxis1 = Vector2<float>(1.0f, 0.0f);
    Vector2<float> mAxis2 = Vector2<float>(0.0f, -1.0f);
    float mHalf1 = 0.0f;
    float mHalf2 = 0.0f;

    OrientedRect() = default;
    // Axes (1, 0) and (0, -1) turned by the angle (degrees) about the origin.
    OrientedRect(float half1, float half2, const Vector2<float>& centre, float angleDegrees);

    // Separating-axis test over the four axes; touching counts as overlapping.
    static bool intersects(const OrientedRect& a, const OrientedRect& b);
};

// The same test for many rectangles of one size with the axes (1, 0) and
// (0, -1) against one fixed rectangle (grid cells against a view): the
// projections that do not depend on the moving centre are made once.
class OrientedRectProbe {
public:
    OrientedRectProbe(const OrientedRect& fixed, float halfWidth, float halfHeight);
    bool intersects(const Vector2<float>& centre) const;

private:
    OrientedRect mFixed;
    float mHalfWidth;
    float mHalfHeight;
    float mFixedLo[4];
    float mFixedHi[4];
    // The moving rectangle's extent along each of the fixed one's axes.
    float mExtent1;
    float mExtent2;
};

} // namespace KX
