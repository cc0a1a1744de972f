/*
 * Builds a polyline one point at a time and keeps each segment's share of the total length, so
 * getPoint can turn a share of the whole path into a position. The shares are recomputed after
 * every added point.
 */
#include "game/level/queue_path.h"

#include <cmath>

namespace M3 {

namespace {

float segmentLength(const QueuePath::Segment& segment) {
    const float dx = segment.end.x - segment.start.x;
    const float dy = segment.end.y - segment.start.y;
    return std::sqrt(dx * dx + dy * dy);
}

} // namespace

// A single point gives one segment of no length whose end the second point sets; later points
// start a new segment at the previous end.
void QueuePath::addPoint(const KX::Vector2<float>& point) {
    if (mSegments.empty()) {
        mSegments.push_back(Segment{point, point, 0.0f});
    } else if (segmentLength(mSegments.back()) <= 0.0f) {
        // The first point's segment still has no length: the point ends it.
        mSegments.back().end = point;
    } else {
        mSegments.push_back(Segment{mSegments.back().end, point, 0.0f});
    }
    updateShares();
}

void QueuePath::updateShares() {
    mLength = 0.0f;
    for (const Segment& segment : mSegments) {
        mLength += segmentLength(segment);
    }
    if (mLength <= 0.0f) {
        return;
    }
    for (Segment& segment : mSegments) {
        segment.share = segmentLength(segment) / mLength;
    }
}

KX::Vector2<float> QueuePath::getPoint(float t) const {
    if (t < 0.0f || mSegments.empty()) {
        return KX::Vector2<float>(-300.0f, -300.0f);
    }
    if (t > 1.0f) {
        t = 1.0f;
    }
    float before = 0.0f;
    const Segment* found = &mSegments.back();
    for (const Segment& segment : mSegments) {
        // Picks the first segment whose running share reaches t. With the queue's points (length
        // 1224), t 0.5 is 612 along: past the first 435, so 177 along the second segment, at (725,
        // 686).
        if (before + segment.share >= t) {
            found = &segment;
            break;
        }
        before += segment.share;
    }
    if (found == &mSegments.back() && before + found->share < t) {
        // Rounding left the shares short of 1: measure on the last segment.
        before = 1.0f - found->share;
    }
    const float distance = mLength * (t - before);
    const float length = segmentLength(*found);
    const float dx = found->end.x - found->start.x;
    const float dy = found->end.y - found->start.y;
    if (length <= 0.0f) {
        return KX::Vector2<float>(found->start.x + dx, found->start.y + dy);
    }
    return KX::Vector2<float>(found->start.x + dx / length * distance, found->start.y + dy / length * distance);
}

} // namespace M3
