// A polyline the queue of balls rolls along, walked by a share of its
// length from 0 (its first point) to 1 (its last).
#pragma once

#include "vector2.h"

#include <vector>

namespace M3 {

class QueuePath {
public:
    struct Segment {
        KX::Vector2<float> start;
        KX::Vector2<float> end;
        float share = 0.0f;
    };

    void addPoint(const KX::Vector2<float>& point);
    // (-300, -300) below 0 or without segments; above 1 counts as 1.
    KX::Vector2<float> getPoint(float t) const;
    float getLength() const { return mLength; }
    const std::vector<Segment>& getSegments() const { return mSegments; }

private:
    void updateShares();

    std::vector<Segment> mSegments;
    float mLength = 0.0f;
};

} // namespace M3
