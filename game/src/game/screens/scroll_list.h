// A vertically scrolling list of item scenes under a list node that clips
// them. The items' nodes live under the list node's first child, the
// container, which the behaviour moves; a scroll bar scene shows the scroll.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace AE {
class ISceneNode;
}

namespace M3 {

struct AppInputEvent;
class ScrollListBehavior;
class ScrollListItem;

class ScrollList {
public:
    explicit ScrollList(AE::ISceneNode* listNode);
    ~ScrollList();
    ScrollList(const ScrollList&) = delete;
    ScrollList& operator=(const ScrollList&) = delete;

    // Takes the item; its node is named, placed at the end of the content and
    // put under the container.
    void addItem(ScrollListItem* item, const std::string& name);
    // Back to the top; the items' nodes are taken out of the container and
    // deleted with their items.
    void clear();
    // Stacks the visible items from the top, in order.
    void layoutVisibleItems();
    int onInput(const AppInputEvent& event);
    void updateScrollBar();
    // The items' own time, then the scroll bar.
    void update(float dt);
    // Refreshes the view box from the list node.
    void refreshViewBox();
    // Brings the world matrices of the list's whole scene up to date, so that
    // positions read before the scene's first update are right.
    void syncTransforms();

    // The node the items are moved with, or null.
    AE::ISceneNode* getContainer() const;
    ScrollListItem* lastVisibleItem() const;

    AE::ISceneNode* mListNode = nullptr;
    AE::ISceneNode* mScrollBar = nullptr;
    float mViewBox[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // Owned.
    ScrollListBehavior* mBehavior = nullptr;
    // Each list owns the item records it holds, those it found in the scene
    // included; the items' nodes belong to the scene.
    std::vector<std::unique_ptr<ScrollListItem>> mItems;
};

} // namespace M3
