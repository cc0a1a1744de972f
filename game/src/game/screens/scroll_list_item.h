// One entry of a scroll list: its scene node, the size it had when it was
// added, and an optional behaviour that sees the list's input and updates.
#pragma once

#include "vector2.h"

namespace AE {
class ISceneNode;
}

namespace M3 {

struct AppInputEvent;

// What a list item does besides being drawn: it sees the list's input and
// its frame updates.
class ItemBehavior {
public:
    virtual ~ItemBehavior() = default;
    virtual int onInput(const AppInputEvent& event) {
        (void)event;
        return 0;
    }
    virtual void update(float dt) = 0;
};

class ScrollListItem {
public:
    ScrollListItem() = default;
    // Takes the behaviour.
    explicit ScrollListItem(AE::ISceneNode* node, ItemBehavior* behavior = nullptr);
    virtual ~ScrollListItem();
    ScrollListItem(const ScrollListItem&) = delete;
    ScrollListItem& operator=(const ScrollListItem&) = delete;

    virtual void update(float dt);

    AE::ISceneNode* mNode = nullptr;
    KX::Vector2<float> mBoundsSize;
    float mHeightScale = 1.0f;
    float mWidthScale = 1.0f;
    // Owned.
    ItemBehavior* mItemBehavior = nullptr;
    bool mVisible = true;
};

} // namespace M3
