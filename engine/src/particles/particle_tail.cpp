/*
 * Builds and draws a particle's trail as a ring of quads indexed through slot, with the newest
 * segment at mHead and the oldest mCount - 1 places behind it. Each update reshapes the head and
 * the neck that joins it to the anchor, trims the oldest end through retract, and moves mHead on
 * to a new slot once the particle is far enough from the anchor. Every segment caches its
 * direction, length, four miter corners c0..c3 and texture columns u0..u1, which draw turns into
 * one textured sprite quad each. init must run before update or draw, because both read the
 * settings and the ring that init sets up.
 */
#include "particles/particle_tail.h"

#include "sprite.h"

#include <cmath>

namespace KX {

namespace {

float dot(const Vector2<float>& a, const Vector2<float>& b) { return a.x * b.x + a.y * b.y; }

} // namespace

ParticleTail::~ParticleTail() { delete[] mSegments; }

void ParticleTail::init(Sprite* sprite, const ParticleTailSettings* settings) {
    mSprite = sprite;
    mSettings = settings;
    delete[] mSegments;
    // A null settings pointer or a non-positive ring size still allocates the spare slots, but
    // ringSize then reports zero or less, and update and draw then do nothing.
    int ring = settings && settings->ringSize > 0 ? settings->ringSize : 0;
    mAllocated = ring + kSpareSegments;
    // The trailing () constructs every segment from its defaults, so u0, u1 and length start at
    // zero.
    mSegments = new ParticleTailSegment[size_t(mAllocated)]();
    mCount = 0;
    mHead = 0;
}

int ParticleTail::ringSize() const {
    int ring = mSettings ? mSettings->ringSize : 0;
    // The ring never indexes beyond what init allocated, whatever the
    // settings say now.
    return ring < mAllocated ? ring : mAllocated;
}

// Maps any index, negative ones included, into 0..ring-1. With a ring of 10, index -3 gives -3 %
// 10 = -3, which is corrected to 7. Callers need a positive ringSize first, as update and draw
// check.
int ParticleTail::slot(int index) const {
    int ring = ringSize();
    int s = index % ring;
    return s < 0 ? s + ring : s;
}

// Example: start (0,0) and end (3,4) give length 5, direction (0.6,0.8) and normal (-0.8,0.6)
// times mWidth, which is a half-width offset perpendicular to the segment.
void ParticleTail::computeSegment(ParticleTailSegment& s) const {
    s.vector = s.end - s.start;
    s.length = s.vector.length();
    // Degenerate segments stay finite: a zero length reads as 1.
    if (s.length < 0.0001f || s.length > 10000000.0f) {
        s.length = 1.0f;
    }
    s.direction = s.vector / s.length;
    s.normal = Vector2<float>(-s.direction.y * mWidth, s.direction.x * mWidth);
}

void ParticleTail::foldGuard(ParticleTailSegment& s) {
    // e is perpendicular to the start edge from c3 to c0, so the sign of a dot product with e
    // tells which side of that edge a corner lies on. The unnormalised e is kept as edgeNormal.
    Vector2<float> e(s.c0.y - s.c3.y, s.c3.x - s.c0.x);
    // A corner that would cross the opposite edge would turn the quad
    // inside out on a sharp bend; it joins the corner at the other end.
    if (dot(s.c1 - s.c0, e) < 0.0f) {
        s.c0 = s.c1;
    }
    if (dot(s.c2 - s.c3, e) < 0.0f) {
        s.c3 = s.c2;
    }
    s.edgeNormal = e;
}

void ParticleTail::computeCorners(ParticleTailSegment& s, const ParticleTailSegment& previous,
                                  const ParticleTailSegment& next) const {
    // a and b are miter offsets: the sum of this segment's normal and a neighbour's, rescaled to
    // mWidth, so that adjacent quads meet along a shared joint. A segment passed as its own
    // neighbour just gets its own normal at full width.
    Vector2<float> a = (previous.normal + s.normal).normalize() * mWidth;
    Vector2<float> b = (next.normal + s.normal).normalize() * mWidth;
    Vector2<float> start = s.start + s.direction * 0.1f;
    s.c0 = start + a;
    s.c3 = start - a;
    s.c1 = s.end + b;
    s.c2 = s.end - b;
    foldGuard(s);
}

// Only the end edge is redone; the start corners this segment already had are kept, so its joint
// with the segment behind it stays as it was.
void ParticleTail::computeEndCorners(ParticleTailSegment& s, const ParticleTailSegment& next) const {
    Vector2<float> b = (next.normal + s.normal).normalize() * mWidth;
    s.c1 = s.end + b;
    s.c2 = s.end - b;
    foldGuard(s);
}

// The head is the mHeadSize-long piece centred on point and mapped to the last mHeadSizeTex
// texture columns, and the neck stretches from just behind the anchor to the head's start. Every
// segment is measured before any corners are built, because each corner step reads its neighbours'
// normals. Example: mHeadSize 20, unit (1,0) and point (50,0) give a head from (40,0) to (60,0).
void ParticleTail::shapeHeadAndNeck(const Vector2<float>& point, const Vector2<float>& unit) {
    const float textureWidth = mSettings->textureWidth;
    Vector2<float> h = unit * (float(mSettings->mHeadSize) * 0.5f);
    ParticleTailSegment& head = mSegments[slot(mHead)];
    ParticleTailSegment& neck = mSegments[slot(mHead - 1)];
    ParticleTailSegment& beforeNeck = mSegments[slot(mHead - 2)];
    head.start = point - h;
    head.end = point + h;
    head.u0 = textureWidth - float(mSettings->mHeadSizeTex);
    head.u1 = textureWidth;
    neck.start = mAnchor - unit * 0.1f;
    neck.end = head.start;
    neck.u0 = textureWidth - float(mSettings->mHeadSizeTex) - 10.0f;
    neck.u1 = textureWidth - float(mSettings->mHeadSize);
    computeSegment(neck);
    computeSegment(beforeNeck);
    computeSegment(head);
    computeCorners(head, head, head);
    computeCorners(neck, beforeNeck, neck);
    computeEndCorners(beforeNeck, neck);
}

// Eats distance from the oldest end. Each whole segment whose length fits in what remains is
// dropped by lowering mCount, which moves the oldest index forward, and the remainder shortens the
// new oldest segment from its start. Example: oldest lengths 3 then 5 with distance 4 drop the
// first segment and move the second one's start 1 forward.
void ParticleTail::retract(float distance) {
    float r = distance;
    for (int i = 1;; ++i) {
        const ParticleTailSegment& oldest = mSegments[slot(mHead - mCount + 1)];
        if (r < oldest.length || i > mCount) {
            break;
        }
        r -= oldest.length;
        --mCount;
    }
    if (mCount < 1) {
        mBodyLength = 0.0f;
        return;
    }
    ParticleTailSegment& oldest = mSegments[slot(mHead - mCount + 1)];
    oldest.start += oldest.direction * r;
    computeSegment(oldest);
    const ParticleTailSegment& next = mCount > 1 ? mSegments[slot(mHead - mCount + 2)] : oldest;
    computeCorners(oldest, oldest, next);

    mBodyLength = 0.0f;
    // k starts at 1, so the head at k = 0 is not counted in the body length.
    for (int k = 1; k < mCount; ++k) {
        mBodyLength += mSegments[slot(mHead - k)].length;
    }
    // The body spans texture x from the head's columns down to 0 at the
    // end, in proportion to length.
    const float body = mSettings->textureWidth - float(mSettings->mHeadSizeTex);
    float previousU0 = body;
    float sum = 0.0f;
    for (int k = 1; k < mCount; ++k) {
        ParticleTailSegment& s = mSegments[slot(mHead - k)];
        s.u1 = previousU0;
        sum += s.length;
        // Example: body 100 and two segments of 30 and 70 give the nearer segment u 100..70 and
        // the older one u 70..0.
        s.u0 = mBodyLength > 0.0f ? body - body * sum / mBodyLength : body;
        previousU0 = s.u0;
    }
}

void ParticleTail::update(float dt, const Vector2<float>& point) {
    const int ring = ringSize();
    if (!mSegments || !mSettings || ring <= 0) {
        return;
    }
    // mHead is folded back into the ring first, in case the ring size reported now is smaller than
    // it was when mHead was set.
    mHead = slot(mHead);
    Vector2<float> d = point - mAnchor;
    float distance = d.length();
    Vector2<float> unit = distance > 0.0f ? d / distance : d;

    bool newSegmentDue = false;
    // The head and neck follow the point only while the ring has room and the point moved on the
    // previous update.
    if (mCount < ring && mMoving) {
        shapeHeadAndNeck(point, unit);
        newSegmentDue =
            distance > float(mSettings->mHeadSize) * 0.5f + mSettings->mMinDistSegments + 1.0f;
    }

    float speed = mSettings->mFadeSpeed;
    // A zero step (a frozen effect) has no speed to chase: dividing by it
    // would retract the whole trail at once.
    if (mCount > mSettings->mMaxSegments && dt > 0.0f) {
        // Example: a point 5 units from mLastPoint with dt 0.02 gives a chase speed of 0.9 * 5 /
        // 0.02 = 225, which replaces a slower fade speed, so an overlong trail shortens by nearly
        // as much as the particle travelled.
        float chase = 0.9f * (mLastPoint - point).length() / dt;
        speed = chase > speed ? chase : speed;
    }
    if (mCount >= 1) {
        retract(dt * speed);
    }

    if (newSegmentDue) {
        // The slot after the head becomes the new head, and mAnchor is set to that head's start,
        // so the following updates stretch the neck from there.
        mHead = mHead + 1 >= ring ? 0 : mHead + 1;
        ++mCount;
        Vector2<float> h = unit * (float(mSettings->mHeadSize) * 0.5f);
        mAnchor = point - h;
        shapeHeadAndNeck(point, unit);
    }

    // A step of more than 0.1 on either axis counts as movement. mLastPoint follows only such
    // steps, so slow drift builds up until it passes the threshold.
    if (std::fabs(point.x - mLastPoint.x) > 0.1f || std::fabs(point.y - mLastPoint.y) > 0.1f) {
        mMoving = true;
        mLastPoint = point;
        if (mCount <= 1) {
            // The trail starts where the particle first moved: three
            // zero-length segments that the next updates stretch.
            mHead = 2;
            for (int i = 0; i < 3; ++i) {
                mSegments[slot(i)] = ParticleTailSegment();
                mSegments[slot(i)].start = point;
                mSegments[slot(i)].end = point;
            }
            mAnchor = point;
            mCount = 3;
            mBodyLength = 0.0f;
        }
    } else {
        mMoving = false;
    }
}

void ParticleTail::draw() {
    if (mCount < 2 || !mSprite || !mSegments || ringSize() <= 0) {
        return;
    }
    const float tx = mSettings->textureX;
    const float ty = mSettings->textureY;
    const float bottom = ty + mSettings->textureHeight;
    // k runs from mCount - 1 down to 0, from the oldest segment to the head, so the head is drawn
    // last.
    for (int k = mCount - 1; k >= 0; --k) {
        const ParticleTailSegment& s = mSegments[slot(mHead - k)];
        // Grid point (0,0) takes c0 with u0 on the top texture row, and (1,1) takes c2 with u1 on
        // the bottom row at ty + textureHeight. The sprite's vertices are rebuilt and drawn once
        // for each quad.
        mSprite->setGridPoint(s.c0, 0, 0);
        mSprite->setGridTexCoord(Vector2<float>(s.u0 + tx, ty), 0, 0);
        mSprite->setGridPoint(s.c1, 1, 0);
        mSprite->setGridTexCoord(Vector2<float>(s.u1 + tx, ty), 1, 0);
        mSprite->setGridPoint(s.c2, 1, 1);
        mSprite->setGridTexCoord(Vector2<float>(s.u1 + tx, bottom), 1, 1);
        mSprite->setGridPoint(s.c3, 0, 1);
        mSprite->setGridTexCoord(Vector2<float>(s.u0 + tx, bottom), 0, 1);
        mSprite->updateVertices();
        mSprite->draw();
    }
}

} // namespace KX
