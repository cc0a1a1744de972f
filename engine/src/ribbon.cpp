/*
 * Records a moving head's recent positions and draws them as a textured band. The constructor
 * sizes the point, edge and angle arrays to the same count. Each update adds time, and once more
 * than duration/count has passed it shifts the oldest point out, appends the head and rebuilds the
 * edges from the turn angles. Drawing maps texture u to distance along the trail and sends one
 * quad per segment through the sprite's grid, so update must run once before the strip holds real
 * edges.
 */
#include "ribbon.h"

#include "math_helpers.h"
#include "sprite.h"

#include <algorithm>
#include <cmath>

namespace KX {

namespace {

constexpr float kDegreesPerRadian = 57.2957795f;
// Segments shorter than this take the direction of the whole trail instead, so a stalled head does
// not spin the edges.
constexpr float kShortest = 0.05f;

float dot(const Vector2<float>& a, const Vector2<float>& b) { return a.x * b.x + a.y * b.y; }

float distance(const Vector2<float>& a, const Vector2<float>& b) {
    return Vector2<float>(b.x - a.x, b.y - a.y).length();
}

} // namespace

Ribbon::Ribbon(Sprite* sprite, float duration, int count, const Vector2<float>& start)
    : mCount(std::max(count, 0)), mDuration(duration), mSprite(sprite) {
    // Every point starts at start, so until the trail moves every segment has zero length.
    mPoints.assign(size_t(mCount), start);
    mStrip.assign(size_t(mCount), Edge());
    mAngles.assign(size_t(mCount), 0.0f);
    if (sprite) {
        // Without a sprite the half width stays 0 and both edges collapse onto the trail.
        mHalfWidthBase = sprite->getSize().y;
        mHalfWidthScale = sprite->getScale().y;
        if (sprite->getSrcRectCount() > 0) {
            mSourceRect = sprite->getSrcRect(0);
        }
    }
}

void Ribbon::destroy(Ribbon* ribbon) { delete ribbon; }

void Ribbon::reset(const Vector2<float>& position) {
    std::fill(mPoints.begin(), mPoints.end(), position);
    head = position;
    std::fill(mStrip.begin(), mStrip.end(), Edge());
    std::fill(mAngles.begin(), mAngles.end(), 0.0f);
    mElapsed = 0.0f;
    scrollEnabled = false;
    scroll = 0.0f;
}

float Ribbon::pathLength() const {
    float length = 0.0f;
    for (size_t i = 1; i < mPoints.size(); ++i) {
        length += distance(mPoints[i - 1], mPoints[i]);
    }
    return length;
}

void Ribbon::update(float dt) {
    // Recomputed each call. For example, duration 1 and count 10 give a sample every 0.1 s. A
    // count of 0 gives 0, so any positive dt passes the test.
    mInterval = mCount > 0 ? mDuration / float(mCount) : 0.0f;
    mElapsed += dt;
    // The negated strict comparison also returns when elapsed equals the interval or is NaN.
    if (!(mElapsed > mInterval)) {
        return;
    }
    mElapsed = 0.0f; // time beyond the interval is dropped
    if (mCount > 0) {
        // The last point moves to the head, then the oldest drops out and the
        // head is appended: the trail ends with two equal points at the head.
        mPoints.back() = head;
        // The destination starts before the source, so std::copy shifts the overlapping range left
        // one slot correctly.
        std::copy(mPoints.begin() + 1, mPoints.end(), mPoints.begin());
        mPoints.back() = head;
    }
    if (scrollEnabled) {
        // Scroll grows by 20 units per second only while enabled, and draw subtracts it from the
        // mapped texture width.
        scroll += 20.0f * dt;
    }
    buildStrip();
}

void Ribbon::buildStrip() {
    const int n = mCount;
    // A single point has no direction to build edges from.
    if (n < 2) {
        return;
    }
    const Vector2<float> whole(mPoints[size_t(n - 1)].x - mPoints[0].x, mPoints[size_t(n - 1)].y - mPoints[0].y);
    auto direction = [&](const Vector2<float>& from, const Vector2<float>& to) {
        Vector2<float> d(to.x - from.x, to.y - from.y);
        if (d.length() < kShortest) {
            d = whole;
        }
        d.normalize();
        return d;
    };
    float theta = 0.0f;
    float previousTheta = 0.0f;
    const float h = mHalfWidthBase * mHalfWidthScale;
    for (int i = 0; i < n; ++i) {
        const Vector2<float>& p = mPoints[size_t(i)];
        // The first point's incoming direction is fixed at +x, so its turn is the first segment's
        // absolute heading. For example, a segment along +y gives dot 0, acos 90, a positive cross
        // and so theta 90.
        const Vector2<float> in = i > 0 ? direction(mPoints[size_t(i - 1)], p) : Vector2<float>(1.0f, 0.0f);
        const Vector2<float> out =
            i < n - 1 ? direction(p, mPoints[size_t(i + 1)]) : direction(mPoints[size_t(i - 1)], p);
        const float product = dot(in, out);
        // Clamping keeps rounding past ±1 out of acos's domain.
        float turn = product <= -1.0f ? 180.0f : product >= 1.0f ? 0.0f : std::acos(product) * kDegreesPerRadian;
        // A negative cross product marks a clockwise turn, which makes the angle negative.
        if (in.x * out.y - in.y * out.x < 0.0f) {
            turn = -turn;
        }
        // Accumulated turns never jump by 360, so neighbours can be averaged.
        previousTheta = theta;
        theta = i == 0 ? turn : theta + turn;
        mAngles[size_t(i)] = theta;
        // Inner points bisect their two segments; the last point follows its
        // own (zero-length) segment, which carries the previous direction on.
        const float alpha = i == 0 ? theta : i < n - 1 ? (previousTheta + theta) * 0.5f : theta;
        Edge& edge = mStrip[size_t(i)];
        // Edges sit ±h along x and are then rotated about p by alpha+90 degrees, which sets them
        // across the heading.
        edge.left = Vector2<float>(p.x + h, p.y);
        edge.right = Vector2<float>(p.x - h, p.y);
        rotatePointInPlace(edge.left, alpha + 90.0f, p.x, p.y);
        rotatePointInPlace(edge.right, alpha + 90.0f, p.x, p.y);
    }
}

void Ribbon::draw() {
    if (!mSprite || mStrip.size() < 2 || mPoints.size() < 2) {
        return;
    }
    const float length = pathLength();
    // For example, a source rect from 0 to 64 with scroll 16 gives width 48, so the trail shows a
    // 48-unit slice. The width never drops below 0.
    const float width = std::max(0.0f, (mSourceRect.right - mSourceRect.left) - scroll);
    float travelled = 0.0f;
    for (size_t c = 0; c + 1 < mPoints.size(); ++c) {
        float u0 = 0.0f;
        float u1 = 0.0f;
        // If every point coincides, the length is 0 and both u values stay 0 rather than the
        // rect's left.
        if (length > 0.0f) {
            u0 = width * travelled / length + mSourceRect.left;
        }
        travelled += distance(mPoints[c], mPoints[c + 1]);
        if (length > 0.0f) {
            u1 = width * travelled / length + mSourceRect.left;
        }
        // Each segment overwrites the sprite's source rect and grid, so the sprite is left holding
        // the last segment's values.
        mSprite->setSrcRect(0, Rect(u0, mSourceRect.top, u1, mSourceRect.bottom), false);
        mSprite->updateTexCoords();
        // The quad's corners come from the edge pairs at c and c+1, so neighbouring quads share
        // edges.
        mSprite->setGridPoint(mStrip[c].left, 0, 0);
        mSprite->setGridPoint(mStrip[c].right, 0, 1);
        mSprite->setGridPoint(mStrip[c + 1].left, 1, 0);
        mSprite->setGridPoint(mStrip[c + 1].right, 1, 1);
        mSprite->updateVertices();
        mSprite->draw();
    }
}

} // namespace KX
