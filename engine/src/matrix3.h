// A 3 by 3 affine matrix for row vectors: (x, y) maps to
// (x*m00 + y*m10 + m20, x*m01 + y*m11 + m21); the third row is the translation.
#pragma once

#include "vector2.h"

namespace KX {

struct Matrix3 {
    float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

    static Matrix3 identity() { return Matrix3(); }
    static Matrix3 translation(float x, float y) {
        Matrix3 r;
        r.m[2][0] = x;
        r.m[2][1] = y;
        return r;
    }
    static Matrix3 scaling(float sx, float sy) {
        Matrix3 r;
        r.m[0][0] = sx;
        r.m[1][1] = sy;
        return r;
    }
    // Rotation by an angle in degrees.
    static Matrix3 rotation(float degrees);

    // Applies this, then second. Written out and inline so that products
    // with translation and scaling matrices lose their exact multiplications
    // by one; the arithmetic and its order are the same in every case.
    Matrix3 operator*(const Matrix3& second) const {
        const float(&a)[3][3] = m;
        const float(&b)[3][3] = second.m;
        Matrix3 r;
        r.m[0][0] = a[0][0] * b[0][0] + a[0][1] * b[1][0] + a[0][2] * b[2][0];
        r.m[0][1] = a[0][0] * b[0][1] + a[0][1] * b[1][1] + a[0][2] * b[2][1];
        r.m[0][2] = a[0][0] * b[0][2] + a[0][1] * b[1][2] + a[0][2] * b[2][2];
        r.m[1][0] = a[1][0] * b[0][0] + a[1][1] * b[1][0] + a[1][2] * b[2][0];
        r.m[1][1] = a[1][0] * b[0][1] + a[1][1] * b[1][1] + a[1][2] * b[2][1];
        r.m[1][2] = a[1][0] * b[0][2] + a[1][1] * b[1][2] + a[1][2] * b[2][2];
        r.m[2][0] = a[2][0] * b[0][0] + a[2][1] * b[1][0] + a[2][2] * b[2][0];
        r.m[2][1] = a[2][0] * b[0][1] + a[2][1] * b[1][1] + a[2][2] * b[2][1];
        r.m[2][2] = a[2][0] * b[0][2] + a[2][1] * b[1][2] + a[2][2] * b[2][2];
        return r;
    }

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
