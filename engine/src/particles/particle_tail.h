// The ribbon drawn behind a particle of an emitter that uses tails: a head
// at the particle's point, a body of straight segments laid as it moves, and
// an end that retracts at a set speed. Segments live in a fixed ring made
// when the emitter restarts, so a moving trail allocates nothing.
#pragma once

#include "vector2.h"

#include <cstdint>

namespace KX {

class Sprite;

// One per emitter; every tail of the emitter points at it.
struct ParticleTailSettings {
    int32_t ringSize = 0; // mMaxSegments + 7
    int32_t mHeadSizeTex = 0;
    int32_t mHeadSize = 0;
    int32_t mMaxSegments = 0;
    float mFadeSpeed = 0.0f;
    float mMinDistSegments = 0.0f;
    // The sprite's first source rectangle; zeros without one.
    float textureWidth = 0.0f;
    float textureHeight = 0.0f;
    float textureX = 0.0f;
    float textureY = 0.0f;
};

struct ParticleTailSegment {
    Vector2<float> edgeNormal;
    Vector2<float> start;
    Vector2<float> end;
    Vector2<float> c0, c1, c2, c3;
    float u0 = 0.0f;
    float u1 = 0.0f;
    Vector2<float> normal;
    Vector2<float> vector;
    Vector2<float> direction;
    float length = 0.0f;
};

class ParticleTail {
public:
    // Spare slots beyond the ring, as the ring is indexed modulo its size.
    static constexpr int kSpareSegments = 100;

    ParticleTail() = default;
    ~ParticleTail();
    ParticleTail(const ParticleTail&) = delete;
    ParticleTail& operator=(const ParticleTail&) = delete;

    // Takes the sprite and settings and a fresh, empty ring.
    void init(Sprite* sprite, const ParticleTailSettings* settings);
    // Empties the trail (a particle reborn, an emitter restarted).
    void reset() {
        mCount = 0;
        mHead = 0;
    }
    // Advances the trail to point (host coordinates).
    void update(float dt, const Vector2<float>& point);
    // One draw of the sprite per segment, oldest first; nothing below two.
    void draw();

    void setWidth(float width) { mWidth = width; }
    int count() const { return mCount; }
    int head() const { return mHead; }
    float bodyLength() const { return mBodyLength; }
    // The segment k places behind the head.
    const ParticleTailSegment& segmentBehindHead(int k) const { return mSegments[slot(mHead - k)]; }
    const Vector2<float>& anchor() const { return mAnchor; }
    Sprite* sprite() const { return mSprite; }

private:
    int ringSize() const;
    int slot(int index) const;
    void computeSegment(ParticleTailSegment& s) const;
    void computeCorners(ParticleTailSegment& s, const ParticleTailSegment& previous,
                        const ParticleTailSegment& next) const;
    void computeEndCorners(ParticleTailSegment& s, const ParticleTailSegment& next) const;
    static void foldGuard(ParticleTailSegment& s);
    // Head and neck around point, the neck starting at the anchor.
    void shapeHeadAndNeck(const Vector2<float>& point, const Vector2<float>& unit);
    void retract(float distance);

    Sprite* mSprite = nullptr;
    ParticleTailSegment* mSegments = nullptr;
    int32_t mAllocated = 0;
    const ParticleTailSettings* mSettings = nullptr;
    int32_t mCount = 0;
    int32_t mHead = 0;
    float mWidth = 0.0f;
    float mBodyLength = 0.0f;
    Vector2<float> mAnchor;
    Vector2<float> mLastPoint;
    bool mMoving = false;
};

} // namespace KX
