/*
 * Gives a scroll list's base behaviour inert defaults. It never consumes input, never drags,
 * reports origin positions and a scroll of 0. setScroll only stores its value in mItemOffset,
 * which getScroll does not read back.
 */
#include "game/screens/scroll_list_behavior.h"

namespace M3 {

int ScrollListBehavior::onInput(const AppInputEvent& event) {
    (void)event;
    return 0;
}

void ScrollListBehavior::update(float dt) { (void)dt; }

bool ScrollListBehavior::isDragging() const { return false; }

void ScrollListBehavior::relayout() {}

KX::Vector2<float> ScrollListBehavior::getContentEnd() { return KX::Vector2<float>(0.0f, 0.0f); }

KX::Vector2<float> ScrollListBehavior::getItemPosition(int count) {
    (void)count;
    return KX::Vector2<float>(0.0f, 0.0f);
}

void ScrollListBehavior::setScroll(float scroll) { mItemOffset = scroll; }

void ScrollListBehavior::scrollToItem(int index) { (void)index; }

float ScrollListBehavior::getScroll() const { return 0.0f; }

} // namespace M3
