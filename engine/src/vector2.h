/*
 * A two-component value type with componentwise addition and subtraction, scaling by a scalar,
 * exact equality, length and in-place normalizing. Vector2f is the float form.
 */
#pragma once

#include <cmath>

namespace KX {

template <class T>
struct Vector2 {
    T x = T();
    T y = T();

    Vector2() = default;
    Vector2(T x_, T y_) : x(x_), y(y_) {}

    Vector2 operator+(const Vector2& o) const { return Vector2(x + o.x, y + o.y); }
    Vector2 operator-(const Vector2& o) const { return Vector2(x - o.x, y - o.y); }
    Vector2 operator*(T s) const { return Vector2(x * s, y * s); }
    // For float, dividing by zero gives infinities or NaN, not an error.
    Vector2 operator/(T s) const { return Vector2(x / s, y / s); }
    Vector2& operator+=(const Vector2& o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    Vector2& operator-=(const Vector2& o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    Vector2& operator*=(T s) {
        x *= s;
        y *= s;
        return *this;
    }
    // Compares exactly, with no tolerance for float rounding.
    bool operator==(const Vector2& o) const { return x == o.x && y == o.y; }
    bool operator!=(const Vector2& o) const { return !(*this == o); }

    // The root is converted back to T, so integer vectors truncate: (1,1) gives 1.
    T length() const { return T(std::sqrt(x * x + y * y)); }

    // Scales to unit length in place; a zero vector is left as it is.
    Vector2& normalize() {
        T len = length();
        if (len != T()) {
            x /= len;
            y /= len;
        }
        return *this;
    }
};

typedef Vector2<float> Vector2f;

} // namespace KX
