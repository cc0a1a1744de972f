/*
 * Builds and takes apart 2D affine transforms. Translation sits in m[2][0] and m[2][1], so in a
 * product A * B, A applies first. composeTransform() applies pivot, scale, shear, rotation and
 * position in that order. decomposeTransform() reverses it, using the previous rotation to pick
 * the angle's turn and to decide between a half-turn and negated scales.
 */
#include "transform_2d.h"

#include "math_helpers.h"

#include <cmath>

namespace KX {

namespace {

Matrix3 rotationRadians(float theta) {
    Matrix3 r;
    float c = KX::cosf(theta);
    float s = KX::sinf(theta);
    r.m[0][0] = c;
    r.m[0][1] = s;
    r.m[1][0] = -s;
    r.m[1][1] = c;
    return r;
}

} // namespace

// The pivot is moved to the origin, scaled, sheared and rotated, then moved back and offset. With
// pivot (10, 0) and scale 2, the point (10, 0) stays put and (11, 0) goes to (12, 0).
Matrix3 composeTransform(const Matrix3& shear, const Vector2<float>& scale, const Vector2<float>& pivot,
                         const Vector2<float>& position, float angleDegrees) {
    Matrix3 m = Matrix3::translation(-pivot.x, -pivot.y) * Matrix3::scaling(scale.x, scale.y);
    m = m * shear;
    m = m * rotationRadians(angleDegrees * kDegreesToRadians);
    return m * Matrix3::translation(pivot.x + position.x, pivot.y + position.y);
}

// atan2 of the first row gives a value in [-pi, pi]. Values below -0.001 are shifted up a whole
// turn, while tiny negatives stay as they are.
float getMatrixAngle(const Matrix3& matrix) {
    float angle = std::atan2(matrix.m[0][1], matrix.m[0][0]);
    if (matrix.m[0][1] < -0.001f) {
        angle += kTwoPi;
    }
    return angle;
}

// Keeps the whole turns of a and replaces the rest with reference. For a = 7 and reference 0.5, r
// is about 0.717, so the result is 0.5 + 6.283 = 6.783. For a = -7, reference becomes 0.5 - 2pi
// and the result is about -12.066.
float wrapAngle(float a, float reference) {
    float r = std::fmod(std::fabs(a), kTwoPi);
    if (a < 0.0f) {
        r = -r;
    }
    if (reference < 0.0f && r >= 0.0f) {
        reference += kTwoPi;
    } else if (reference >= 0.0f && r < 0.0f) {
        reference -= kTwoPi;
    }
    return reference + (a - r);
}

Vector2<float> intersectLines(const Vector2<float>& d1, const Vector2<float>& p, const Vector2<float>& d2) {
    float den1 = d2.y * d1.x - d1.y * d2.x;
    float den2 = d1.y * d2.x - d2.y * d1.x;
    // Each denominator is forced to +0.00001 when nearly zero, so parallel directions give very
    // large coordinates instead of a division by zero.
    if (std::fabs(den1) < 0.00001f) {
        den1 = 0.00001f;
    }
    if (std::fabs(den2) < 0.00001f) {
        den2 = 0.00001f;
    }
    return Vector2<float>((p.y * d1.x - d1.y * p.x) / den1, (p.y * d2.x - d2.y * p.x) / den2);
}

Matrix3 inverseAffine(const Matrix3& m) {
    float det = m.m[0][0] * m.m[1][1] - m.m[0][1] * m.m[1][0];
    // A singular or non-finite linear part yields a default Matrix3.
    if (det == 0.0f || !std::isfinite(det)) {
        return Matrix3();
    }
    float inv = 1.0f / det;
    Matrix3 r;
    r.m[0][0] = m.m[1][1] * inv;
    r.m[0][1] = -m.m[0][1] * inv;
    r.m[1][0] = -m.m[1][0] * inv;
    r.m[1][1] = m.m[0][0] * inv;
    // The inverse translation is minus the old translation taken through the inverted linear part.
    r.m[2][0] = -(m.m[2][0] * r.m[0][0] + m.m[2][1] * r.m[1][0]);
    r.m[2][1] = -(m.m[2][0] * r.m[0][1] + m.m[2][1] * r.m[1][1]);
    return r;
}

DecomposedTransform decomposeTransform(const Matrix3& M, const Vector2<float>& p, float previousRotationDegrees) {
    DecomposedTransform out;
    float r0 = previousRotationDegrees * kDegreesToRadians;
    // The matrix's own angle is placed in the same whole turn as the previous rotation.
    float theta = wrapAngle(r0, getMatrixAngle(M));

    Matrix3 linear = M;
    linear.m[2][0] = 0.0f;
    linear.m[2][1] = 0.0f;
    // The linear part is taken around the pivot; removing it from M leaves the translation, which
    // is read as the position.
    Matrix3 aroundPivot = Matrix3::translation(-p.x, -p.y) * linear * Matrix3::translation(p.x, p.y);
    Matrix3 moved = inverseAffine(aroundPivot) * M;
    out.position = Vector2<float>(moved.m[2][0], moved.m[2][1]);

    Matrix3 placed = rotationRadians(theta) * Matrix3::translation(p.x + out.position.x, p.y + out.position.y);
    // Taking the placement and rotation back out leaves scale times shear in k, whose row lengths
    // are the two scales.
    Matrix3 k = Matrix3::translation(p.x, p.y) * M * inverseAffine(placed);

    float sx = std::sqrt(k.m[0][0] * k.m[0][0] + k.m[0][1] * k.m[0][1]);
    float sy = std::sqrt(k.m[1][0] * k.m[1][0] + k.m[1][1] * k.m[1][1]);
    Matrix3 shear;
    // A zero scale leaves that shear row at its default.
    if (sx != 0.0f) {
        shear.m[0][0] = k.m[0][0] / sx;
        shear.m[0][1] = k.m[0][1] / sx;
    }
    if (sy != 0.0f) {
        shear.m[1][0] = k.m[1][0] / sy;
        shear.m[1][1] = k.m[1][1] / sy;
    }

    // A negative determinant means one axis is mirrored. The mirror is expressed through the y
    // scale and its shear row.
    bool mirrored = M.m[0][0] * M.m[1][1] - M.m[0][1] * M.m[1][0] < 0.0f;
    // An angle more than a radian from the previous one is treated as a half-turn: theta moves pi
    // toward r0 and both scales are negated, which describes the same matrix.
    bool jumped = std::fabs(r0 - theta) > 1.0f;
    float s = (r0 - theta) >= 0.0f ? 1.0f : -1.0f;
    if (mirrored && jumped) {
        sx = -sx;
        theta = theta - s * kPi;
    } else if (mirrored) {
        sy = -sy;
    } else if (jumped) {
        sx = -sx;
        sy = -sy;
        theta = theta - s * kPi;
    }
    if (mirrored) {
        shear.m[1][0] = -shear.m[1][0];
        shear.m[1][1] = -shear.m[1][1];
    }
    out.scale = Vector2<float>(sx, sy);
    out.shear = shear;
    out.rotation = theta;
    return out;
}

} // namespace KX
