// A vertically scrolling list of item scenes under a clipping list node. The
// items' nodes are children of the list node's first child, the container,
// which the behaviour moves.
#pragma once

#include "vector2.h"

#include <string>
#include <vector>

namespace AE {
class ISceneNode;
}

namespace M3 {

class ScrollListBehavior;
struct AppInputEvent;

// What an item does with the list's input and time.
class ItemBehavior {
public:
    ItemBehavior() = default;
    virtual ~ItemBehavior() = default;
    ItemBehavior(const ItemBehavior&) = delete;
    ItemBehavior& operator=(const ItemBehavior&) = delete;

    virtual void onInput(AppInputEvent& event) { (void)event; }
    virtual void update(float dt) = 0;
    virtual bool isBusy() const = 0;
};

class ScrollListItem {
public:
    ScrollListItem(AE::ISceneNode* node, ItemBehavior* behavior);
    virtual ~ScrollListItem();
    ScrollListItem(const ScrollListItem&) = delete;
    ScrollListItem& operator=(const ScrollListItem&) = delete;

    virtual void update(float dt);

    AE::ISceneNode* mNode = nullptr;
    // The node's bounding size when the item was made.
    KX::Vector2<float> mBoundsSize;
    float mHeightScale = 1.0f;
    float mWidthScale = 1.0f;
    ItemBehavior* mItemBehavior = nullptr;
    bool mVisible = true;
};

class ScrollList {
public:
    explicit ScrollList(AE::ISceneNode* listNode);
    ~ScrollList();
    ScrollList(const ScrollList&) = delete;
    ScrollList& operator=(const ScrollList&) = delete;

    // Takes the item; its node is moved under the container.
    void addItem(ScrollListItem* item, const std::string& name);
    void clear();
    void layoutVisibleItems();
    int onInput(AppInputEvent& event);
    void updateScrollBar();
    void update(float dt);

    // The node the behaviour moves; null when the list node has no child.
    AE::ISceneNode* getContainer() const;
    void refreshViewBox();
    // Brings the world matrices of the list's scene up to date, so that
    // positions read before the scene's first update are right.
    void syncTransforms();

    AE::ISceneNode* mListNode = nullptr;
    AE::ISceneNode* mScrollBar = nullptr;
    float mViewBox[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    ScrollListBehavior* mBehavior = nullptr;
    std::vector<ScrollListItem*> mItems;
};

// World position and size times world scale of a scene node.
KX::Vector2<float> worldPositionOf(const AE::ISceneNode* node);
KX::Vector2<float> worldSizeOf(AE::ISceneNode* node);

} // namespace M3
