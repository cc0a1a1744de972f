/*
 * Moves the map's layer nodes along one axis, x in landscape and y in portrait, from a position
 * where 0 and 1 are the ends of the scroll range. onInput drags the position and gives it a fling
 * speed on release. update applies and slows the fling, and pulls a position beyond 0 or 1 back
 * in. placeLayers turns the position into each layer's world coordinate, scaled by a factor taken
 * from the layer's name. The range is recomputed whenever the orientation changes; configure makes
 * the next update do so.
 */
#include "game/screens/map_scroller.h"

#include "game/level/camera_view_offset.h"
#include "game/shell/app_input_event.h"

#include "scene/scene_node.h"
#include "wtimer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace M3 {

namespace {

// The defaults, a 1024 by 768 landscape view, stand when the screen view has no size.
struct MapView {
    bool landscape = true;
    float width = 1024.0f;
    float height = 768.0f;
    KX::Vector2<float> offset;
};

// The virtual resolution and how much of it the window cuts off on the left
// and at the top (bars around the virtual screen cut nothing off).
MapView currentView() {
    MapView view;
    const ScreenView screen = currentScreenView();
    if (screen.width > 0.0f && screen.height > 0.0f) {
        view.width = screen.width;
        view.height = screen.height;
        view.offset = visibleOffset(screen);
    }
    // A square view counts as portrait.
    view.landscape = view.width > view.height;
    return view;
}

} // namespace

MapScroller::MapScroller(AE::ISceneNode* mapScene) : mMapScene(mapScene), mStopwatch(new KX::WTimer) {
    AE::ISceneNode* layers = mapScene ? mapScene->findChild("Layers") : nullptr;
    if (!layers) {
        return;
    }
    // Null children are skipped; every other child gets one layer, in child order.
    for (AE::ISceneNode* child : layers->getChildren()) {
        if (child) {
            mLayers.push_back(layerFor(child));
        }
    }
}

MapScroller::~MapScroller() = default;

MapScroller::Layer MapScroller::layerFor(AE::ISceneNode* node) {
    Layer layer;
    layer.mNode = node;
    // The "levels" layer keeps the Layer's default factors.
    if (!node || node->mName == "levels") {
        return layer;
    }
    const size_t colon = node->mName.find(':');
    if (colon != std::string::npos) {
        // "clouds:0.5" gives factor 0.5 on both axes; text after the colon that is not a number
        // gives 0.
        const float factor = float(std::atof(node->mName.c_str() + colon + 1));
        layer.mFactorX = factor;
        layer.mFactorY = factor;
    }
    return layer;
}

void MapScroller::configure(int startOffset, float contentLength) {
    mStartOffset = startOffset;
    mContentLength = contentLength;
    // The opposite orientation makes the next check compute the range.
    mLandscape = !currentView().landscape;
}

void MapScroller::checkRange() {
    const MapView view = currentView();
    if (view.landscape != mLandscape) {
        computeRange(view.landscape, view.width, view.height, view.offset);
    }
}

void MapScroller::computeRange(bool landscape, float width, float height, KX::Vector2<float> viewOffset) {
    mLandscape = landscape;
    float scale = 1.0f;
    if (landscape) {
        // The height 768 with an offset y of 32 scales by (64 + 768) / 768 ≈ 1.083.
        scale = height > 0.0f ? (2.0f * viewOffset.y + height) / height : 1.0f;
        mVisibleExtent = 2.0f * viewOffset.x + width;
    } else {
        const float longest = std::max(width, height);
        scale = longest > 0.0f ? (width + 2.0f * viewOffset.x) / longest : 1.0f;
        mVisibleExtent = 2.0f * viewOffset.y + height;
    }
    // Width 1024, no offsets and start offset 0 give a range start of −512; content 3000 at scale
    // 1 then ends at −512 + 3000 − 1024 = 1464.
    mRangeStart = -viewOffset.x - 0.5f * mVisibleExtent - float(mStartOffset);
    mRangeEnd = mRangeStart + mContentLength * scale - mVisibleExtent;
}

// The absolute value keeps the length positive whichever end is larger.
float MapScroller::rangeLength() const { return std::fabs(mRangeEnd - mRangeStart); }

void MapScroller::update(float dt) {
    checkRange();
    // The speed falls by 1 per second, so a fling at 0.5 stops after about half a second; below dt
    // it is zeroed.
    if (std::fabs(mVelocity) < dt) {
        mVelocity = 0.0f;
    } else {
        // In portrait a positive speed moves the position the other way.
        mPosition += mLandscape ? dt * mVelocity : -dt * mVelocity;
        // Hitting either margin ends the fling at once.
        if (mPosition >= 1.0f + kMargin) {
            mPosition = 1.0f + kMargin;
            mVelocity = 0.0f;
        }
        if (mPosition <= -kMargin) {
            mPosition = -kMargin;
            mVelocity = 0.0f;
        }
        if (mVelocity > 0.0f) {
            mVelocity -= dt;
        } else if (mVelocity < 0.0f) {
            mVelocity += dt;
        }
    }
    // Released and still, the position returns toward the range at 0.5 per second: −0.1 is back at
    // 0 after 0.2 seconds.
    if (mVelocity == 0.0f && !mMoved) {
        if (mPosition < 0.0f) {
            mPosition = std::min(0.0f, mPosition + 0.5f * dt);
        } else if (mPosition > 1.0f) {
            mPosition = std::max(1.0f, mPosition - 0.5f * dt);
        }
    }
    placeLayers();
}

void MapScroller::placeLayers() {
    const float length = rangeLength();
    for (Layer& layer : mLayers) {
        AE::ISceneNode* node = layer.mNode;
        if (!node) {
            continue;
        }
        // In landscape with factor 1 and the range −512 to 1464, position 0 gives 0 and position 1
        // gives −512 − (1976 − 512) = −1976. In portrait the factor term is reversed.
        const float target = mLandscape
                                 ? mRangeStart - (length * layer.mFactorX * mPosition - mVisibleExtent / 2.0f)
                                 : mRangeStart - (length * (1.0f - layer.mFactorY * mPosition) - mVisibleExtent / 2.0f);
        // A layer is skipped only when its target and its local and world coordinates all match
        // the last placement, so a move from elsewhere forces it back.
        if (layer.mPlaced && layer.mTarget == target && node->mPosX == layer.mLocalX && node->mPosY == layer.mLocalY &&
            node->mWorldMatrix.m[2][0] == layer.mWorldX && node->mWorldMatrix.m[2][1] == layer.mWorldY) {
            continue;
        }
        if (mLandscape) {
            node->setWorldPositionX(target);
        } else {
            node->setWorldPositionY(target);
        }
        layer.mPlaced = true;
        layer.mTarget = target;
        layer.mLocalX = node->mPosX;
        layer.mLocalY = node->mPosY;
        layer.mWorldX = node->mWorldMatrix.m[2][0];
        layer.mWorldY = node->mWorldMatrix.m[2][1];
    }
}

void MapScroller::onInput(const AppInputEvent& event, bool overWidget) {
    const KX::Vector2<float> cursor(float(event.mCursor.x), float(event.mCursor.y));
    const float length = rangeLength();
    if (event.mLeftReleased && mPressed) {
        if (mMoved) {
            const float seconds = mStopwatch->getElapsed() - mPressTime;
            const float distance = mLandscape ? mCurrentPoint.x - mPressPoint.x : mCurrentPoint.y - mPressPoint.y;
            // A release within the press's instant has no speed to give (0/0 would lose the map).
            mVelocity = (length > 0.0f && seconds > 0.0f) ? -(distance / length) / seconds : 0.0f;
            mMoved = false;
            mPressed = false;
        }
    }
    // A press over a widget starts no drag.
    if (event.mLeftPressed && !overWidget) {
        mPressPoint = cursor;
        mLastPoint = cursor;
        mCurrentPoint = cursor;
        mPressTime = mStopwatch->getElapsed();
        mPressed = true;
        // A drag whose release fell on a widget would otherwise block the next click.
        mMoved = false;
        mVelocity = 0.0f;
    } else if (event.mLeftDown && mPressed) {
        mCurrentPoint = cursor;
        const float step = mLandscape ? mCurrentPoint.x - mLastPoint.x : mCurrentPoint.y - mLastPoint.y;
        mLastPoint = mCurrentPoint;
        // A drag counts only when one event moves more than the threshold, so small jitter still
        // counts as a click.
        if (std::fabs(step) > kMoveThreshold) {
            mMoved = true;
        }
        // A room one screen long has no range: a still mouse would make the position 0/0.
        if (mVelocity == 0.0f && length > 0.0f) {
            mPosition += mLandscape ? -step / length : step / length;
        }
        // A drag may overshoot the range by the margin, and update later pulls it back.
        mPosition = std::clamp(mPosition, -kMargin, 1.0f + kMargin);
    }
    if (event.mLeftReleased && !event.mLeftPressed) {
        // A release without a drag ends the press too, or a drag begun on a widget would scroll the map.
        mPressed = false;
    }
}

void MapScroller::jumpToLevel(const std::string& name) {
    AE::ISceneNode* levels = mMapScene ? mMapScene->findChild("levels") : nullptr;
    if (!levels || levels->getChildren().empty()) {
        return;
    }
    AE::ISceneNode* first = levels->getChildren().front();
    AE::ISceneNode* last = levels->getChildren().back();
    AE::ISceneNode* target = nullptr;
    // The first child with the name is used, and its place is its x between the first and last
    // children: x 100, 2100 and 600 give 0.25.
    for (AE::ISceneNode* child : levels->getChildren()) {
        if (child && child->mName == name) {
            target = child;
            break;
        }
    }
    if (!target || !first || !last) {
        return;
    }
    const float f = first->mWorldPosition.x;
    const float l = last->mWorldPosition.x;
    // A room with one level (or all levels stacked) stands at its start.
    const float t = (l != f) ? (target->mWorldPosition.x - f) / (l - f) : 0.0f;
    mPosition = std::clamp(t, 0.0f, 1.0f);
}

void MapScroller::scrollStep(float dt, bool forward) {
    // The frame time is capped at 0.1 seconds and moves 0.2 per second, so the arrow crosses the
    // whole range in 5 seconds; unlike a drag, it never passes 0 or 1.
    const float step = std::min(dt, 0.1f) * 0.2f;
    mPosition = std::clamp(mPosition + (forward ? step : -step), 0.0f, 1.0f);
}

} // namespace M3
