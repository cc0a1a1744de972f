/*
 * Tests rotated rectangles for overlap with the separating axis test. Each rectangle is a centre,
 * two axes and a half length along each. Two rectangles miss when their projections onto any of
 * the four axes leave a gap. A probe caches a fixed rectangle's projections so an unrotated
 * rectangle can be tested at many centres.
 */
#include "oriented_rect.h"

#include "math_helpers.h"

#include <cmath>

namespace KX {

OrientedRect::OrientedRect(float half1, float half2, const Vector2<float>& centre, float angleDegrees)
    : mCentre(centre), mHalf1(half1), mHalf2(half2) {
    Vector2<float> origin(0.0f, 0.0f);
    // mAxis1 is x turned by the angle and mAxis2 is -y turned; at 0 degrees they are (1, 0) and
    // (0, -1).
    mAxis1 = rotatePoint(Vector2<float>(1.0f, 0.0f), origin, angleDegrees);
    mAxis2 = rotatePoint(Vector2<float>(0.0f, -1.0f), origin, angleDegrees);
}

namespace {

float dot(const Vector2<float>& a, const Vector2<float>& b) { return a.x * b.x + a.y * b.y; }

void project(const OrientedRect& r, const Vector2<float>& n, float& lo, float& hi) {
    float c = dot(r.mCentre, n);
    // Each half length is scaled by how much of its axis lies along n.
    float e = std::fabs(dot(r.mAxis1, n)) * r.mHalf1 + std::fabs(dot(r.mAxis2, n)) * r.mHalf2;
    lo = c - e;
    hi = c + e;
}

bool separatedAlong(const OrientedRect& a, const OrientedRect& b, const Vector2<float>& n) {
    float aLo, aHi, bLo, bHi;
    project(a, n, aLo, aHi);
    project(b, n, bLo, bHi);
    // Touching edges (bHi == aLo) do not separate, so rectangles sharing an edge intersect.
    return bHi < aLo || aHi < bLo;
}

} // namespace

bool OrientedRect::intersects(const OrientedRect& a, const OrientedRect& b) {
    return !(separatedAlong(a, b, a.mAxis1) || separatedAlong(a, b, a.mAxis2) || separatedAlong(a, b, b.mAxis1) ||
             separatedAlong(a, b, b.mAxis2));
}

OrientedRectProbe::OrientedRectProbe(const OrientedRect& fixed, float halfWidth, float halfHeight)
    : mFixed(fixed), mHalfWidth(halfWidth), mHalfHeight(halfHeight) {
    // Axes 2 and 3 are the probe's own axes, the x and -y of an unrotated OrientedRect.
    const Vector2<float> axes[4] = {fixed.mAxis1, fixed.mAxis2, Vector2<float>(1.0f, 0.0f),
                                    Vector2<float>(0.0f, -1.0f)};
    for (int i = 0; i < 4; ++i) {
        project(fixed, axes[i], mFixedLo[i], mFixedHi[i]);
    }
    // This is the probe's extent along each fixed axis, as project would give for axes (1, 0) and
    // (0, -1); only the centre's projection changes per call.
    mExtent1 = std::fabs(fixed.mAxis1.x) * halfWidth + std::fabs(-fixed.mAxis1.y) * halfHeight;
    mExtent2 = std::fabs(fixed.mAxis2.x) * halfWidth + std::fabs(-fixed.mAxis2.y) * halfHeight;
}

bool OrientedRectProbe::intersects(const Vector2<float>& centre) const {
    // Along x and y the moving rectangle spans its centre plus or minus its half size.
    if (centre.x + mHalfWidth < mFixedLo[2] || mFixedHi[2] < centre.x - mHalfWidth) {
        return false;
    }
    // Projection onto (0, -1) negates y.
    if (-centre.y + mHalfHeight < mFixedLo[3] || mFixedHi[3] < -centre.y - mHalfHeight) {
        return false;
    }
    float c1 = dot(centre, mFixed.mAxis1);
    if (c1 + mExtent1 < mFixedLo[0] || mFixedHi[0] < c1 - mExtent1) {
        return false;
    }
    float c2 = dot(centre, mFixed.mAxis2);
    return !(c2 + mExtent2 < mFixedLo[1] || mFixedHi[1] < c2 - mExtent2);
}

} // namespace KX
