#pragma once

#include "vector2.h"

namespace KX {

// pi / 180 in single precision; every rotation given in degrees uses it.
constexpr float kDegreesToRadians = 0.0174532924f;

float cosf(float radians);
float sinf(float radians);

// Rotates p about centre by an angle in degrees.
Vector2<float> rotatePoint(const Vector2<float>& p, const Vector2<float>& centre, float degrees);
void rotatePointInPlace(Vector2<float>& p, float degrees, float centreX, float centreY);

} // namespace KX
