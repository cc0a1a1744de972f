// One entry of a scroll list: its scene node, the size it had when it was
// added, and an optional behaviour that sees the list's input and updates.
#pragma once

#include "vector2.h"

namespace AE {
class ISceneNode;
}

namespace M3 {

struct AppInputEvent;

class ScrollListItemBehavior {
public:
    virtual ~ScrollListItemBehavior() = default;
    virtual int onInput(const AppInputEvent& event) {
        (void)event;
        return 0;
    }
    virtual void update(float dt) { (void)dt; }
};

class ScrollListItem {
public:
    ScrollListItem() = default;
    // Takes the behaviour.
    explicit ScrollListItem(AE::ISceneNode* node, ScrollListItemBehavior* behavior = nullptr);
    virtual ~ScrollListItem();
    ScrollListItem(const ScrollListItem&) = delete;
    ScrollListItem& operator=(const ScrollListItem&) = delete;

    virtual void update(float dt);

    AE::ISceneNode* mNode = nullptr;
    KX::Vector2<float> mBoundsSize;
    float mHeightScale = 1.0f;
    float mWidthScale = 1.0f;
    // Owned.
    ScrollListItemBehavior* mItemBehavior = nullptr;
    bool mVisible = true;
};

} // namespace M3
