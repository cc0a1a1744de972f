/*
 * Lets a scene list scroll freely. update starts a drag when a moved press lands inside the mask
 * and moves the list by each frame's pointer step. On release, the last step becomes a velocity
 * that runInertia decays each frame until it falls below a floor or the list leaves its overscroll
 * range. The optional scroll bar mirrors the position by setting its thumbs' animation time. Its
 * #thumb runs a regular, select and pressed cycle whose pressed state sets mDragging and moves the
 * list directly. Positions run from 0 at the start down to mList->mMinScroll at the end.
 */
#include "ui/strip_scrolling_helper.h"

#include "animationeditor/scene_node_animation.h"
#include "fatal_error.h"
#include "scene/marker.h"
#include "scene/scene_node.h"
#include "ui/ui_manager.h"
#include "ui/ui_pc_controller.h"
#include "ui/ui_scene_list.h"

#include <algorithm>
#include <cmath>

namespace KX {

namespace {

// How much of the last drag step carries into the glide, and how fast it decays.
constexpr float kReleaseVelocityFactor = 0.78f;
// Per second: each frame removes dt times this share of the velocity, about 7% a frame at 60
// frames per second.
constexpr float kInertiaDecay = 4.33f;
// Each velocity component under this many units per second is zeroed.
constexpr float kInertiaStopSpeed = 60.0f;
// Units per wheel notch; up adds it, moving the list toward position 0.
constexpr float kWheelStep = 24.0f;

const char* const kThumbStateNames[] = {"regular", "select", "pressed"};

// Reports the failure, then traps; marked noreturn so callers need no path after it.
[[noreturn]] void fail(const char* description, int line) {
    assertFailed("KX", description, "strip_scrolling_helper", line);
    breakpointTrap();
}

// Pick the component along or across the scroll axis.
float along(const Vector2<float>& v, bool vertical) { return vertical ? v.y : v.x; }
float across(const Vector2<float>& v, bool vertical) { return vertical ? v.x : v.y; }

// Pointer coordinates are cut toward zero before the hit test, and a null node never hits.
bool hits(const AE::ISceneNode* node, const Vector2<float>& point) {
    return node && node->hitTest(float(int(point.x)), float(int(point.y)), false);
}

} // namespace

StripScrollingHelper::StripScrollingHelper(UISceneList* list) : ScrollingHelper(list) {
    AE::ISceneNode* scene = mList->mSceneRoot;
    if (!scene) {
        return;
    }
    // The page bar is hidden here, since this helper drives only the scroll bar.
    if (AE::ISceneNode* pageBar = scene->findChild("#page_bar")) {
        pageBar->setVisible(false);
    }
    if (AE::ISceneNode* barNode = scene->findChild("#scroll_bar")) {
        buildScrollBar(barNode);
    }
}

StripScrollingHelper::~StripScrollingHelper() { delete mScrollBar; }

void StripScrollingHelper::buildScrollBar(AE::ISceneNode* barNode) {
    mScrollBar = new ScrollBar;
    ScrollBar& bar = *mScrollBar;
    bar.mBarNode = barNode;
    barNode->setVisible(true);
    // Every item of the #thumbs marker becomes a thumb, keeping its node and whether its time is
    // set recursively.
    if (AE::Marker* thumbs = barNode->findMarker("#thumbs")) {
        for (const AE::MarkerPlayItem* item : thumbs->mItems) {
            bar.mThumbs.push_back({item->mNode, item->mRecursive});
        }
    }
    const AE::SceneNodeAnimation& track = *barNode->mAnimation;
    const size_t keys = track.mKeyFrames.size();
    // The bar's own animation must have 2 to 4 key frames; otherwise fail stops.
    if (keys < 2 || keys > 4) {
        fail("Progress bar must be contains 2 or 4 key frames!", 37);
    }
    // With more than two keys, the second key marks where the in-range part of the animation
    // starts; otherwise it starts at 0. The end is the last key. Frame time 1/30 and keys 0, 10,
    // 50, 60 give 0.33 and 2.0.
    bar.mStartTime = keys > 2 ? track.mFrameTime * float(track.mKeyFrames[1]) : 0.0f;
    bar.mEndTime = track.mFrameTime * float(track.mKeyFrames.back());
    if (bar.mThumbs.empty()) {
        fail("Progress bar does not contain any thumbs!", 45);
    }
    for (const ScrollBar::Thumb& thumb : bar.mThumbs) {
        thumb.node->setTime(bar.mStartTime, thumb.recursive);
    }
    bar.mThumb = barNode->findChild("#thumb");
    if (bar.mThumb) {
        AE::SceneNodeAnimation& thumbTrack = *bar.mThumb->mAnimation;
        // The thumb's axis is the one its first two position keys change most: posX going from 10
        // to 110 with posY fixed gives X, base 10 and travel 100.
        const float dx = thumbTrack.getFloatKey("posX", 1) - thumbTrack.getFloatKey("posX", 0);
        const float dy = thumbTrack.getFloatKey("posY", 1) - thumbTrack.getFloatKey("posY", 0);
        bar.mThumbAlongX = std::fabs(dx) > std::fabs(dy);
        bar.mThumbBase = bar.mThumbAlongX ? thumbTrack.getFloatKey("posX", 0) : thumbTrack.getFloatKey("posY", 0);
        bar.mThumbTravel = bar.mThumbAlongX ? std::fabs(dx) : std::fabs(dy);
        if (AE::Marker* regular = bar.mThumb->getMarker("regular")) {
            regular->play(true);
        }
        bar.mThumbState = 0;
    }
}

void StripScrollingHelper::update(float dt) {
    if (!mList->canScroll()) {
        return;
    }
    UIManager* manager = UIManager::instance();
    const UIPCController* controller = manager ? manager->getPCController() : nullptr;
    if (!controller) {
        return;
    }
    const Vector2<float> pointer = controller->mMousePosition;
    const bool down = controller->mLeftButtonDown;
    const bool vertical = mList->mVertical != 0;

    if (mList->mScrollingFlags & 2) {
        if (!mDragging) {
            // A drag needs a moved press inside the mask, and starting one stops any glide.
            if (down && mList->mPointerMoved && mList->maskContains(pointer)) {
                mDragging = true;
                mLastPointer = pointer;
                mInertia = false;
            }
        } else if (!mScrollBar || mScrollBar->mThumbState == 0) {
            if (down) {
                // Each frame adds the pointer step since the last frame, so the list keeps to the
                // pointer without clamping.
                mList->setPosition(mList->getPosition() + along(pointer - mLastPointer, vertical));
                mLastPointer = pointer;
            } else {
                // A frame without time gives no speed to carry on with.
                mVelocity = dt > 0.0f ? (mLastPointer - pointer) * (kReleaseVelocityFactor / dt) : Vector2<float>();
                // The velocity points against the drag and runInertia subtracts it, so the glide
                // carries on the drag: a last step of 10 units at 60 fps gives 10 × 0.78 × 60 ≈
                // 468 units per second.
                mInertia = mVelocity.x != 0.0f || mVelocity.y != 0.0f;
                mDragging = false;
            }
        }
    }

    if (mScrollBar) {
        showPosition();
        // The thumb is left alone during a content drag but still handled during its own drag,
        // which sets mDragging too.
        const bool draggingContent = mDragging && mScrollBar->mThumbState == 0;
        if (!draggingContent) {
            handleThumb(pointer, down);
        }
    }

    if (mInertia) {
        runInertia(dt);
    }
}

void StripScrollingHelper::runInertia(float dt) {
    const bool vertical = mList->mVertical != 0;
    const float position = mList->getPosition() - along(mVelocity, vertical) * dt;
    // The list's cross coordinate is always 0.
    const float cross = -across(mVelocity, vertical) * dt;
    mList->setPosition(position);
    mVelocity -= mVelocity * (dt * kInertiaDecay);
    if (std::fabs(mVelocity.x) < kInertiaStopSpeed) {
        mVelocity.x = 0.0f;
    }
    if (std::fabs(mVelocity.y) < kInertiaStopSpeed) {
        mVelocity.y = 0.0f;
    }
    // The glide stops once the new position leaves the band from mMinScroll minus mOverscroll to
    // mOverscroll: with -500 and 50, anything outside -550 to 50.
    const float low = mList->mMinScroll - mList->mOverscroll;
    const float high = mList->mOverscroll;
    const bool inside = position >= low && position <= high && cross >= low && cross <= high;
    mInertia = (mVelocity.x != 0.0f || mVelocity.y != 0.0f) && inside;
}

void StripScrollingHelper::showPosition() {
    ScrollBar& bar = *mScrollBar;
    // Maps the position to the bar's animation time. The range 0 to mMinScroll covers s up to e
    // minus s, and each overscroll runs the rest, down to 0 at mOverscroll past the start and up
    // to e at mOverscroll past the end. With s 0.33 and e 2.0, half way gives 0.33 + 1.33 × 0.5 ≈
    // 1.0.
    const float p = mList->getPosition();
    const float o = mList->mOverscroll;
    const float s = bar.mStartTime;
    const float e = bar.mEndTime;
    const float minimum = mList->mMinScroll;
    float t = s;
    if (p > 0.0f) {
        t = s * (1.0f - p / o);
    } else if (p < minimum) {
        t = e - s * (1.0f - (minimum - p) / o);
    } else if (minimum < 0.0f) {
        // A list that fits (minimum 0) but may be pulled past its ends shows
        // its start.
        t = s + (e - 2.0f * s) * p / minimum;
    }
    for (const ScrollBar::Thumb& thumb : bar.mThumbs) {
        thumb.node->setTime(t, thumb.recursive);
    }
}

void StripScrollingHelper::handleThumb(const Vector2<float>& pointer, bool down) {
    ScrollBar& bar = *mScrollBar;
    if (!bar.mThumb) {
        return;
    }
    const bool over = hits(bar.mThumb, pointer);
    // States are 0 regular, 1 select (hovered) and 2 pressed; a press is taken only from the
    // hovered state.
    switch (bar.mThumbState) {
    case 0:
        if (over) {
            setThumbState(1);
        }
        break;
    case 1:
        if (down) {
            bar.mDragStart = pointer;
            setThumbState(2);
        } else if (!over) {
            setThumbState(0);
        }
        break;
    default:
        if (!down) {
            setThumbState(over ? 1 : 0);
            break;
        }
        // The fraction is the thumb's current coordinate plus this frame's pointer step, measured
        // from base over travel and clamped to 0 to 1. Thumb at 60, step 5, base 10 and travel 100
        // give 0.55, so mMinScroll -500 puts the list at -275.
        if (bar.mThumbTravel > 0.0f) {
            const float coordinate = bar.mThumbAlongX ? bar.mThumb->mPosX : bar.mThumb->mPosY;
            const float moved = bar.mThumbAlongX ? pointer.x - bar.mDragStart.x : pointer.y - bar.mDragStart.y;
            const float f = std::clamp((coordinate - bar.mThumbBase + moved) / bar.mThumbTravel, 0.0f, 1.0f);
            mList->setPosition(mList->mMinScroll * f);
        }
        // Reset every frame, so only the step since the last frame is added.
        bar.mDragStart = pointer;
        break;
    }
}

void StripScrollingHelper::setThumbState(int state) {
    ScrollBar& bar = *mScrollBar;
    if (state == bar.mThumbState) {
        return;
    }
    for (AE::Marker* marker : bar.mThumb->mMarkers) {
        marker->stop(true);
    }
    const std::string transition = std::string(kThumbStateNames[bar.mThumbState]) + ">" + kThumbStateNames[state];
    if (AE::Marker* marker = bar.mThumb->findMarker(transition)) {
        marker->play(true);
    }
    bar.mThumbState = state;
    // Only the pressed state claims the pointer, which blocks starting a content drag and the
    // wheel.
    mDragging = state == 2;
}

void StripScrollingHelper::wheel(bool up) {
    if (mDragging || !(mList->mScrollingFlags & 1)) {
        return;
    }
    UIManager* manager = UIManager::instance();
    const UIPCController* controller = manager ? manager->getPCController() : nullptr;
    // Without a controller, the pointer counts as the origin.
    const Vector2<float> pointer = controller ? controller->mMousePosition : Vector2<float>();
    // The wheel scrolls over the mask, over the bar, or anywhere when there is no bar; the
    // position isn't clamped here.
    if (mList->maskContains(pointer) || !mScrollBar || hits(mScrollBar->mBarNode, pointer)) {
        mList->setPosition(mList->getPosition() + (up ? kWheelStep : -kWheelStep));
    }
}

void StripScrollingHelper::scrollTo(float offset) {
    // offset is a distance from the start, so it is negated: offset 100 with mMinScroll -500 gives
    // -100, and offset 900 stops at -500. std::clamp needs mMinScroll at or below 0.
    mList->setPosition(std::clamp(-offset, mList->mMinScroll, 0.0f));
}

} // namespace KX
