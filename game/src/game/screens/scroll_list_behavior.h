// How a scroll list scrolls: the base behaviour keeps a scroll fraction and
// nothing else; concrete behaviours move the list's container.
#pragma once

#include "vector2.h"

namespace AE {
class ISceneNode;
}

namespace M3 {

struct AppInputEvent;
class ScrollList;

class ScrollListBehavior {
public:
    ScrollListBehavior(ScrollList* owner, AE::ISceneNode* node) : mOwner(owner), mNode(node) {}
    virtual ~ScrollListBehavior() = default;
    ScrollListBehavior(const ScrollListBehavior&) = delete;
    ScrollListBehavior& operator=(const ScrollListBehavior&) = delete;

    virtual int onInput(const AppInputEvent& event);
    virtual void update(float dt);
    virtual bool isDragging() const;
    virtual void relayout();
    virtual KX::Vector2<float> getContentEnd();
    virtual KX::Vector2<float> getItemPosition(int count);
    virtual void setScroll(float scroll);
    virtual void scrollToItem(int index);
    virtual float getScroll() const;

    ScrollList* mOwner = nullptr;
    AE::ISceneNode* mNode = nullptr;
    // 0 at the top of the range, 1 at the bottom.
    float mItemOffset = 0.0f;
};

} // namespace M3
