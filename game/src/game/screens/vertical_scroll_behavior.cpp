/*
 * Keeps a scroll value, mItemOffset, where 0 is the top and 1 the end of the range, and moves the
 * owner's container up by range times that value. relayout measures the range and tunes
 * overscroll, spring and friction to it. Input either drags the list, starting a fling on release,
 * or drags the scroll bar; update then applies the wheel, fling decay, overscroll clamp and spring
 * back before placing the container.
 */
#include "game/screens/vertical_scroll_behavior.h"

#include "game/widgets/node_metrics.h"
#include "game/screens/scroll_list.h"
#include "game/screens/scroll_list_item.h"
#include "game/shell/app_input_event.h"

#include "input_manager.h"
#include "log_system.h"
#include "mouse_device.h"
#include "scene/scene_node.h"

#include <algorithm>
#include <cmath>

namespace M3 {

// mRangeStart is always set to 0, so the range is the size of mRangeEnd in pixels.
float VerticalScrollBehavior::range() const { return std::fabs(mRangeEnd - mRangeStart); }

bool VerticalScrollBehavior::isDragging() const { return mDragging; }

float VerticalScrollBehavior::getScroll() const { return mItemOffset; }

void VerticalScrollBehavior::relayout() {
    // Presses are tested against the view from the first event on, before
    // any update ran.
    refreshViewBox();
    mRangeStart = 0.0f;
    mRangeEnd = 0.0f;
    ScrollListItem* last = mOwner ? mOwner->lastVisibleItem() : nullptr;
    if (!last || !mNode) {
        return;
    }
    // Measured from the container rather than the list node, so that the
    // range does not depend on how far the list is scrolled right now.
    AE::ISceneNode* container = mOwner->getContainer();
    const float top = worldPositionOf(container ? container : mNode).y;
    const float viewHeight = nodeWorldSize(*mNode).y;
    // Example: the last item 900 pixels below the top, 100 tall, in a 500 pixel view, gives a
    // range of 500.
    const float end = (worldPositionOf(last->mNode).y - top) + last->mBoundsSize.y - viewHeight;
    mRangeEnd = std::max(end, 0.0f);
    // A list that fits in its view keeps the default feel: it never scrolls.
    if (mRangeEnd <= 0.0f) {
        return;
    }
    // Feel scales with the last item: 100 over a 500 range gives an overscroll of 0.2, spring
    // speed 0.4 and friction 0.1 per second.
    const float c = last->mBoundsSize.y / mRangeEnd;
    mOverscrollLimit = c;
    mSpringSpeed = 2.0f * c;
    mFriction = c / 2.0f;
}

KX::Vector2<float> VerticalScrollBehavior::getItemPosition(int count) {
    KX::Vector2<float> position = mNode ? mNode->mWorldPosition : KX::Vector2<float>(0.0f, 0.0f);
    if (!mOwner) {
        return position;
    }
    const int size = int(mOwner->mItems.size());
    // Items past the list's end or empty slots add nothing, so a count larger than the list gives
    // the content end.
    for (int i = 0; i < count; ++i) {
        if (i >= size || !mOwner->mItems[size_t(i)]) {
            continue;
        }
        const ScrollListItem* item = mOwner->mItems[size_t(i)].get();
        position.y += item->mHeightScale * item->mBoundsSize.y;
    }
    return position;
}

KX::Vector2<float> VerticalScrollBehavior::getContentEnd() {
    return getItemPosition(mOwner ? int(mOwner->mItems.size()) : 0);
}

void VerticalScrollBehavior::refreshViewBox() {
    if (mOwner) {
        mOwner->refreshViewBox();
        std::copy(std::begin(mOwner->mViewBox), std::end(mOwner->mViewBox), std::begin(mViewBox));
    }
}

void VerticalScrollBehavior::placeContainer() {
    AE::ISceneNode* container = mOwner ? mOwner->getContainer() : nullptr;
    if (!container || !mNode) {
        return;
    }
    // Example: range 400 and scroll 0.25 puts the container 100 pixels above the node.
    container->setWorldPosition(
        KX::Vector2<float>(mNode->mWorldPosition.x, mNode->mWorldPosition.y - range() * mItemOffset));
}

void VerticalScrollBehavior::setScroll(float scroll) {
    mItemOffset = scroll;
    mAppliedScroll = scroll;
    mFling = 0.0f;
    placeContainer();
    KX::writeLog("mItemOffset = %f", double(mItemOffset));
}

void VerticalScrollBehavior::scrollToItem(int index) {
    if (!mNode) {
        return;
    }
    // The container is reset to the node before measuring, so the item's position does not include
    // the old scroll.
    if (AE::ISceneNode* container = mOwner ? mOwner->getContainer() : nullptr) {
        container->setWorldPosition(mNode->mWorldPosition);
    }
    // An item near the end is brought past the end; the spring takes the
    // list back to it.
    setScroll(canScroll() ? (getItemPosition(index).y - mNode->mWorldPosition.y) / mRangeEnd : 0.0f);
}

int VerticalScrollBehavior::onInput(const AppInputEvent& event) {
    const int result = drag(event);
    if (result != 0) {
        return result;
    }
    return dragScrollBar(event);
}

int VerticalScrollBehavior::drag(const AppInputEvent& event) {
    const KX::Vector2<float> pointer(float(event.mCursor.x), float(event.mCursor.y));
    if (event.mLeftReleased) {
        if (mDragging) {
            // Fling is scroll fraction per frame: dragging up 200 pixels over 0.25 seconds on a
            // 400 range gives 0.5 / 0.25 × 0.01 = 0.02.
            const float duration = mTimer.getElapsed() - mPressTime;
            // A list without a range or a release in the press's own instant
            // has no speed to carry on with.
            mFling = canScroll() && duration > 0.0f
                         ? -((pointer.y - mPressPoint.y) / range()) / duration * 0.01f
                         : 0.0f;
            mDragging = false;
        }
        mPressedInside = false;
    }
    // Only a press inside the view box starts tracking, and it stops any running fling.
    if (event.mLeftPressed && pointer.x >= mViewBox[0] && pointer.x <= mViewBox[2] && pointer.y >= mViewBox[1] &&
        pointer.y <= mViewBox[3]) {
        mPressTime = mTimer.getElapsed();
        mPressPoint = pointer;
        mLastPoint = pointer;
        mPressedInside = true;
        mFling = 0.0f;
    }
    int result = 0;
    if (event.mLeftDown && mPressedInside) {
        mCurrentPoint = pointer;
        // Until a drag starts mLastPoint is still the press point, so a drag begins once the
        // pointer moves more than 10 pixels from it; a jump of that size is what returns 1.
        if (std::fabs(pointer.y - mLastPoint.y) > 10.0f) {
            mDragging = true;
            result = 1;
        }
        if (mDragging) {
            const float moved = pointer.y - mLastPoint.y;
            mLastPoint = pointer;
            if (mFling == 0.0f && canScroll()) {
                mItemOffset -= moved / range();
            }
            // While dragging the value may pass either end by mOverscrollLimit, which the spring
            // in update takes back.
            mItemOffset = std::clamp(mItemOffset, -mOverscrollLimit, 1.0f + mOverscrollLimit);
        }
    }
    return result;
}

int VerticalScrollBehavior::dragScrollBar(const AppInputEvent& event) {
    AE::ISceneNode* bar = mOwner ? mOwner->mScrollBar : nullptr;
    if (!bar) {
        return 0;
    }
    const float x = float(event.mCursor.x);
    const float y = float(event.mCursor.y);
    const KX::Vector2<float> origin = bar->mWorldPosition;
    const KX::Vector2<float> size = AE::getNodeBoundsSize(bar);
    if (event.mLeftPressed) {
        // Whether the bar is active is decided only on the press; later events follow that choice.
        mScrollBarActive = x >= origin.x && x <= origin.x + size.x && y >= origin.y && y <= origin.y + size.y;
    }
    if (!mScrollBarActive) {
        return 0;
    }
    // The pointer's place along the bar sets the scroll directly: halfway down gives 0.5.
    const float along = size.y > 0.0f ? (y - origin.y) / size.y : 0.0f;
    setScroll(std::clamp(along, 0.0f, 1.0f));
    // Letting go of the bar ends its drag: the pointer moving on afterwards
    // must not keep scrolling the list.
    if (event.mLeftReleased || !event.mLeftDown) {
        mScrollBarActive = false;
    }
    return 1;
}

void VerticalScrollBehavior::applyWheel(int delta) {
    const int count = mOwner ? int(mOwner->mItems.size()) : 0;
    if (delta == 0 || count == 0 || !canScroll()) {
        return;
    }
    // Only the direction counts: each frame with a turn moves one item's share, 1/8 of the range
    // with eight items, never past the ends.
    mItemOffset -= (delta > 0 ? 1.0f : -1.0f) / float(count);
    mItemOffset = std::clamp(mItemOffset, 0.0f, 1.0f);
}

void VerticalScrollBehavior::update(float dt) {
    KX::InputManager* input = KX::InputManager::instance();
    if (input && input->getMouse()) {
        applyWheel(input->getMouse()->getWheel());
    }
    refreshViewBox();
    const float step = mFriction * dt;
    // Fling loses friction·dt each frame and stops once smaller than that step, so it never
    // changes sign.
    if (std::fabs(mFling) >= step) {
        mItemOffset += mFling;
        mFling += mFling > 0.0f ? -step : step;
    } else {
        mFling = 0.0f;
    }
    if (!mDragging) {
        // Hitting the overscroll limit kills the fling so it does not push against the clamp.
        const float clamped = std::clamp(mItemOffset, -mOverscrollLimit, 1.0f + mOverscrollLimit);
        if (clamped != mItemOffset) {
            mItemOffset = clamped;
            mFling = 0.0f;
        }
        if (mItemOffset < 0.0f || mItemOffset > 1.0f) {
            const float end = mItemOffset < 0.0f ? 0.0f : 1.0f;
            const float spring = mSpringSpeed * dt;
            // The spring moves mSpringSpeed·dt per frame toward the nearer end: at -0.1 with speed
            // 0.4 and dt 0.1 it goes to -0.06, snapping once within a step.
            if (std::fabs(end - mItemOffset) <= spring) {
                mItemOffset = end;
            } else {
                mItemOffset += end > mItemOffset ? spring : -spring;
            }
        }
    }
    if (!canScroll()) {
        mItemOffset = 0.0f;
        mFling = 0.0f;
    }
    placeContainer();
    mAppliedScroll = mItemOffset;
    if (mNode) {
        // The node is updated with zero time so children see the new container position in the
        // same frame.
        mNode->update(0.0f);
    }
}

} // namespace M3
