#include "oriented_rect.h"

#include "math_helpers.h"

#include <cmath>

namespace KX {

OrientedRect::OrientedRect(float half1, float half2, const Vector2<float>& centre, float angleDegrees)
    : mCentre(centre), mHalf1(half1), mHalf2(half2) {
    Vector2<float> origin(0.0f, 0.0f);
    mAxis1 = rotatePoint(Vector2<float>(1.0f, 0.0f), origin, angleDegrees);
    mAxis2 = rotatePoint(Vector2<float>(0.0f, -1.0f), origin, angleDegrees);
}

namespace {

float dot(const Vector2<float>& a, const Vector2<float>& b) { return a.x * b.x + a.y * b.y; }

void project(const OrientedRect& r, const Vector2<float>& n, float& lo, float& hi) {
    float c = dot(r.mCentre, n);
    float e = std::fabs(dot(r.mAxis1, n)) * r.mHalf1 + std::fabs(dot(r.mAxis2, n)) * r.mHalf2;
    lo = c - e;
    hi = c + e;
}

bool separatedAlong(const OrientedRect& a, const OrientedRect& b, const Vector2<float>& n) {
    float aLo, aHi, bLo, bHi;
    project(a, n, aLo, aHi);
    project(b, n, bLo, bHi);
    return bHi < aLo || aHi < bLo;
}

} // namespace

bool OrientedRect::intersects(const OrientedRect& a, const OrientedRect& b) {
    return !(separatedAlong(a, b, a.mAxis1) || separatedAlong(a, b, a.mAxis2) || separatedAlong(a, b, b.mAxis1) ||
             separatedAlong(a, b, b.mAxis2));
}

} // namespace KX
