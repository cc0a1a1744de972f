// How a scroll list moves its container: the base keeps only the scroll
// fraction; the vertical behaviour drags, flings, springs back at the ends,
// follows the mouse wheel and the scroll bar.
#pragma once

#include "wtimer.h"

#include "vector2.h"

namespace AE {
class ISceneNode;
}

namespace M3 {

class ScrollList;
struct AppInputEvent;

class ScrollListBehavior {
public:
    ScrollListBehavior(ScrollList* owner, AE::ISceneNode* node) : mOwner(owner), mNode(node) {}
    virtual ~ScrollListBehavior() = default;
    ScrollListBehavior(const ScrollListBehavior&) = delete;
    ScrollListBehavior& operator=(const ScrollListBehavior&) = delete;

    virtual int onInput(AppInputEvent& event);
    virtual void update(float dt);
    virtual bool isDragging() const { return false; }
    virtual void relayout() {}
    virtual KX::Vector2<float> getContentEnd();
    virtual KX::Vector2<float> getItemPosition(int count);
    virtual void setScroll(float fraction) { mItemOffset = fraction; }
    virtual void scrollToItem(int index);
    virtual float getScroll() const { return 0.0f; }

    ScrollList* mOwner = nullptr;
    AE::ISceneNode* mNode = nullptr;
    // 0 at the top of the range, 1 at its bottom.
    float mItemOffset = 0.0f;
};

class VerticalScrollBehavior : public ScrollListBehavior {
public:
    VerticalScrollBehavior(ScrollList* owner, AE::ISceneNode* node);

    int onInput(AppInputEvent& event) override;
    void update(float dt) override;
    bool isDragging() const override { return mDragging; }
    void relayout() override;
    KX::Vector2<float> getContentEnd() override;
    KX::Vector2<float> getItemPosition(int count) override;
    void setScroll(float fraction) override;
    void scrollToItem(int index) override;
    float getScroll() const override { return mItemOffset; }

    // Whether there is anything to scroll: a list that fits its view has a
    // range of 0 and stays at the top.
    bool canScroll() const { return mRangeEnd - mRangeStart > 0.0f; }

    KX::Vector2<float> mPressPoint;
    KX::Vector2<float> mCurrentPoint;
    KX::Vector2<float> mLastPoint;
    KX::WTimer mTimer;
    float mPressTime = 0.0f;
    bool mDragging = false;
    // Scroll fraction per frame.
    float mFling = 0.0f;
    float mAppliedScroll = 0.0f;
    float mRangeStart = 0.0f;
    // Pixels.
    float mRangeEnd = 0.0f;
    bool mPressedInside = false;
    float mViewBox[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    bool mScrollBarActive = false;
    float mOverscrollLimit = 0.02f;
    float mSpringSpeed = 0.01f;
    float mFriction = 0.01f;

private:
    int drag(const AppInputEvent& event);
    int scrollBar(const AppInputEvent& event);
    void placeContainer();
    float range() const;
};

} // namespace M3
