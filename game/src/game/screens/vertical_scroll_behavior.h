// Scrolls a list up and down: drag with the pointer, fling on release,
// spring back past the ends, the mouse wheel and a scroll bar.
#pragma once

#include "game/screens/scroll_list_behavior.h"

#include "wtimer.h"

namespace M3 {

class VerticalScrollBehavior : public ScrollListBehavior {
public:
    VerticalScrollBehavior(ScrollList* owner, AE::ISceneNode* node) : ScrollListBehavior(owner, node) {}

    int onInput(const AppInputEvent& event) override;
    void update(float dt) override;
    bool isDragging() const override;
    void relayout() override;
    KX::Vector2<float> getContentEnd() override;
    KX::Vector2<float> getItemPosition(int count) override;
    void setScroll(float scroll) override;
    void scrollToItem(int index) override;
    float getScroll() const override;

    // A list that fits its view has a range of 0: it stays at the top.
    bool canScroll() const { return range() > 0.0f; }
    // One frame's wheel turn: each notch moves the scroll by one item.
    void applyWheel(int delta);
    void refreshViewBox();
    // Where the container goes for the current scroll.
    void placeContainer();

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
    int dragScrollBar(const AppInputEvent& event);
    float range() const;
};

} // namespace M3
