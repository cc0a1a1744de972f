#include "game/screens/scroll_list_behavior.h"

#include "game/screens/scroll_list.h"
#include "game/shell/app_input_event.h"

#include "input_manager.h"
#include "log_system.h"
#include "mouse_device.h"
#include "scene/scene_node.h"

#include <algorithm>
#include <cmath>

namespace M3 {

// ---------------------------------------------------------------- base

int ScrollListBehavior::onInput(AppInputEvent& event) {
    (void)event;
    return 0;
}

void ScrollListBehavior::update(float dt) {
    (void)dt;
}

KX::Vector2<float> ScrollListBehavior::getContentEnd() {
    return KX::Vector2<float>(0.0f, 0.0f);
}

KX::Vector2<float> ScrollListBehavior::getItemPosition(int count) {
    (void)count;
    return KX::Vector2<float>(0.0f, 0.0f);
}

void ScrollListBehavior::scrollToItem(int index) {
    (void)index;
}

// ---------------------------------------------------------------- vertical

VerticalScrollBehavior::VerticalScrollBehavior(ScrollList* owner, AE::ISceneNode* node) : ScrollListBehavior(owner, node) {}

float VerticalScrollBehavior::range() const {
    return std::fabs(mRangeEnd - mRangeStart);
}

void VerticalScrollBehavior::relayout() {
    mRangeStart = 0.0f;
    mRangeEnd = 0.0f;
    ScrollListItem* last = nullptr;
    for (ScrollListItem* item : mOwner->mItems) {
        if (item->mVisible && item->mNode) {
            last = item;
        }
    }
    if (!last || !mNode) {
        mOverscrollLimit = 0.0f;
        mSpringSpeed = 0.0f;
        mFriction = 0.0f;
        return;
    }
    // Measured from the container, so that the range does not depend on how
    // far the list is scrolled right now.
    AE::ISceneNode* container = mOwner->getContainer();
    const float top = container ? worldPositionOf(container).y : worldPositionOf(mNode).y;
    const float bottom = worldPositionOf(last->mNode).y - top + last->mBoundsSize.y;
    mRangeEnd = std::max(0.0f, bottom - worldSizeOf(mNode).y);
    const float c = mRangeEnd > 0.0f ? last->mBoundsSize.y / mRangeEnd : 0.0f;
    mOverscrollLimit = c;
    mSpringSpeed = 2.0f * c;
    mFriction = c / 2.0f;
}

KX::Vector2<float> VerticalScrollBehavior::getItemPosition(int count) {
    KX::Vector2<float> at = worldPositionOf(mNode);
    const std::vector<ScrollListItem*>& items = mOwner->mItems;
    const int end = std::min(count, int(items.size()));
    for (int i = 0; i < end; ++i) {
        at.y += items[i]->mHeightScale * items[i]->mBoundsSize.y;
    }
    return at;
}

KX::Vector2<float> VerticalScrollBehavior::getContentEnd() {
    return getItemPosition(int(mOwner->mItems.size()));
}

int VerticalScrollBehavior::onInput(AppInputEvent& event) {
    const int dragged = drag(event);
    if (dragged != 0) {
        return dragged;
    }
    return scrollBar(event);
}

int VerticalScrollBehavior::drag(const AppInputEvent& event) {
    const KX::Vector2<float> pointer(float(event.mCursor.x), float(event.mCursor.y));
    const float now = mTimer.getElapsed();
    if (event.mLeftReleased) {
        if (mDragging) {
            const float duration = now - mPressTime;
            if (canScroll() && duration > 0.0f) {
                mFling = -((pointer.y - mPressPoint.y) / range()) / duration * 0.01f;
            }
            mDragging = false;
        }
        mPressedInside = false;
    }
    if (event.mLeftPressed && pointer.x >= mViewBox[0] && pointer.x <= mViewBox[2] && pointer.y >= mViewBox[1] &&
        pointer.y <= mViewBox[3]) {
        mPressTime = now;
        mPressPoint = pointer;
        mLastPoint = pointer;
        mPressedInside = true;
        mFling = 0.0f;
    }
    int result = 0;
    if (event.mLeftDown && mPressedInside) {
        mCurrentPoint = pointer;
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
            mItemOffset = std::clamp(mItemOffset, -mOverscrollLimit, 1.0f + mOverscrollLimit);
        }
    }
    return result;
}

int VerticalScrollBehavior::scrollBar(const AppInputEvent& event) {
    AE::ISceneNode* bar = mOwner->mScrollBar;
    if (!bar) {
        return 0;
    }
    const KX::Vector2<float> at = worldPositionOf(bar);
    const KX::Vector2<float> size = bar->getBoundingSize();
    if (event.mLeftPressed) {
        const float x = float(event.mCursor.x);
        const float y = float(event.mCursor.y);
        mScrollBarActive = x >= at.x && x <= at.x + size.x && y >= at.y && y <= at.y + size.y;
    }
    if (!mScrollBarActive) {
        return 0;
    }
    if (size.y > 0.0f) {
        setScroll(std::clamp((float(event.mCursor.y) - at.y) / size.y, 0.0f, 1.0f));
    }
    // The bar follows the pointer only while the button is held.
    if (event.mLeftReleased) {
        mScrollBarActive = false;
    }
    return 1;
}

void VerticalScrollBehavior::update(float dt) {
    KX::InputManager* input = KX::InputManager::instance();
    KX::MouseDevice* mouse = input ? input->getMouse() : nullptr;
    const int wheel = mouse ? mouse->getWheel() : 0;
    const int count = int(mOwner->mItems.size());
    if (wheel != 0 && count > 0 && canScroll()) {
        mItemOffset -= (wheel > 0 ? 1.0f : -1.0f) / float(count);
        mItemOffset = std::clamp(mItemOffset, 0.0f, 1.0f);
    }
    mOwner->refreshViewBox();
    for (int i = 0; i < 4; ++i) {
        mViewBox[i] = mOwner->mViewBox[i];
    }
    const float step = mFriction * dt;
    if (std::fabs(mFling) >= step && mFling != 0.0f) {
        mItemOffset += mFling;
        mFling += mFling > 0.0f ? -step : step;
    } else {
        mFling = 0.0f;
    }
    if (!mDragging) {
        const float clamped = std::clamp(mItemOffset, -mOverscrollLimit, 1.0f + mOverscrollLimit);
        if (clamped != mItemOffset) {
            mItemOffset = clamped;
            mFling = 0.0f;
        }
        const float spring = mSpringSpeed * dt;
        if (mItemOffset < 0.0f) {
            mItemOffset = -mItemOffset <= spring ? 0.0f : mItemOffset + spring;
        } else if (mItemOffset > 1.0f) {
            mItemOffset = mItemOffset - 1.0f <= spring ? 1.0f : mItemOffset - spring;
        }
    }
    if (!canScroll()) {
        mItemOffset = 0.0f;
        mFling = 0.0f;
    }
    placeContainer();
    mAppliedScroll = mItemOffset;
    if (mNode) {
        mNode->update(0.0f);
    }
}

void VerticalScrollBehavior::placeContainer() {
    AE::ISceneNode* container = mOwner->getContainer();
    if (!container || !mNode) {
        return;
    }
    const KX::Vector2<float> at = worldPositionOf(mNode);
    container->setWorldPosition(KX::Vector2<float>(at.x, at.y - range() * mItemOffset));
}

void VerticalScrollBehavior::setScroll(float fraction) {
    mItemOffset = fraction;
    mAppliedScroll = fraction;
    mFling = 0.0f;
    placeContainer();
    if (KX::LogSystem::instance()) {
        KX::writeLog("mItemOffset = %f", double(fraction));
    }
}

void VerticalScrollBehavior::scrollToItem(int index) {
    AE::ISceneNode* container = mOwner->getContainer();
    if (container && mNode) {
        container->setWorldPosition(worldPositionOf(mNode));
    }
    if (!canScroll()) {
        setScroll(0.0f);
        return;
    }
    const float y = getItemPosition(index).y - worldPositionOf(mNode).y;
    setScroll(std::clamp(y / mRangeEnd, 0.0f, 1.0f));
}

} // namespace M3
