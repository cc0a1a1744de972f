/*
 * Wraps the standard float cosine and sine, and rotates 2D points about a centre by an angle in
 * degrees, either returning the new point or overwriting the given one.
 */
#include "math_helpers.h"

#include <cmath>

namespace KX {

float cosf(float radians) { return std::cos(radians); }

float sinf(float radians) { return std::sin(radians); }

Vector2<float> rotatePoint(const Vector2<float>& p, const Vector2<float>& centre, float degrees) {
    float a = degrees * kDegreesToRadians;
    float c = KX::cosf(a);
    float s = KX::sinf(a);
    float dx = p.x - centre.x;
    float dy = p.y - centre.y;
    // For 90 degrees, p (1, 0) about the origin gives (0, 1), up to the rounding of c.
    return Vector2<float>(centre.x + dx * c - dy * s, centre.y + dx * s + dy * c);
}

void rotatePointInPlace(Vector2<float>& p, float degrees, float centreX, float centreY) {
    float a = degrees * kDegreesToRadians;
    float c = KX::cosf(a);
    float s = KX::sinf(a);
    float dx = p.x - centreX;
    float dy = p.y - centreY;
    p.x = centreX + dx * c - dy * s;
    p.y = centreY + dy * c + dx * s;
}

} // namespace KX
