// The 2D affine transform functions of the scene graph: compose a node's local
// matrix from its values, split a matrix back into values, and helpers.
#pragma once

#include "matrix3.h"
#include "vector2.h"

namespace KX {

// Float pi and its multiples as the scene graph uses them.
constexpr float kPi = 3.1415925f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kRadiansToDegrees = 57.295776f;

// T(-pivot) * S(scale) * shear * R(angle) * T(pivot + position).
Matrix3 composeTransform(const Matrix3& shear, const Vector2<float>& scale, const Vector2<float>& pivot,
                         const Vector2<float>& position, float angleDegrees);

struct DecomposedTransform {
    Vector2<float> position;
    Vector2<float> scale;
    Matrix3 shear;
    float rotation = 0.0f; // radians
};

// Splits an affine matrix built around the pivot; the angle is placed in the
// same turn as the previous rotation (degrees).
DecomposedTransform decomposeTransform(const Matrix3& matrix, const Vector2<float>& pivot,
                                       float previousRotationDegrees);

float getMatrixAngle(const Matrix3& matrix);
float wrapAngle(float a, float reference);
Vector2<float> intersectLines(const Vector2<float>& d1, const Vector2<float>& p, const Vector2<float>& d2);

// Inverse of an affine matrix; a singular matrix gives the identity.
Matrix3 inverseAffine(const Matrix3& matrix);

} // namespace KX
