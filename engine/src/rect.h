/*
 * A float rectangle given by its four edges; width and height are plain differences, so reversed
 * edges give negative sizes, and every containment test counts a point on an edge as inside.
 */
#pragma once

#include "vector2.h"

namespace KX {

struct Rect {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;

    Rect() = default;
    Rect(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}

    float width() const { return right - left; }
    float height() const { return bottom - top; }

    // Edges count as inside.
    bool containsXY(float x, float y) const { return x >= left && x <= right && y >= top && y <= bottom; }
    bool containsIntPoint(int x, int y) const { return containsXY(float(x), float(y)); }
    bool contains(const Vector2<float>& p) const { return containsXY(p.x, p.y); }

    // Exact float comparison of all four edges.
    bool operator==(const Rect& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

} // namespace KX
