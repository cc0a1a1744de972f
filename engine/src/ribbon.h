// A textured trail behind a moving point: the point's position is sampled at
// a fixed interval into a short list, a strip of constant width is built along
// that polyline with its edges turned smoothly through the bends, and the
// strip is drawn as one quad per segment with a sprite's texture stretched
// along the trail's length.
#pragma once

#include "rect.h"
#include "vector2.h"

#include <vector>

namespace KX {

class Sprite;

class Ribbon {
public:
    struct Edge {
        Vector2<float> left;
        Vector2<float> right;
    };

    // The sprite supplies texture, source rect and grid; it is not owned.
    Ribbon(Sprite* sprite, float duration, int count, const Vector2<float>& start);
    virtual ~Ribbon() = default;

    // Frees the ribbon and its arrays.
    static void destroy(Ribbon* ribbon);

    // Takes a sample of the head when more than the interval has passed.
    void update(float dt);
    void draw();
    void reset(const Vector2<float>& position);
    float pathLength() const;

    const std::vector<Vector2<float>>& getPoints() const { return mPoints; }
    const std::vector<Edge>& getStrip() const { return mStrip; }
    const std::vector<float>& getAngles() const { return mAngles; }
    float getHalfWidth() const { return mHalfWidthBase * mHalfWidthScale; }

    // Written by the owner before each update.
    Vector2<float> head;
    bool scrollEnabled = false;
    float scroll = 0.0f;

private:
    void buildStrip();

    std::vector<Vector2<float>> mPoints;
    std::vector<Edge> mStrip;
    std::vector<float> mAngles;
    int mCount = 0;
    float mInterval = 0.0f;
    float mElapsed = 0.0f;
    float mHalfWidthBase = 0.0f;
    float mHalfWidthScale = 1.0f;
    float mDuration = 0.0f;
    Sprite* mSprite = nullptr;
    Rect mSourceRect;
};

} // namespace KX
