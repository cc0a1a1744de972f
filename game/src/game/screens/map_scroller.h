// The map's scroll position between 0 (start of the room) and 1 (its end):
// mouse drags, flings with a spring back from the overshoot, and the parallax
// layers of the map scene placed from the position.
#pragma once

#include "vector2.h"

#include <memory>
#include <string>
#include <vector>

namespace AE {
class ISceneNode;
}

namespace KX {
class WTimer;
}

namespace M3 {

struct AppInputEvent;

class MapScroller {
public:
    struct Layer {
        float mFactorX = 1.0f;
        float mFactorY = 1.0f;
        AE::ISceneNode* mNode = nullptr;
        // Where the layer was last put: a still map leaves a layer that is
        // still there alone, sparing its subtree a transform pass per frame.
        bool mPlaced = false;
        float mTarget = 0.0f;
        float mLocalX = 0.0f;
        float mLocalY = 0.0f;
        float mWorldX = 0.0f;
        float mWorldY = 0.0f;
    };

    static constexpr float kMargin = 0.07f;
    // A drag step longer than this makes the press a drag, not a click.
    static constexpr float kMoveThreshold = 10.0f;

    explicit MapScroller(AE::ISceneNode* mapScene);
    ~MapScroller();
    MapScroller(const MapScroller&) = delete;
    MapScroller& operator=(const MapScroller&) = delete;

    // The room's span; the range is computed again on the next check.
    void configure(int startOffset, float contentLength);

    // Recomputes the range when the screen's orientation is not the one the
    // range was computed for.
    void checkRange();
    // The range for a virtual resolution and the screen's top-left offset in
    // virtual units.
    void computeRange(bool landscape, float width, float height, KX::Vector2<float> viewOffset);

    void update(float dt);
    void onInput(const AppInputEvent& event, bool overWidget);
    // Puts the named child of "levels" in view; nothing when it is missing.
    void jumpToLevel(const std::string& name);
    // One step of an edge scroll button; never leaves [0, 1].
    void scrollStep(float dt, bool forward);
    // Puts each layer where the position asks; a layer already there (same
    // target, its own and its parent's place unchanged) is left as it is.
    void placeLayers();

    // A layer name "clouds:0.5" moves at half the map's speed.
    static Layer layerFor(AE::ISceneNode* node);

    float getPosition() const { return mPosition; }
    void setPosition(float position) { mPosition = position; }
    float getVelocity() const { return mVelocity; }
    void setVelocity(float velocity) { mVelocity = velocity; }
    bool isMoved() const { return mMoved; }
    bool isPressed() const { return mPressed; }
    bool isLandscape() const { return mLandscape; }
    float getRangeStart() const { return mRangeStart; }
    float getRangeEnd() const { return mRangeEnd; }
    float getVisibleExtent() const { return mVisibleExtent; }
    const std::vector<Layer>& getLayers() const { return mLayers; }

private:
    float rangeLength() const;

    bool mLandscape = true;
    AE::ISceneNode* mMapScene = nullptr;
    float mPosition = 0.0f;
    float mContentLength = 0.0f;
    float mPressTime = 0.0f;
    std::unique_ptr<KX::WTimer> mStopwatch;
    KX::Vector2<float> mPressPoint;
    KX::Vector2<float> mLastPoint;
    KX::Vector2<float> mCurrentPoint;
    bool mMoved = false;
    float mRangeEnd = 0.0f;
    float mRangeStart = 0.0f;
    float mVisibleExtent = 0.0f;
    int mStartOffset = 0;
    std::vector<Layer> mLayers;
    float mVelocity = 0.0f;
    bool mPressed = false;
};

} // namespace M3
