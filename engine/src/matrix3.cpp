/*
 * Builds rotation matrices, compares matrices element by element, and inverts a general 3 by 3
 * matrix through its cofactors.
 */
#include "matrix3.h"

#include "math_helpers.h"

namespace KX {

Matrix3 Matrix3::rotation(float degrees) {
    float a = degrees * kDegreesToRadians;
    float c = KX::cosf(a);
    float s = KX::sinf(a);
    Matrix3 r;
    // With row vectors, (x, y) becomes (x*c - y*s, x*s + y*c), so 90 degrees maps (1, 0) to (0,
    // 1).
    r.m[0][0] = c;
    r.m[0][1] = s;
    r.m[1][0] = -s;
    r.m[1][1] = c;
    return r;
}

bool Matrix3::operator==(const Matrix3& o) const {
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // Floats are compared exactly, so values that differ only by rounding are unequal.
            if (m[i][j] != o.m[i][j]) {
                return false;
            }
        }
    }
    return true;
}

void Matrix3::inverse(const Matrix3& s, Matrix3& r) {
    const float(&a)[3][3] = s.m;
    // c00, c01 and c02 are the first row's cofactors; they give the determinant and, transposed,
    // the result's first column.
    float c00 = a[1][1] * a[2][2] - a[1][2] * a[2][1];
    float c01 = a[1][2] * a[2][0] - a[1][0] * a[2][2];
    float c02 = a[1][0] * a[2][1] - a[1][1] * a[2][0];
    float det = a[0][0] * c00 + a[0][1] * c01 + a[0][2] * c02;
    float invDet = 1.0f / det;
    Matrix3 out;
    out.m[0][0] = c00 * invDet;
    out.m[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) * invDet;
    out.m[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) * invDet;
    out.m[1][0] = c01 * invDet;
    out.m[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) * invDet;
    out.m[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) * invDet;
    out.m[2][0] = c02 * invDet;
    out.m[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) * invDet;
    out.m[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) * invDet;
    // out is filled apart from r, so r may be s itself without changing inputs mid-calculation.
    r = out;
}

} // namespace KX
