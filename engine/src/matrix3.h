// A 3 by 3 affine matrix for row vectors: (x, y) maps to
// (x*m00 + y*m10 + m20, x*m01 + y*m11 + m21); the third row is the translation.
#pragma once

#include "vector2.h"

namespace KX {

struct Matrix3 {
    float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

    static Matrix3 identity() { return Matrix3(); }
    static Matrix3 translation(float x, float y);
    static Matrix3 scaling(float sx, float sy);
    // Rotation by an angle in degrees.
    static Matrix3 rotation(float degrees);

    // Applies this, then second.
    Matrix3 operator*(const Matrix3& second) const;

    Vector2<float> transformPoint(const Vector2<float>& p) const {
        return Vector2<float>(p.x * m[0][0] + p.y * m[1][0] + m[2][0], p.x * m[0][1] + p.y * m[1][1] + m[2][1]);
    }

    bool operator==(const Matrix3& o) const;

    // The general 3x3 inverse: adjugate times the reciprocal of the
    // determinant, rounded to float first. A singular matrix is not detected;
    // callers pass camera and node matrices, which are invertible.
    static void inverse(const Matrix3& source, Matrix3& result);
};

} // namespace KX
