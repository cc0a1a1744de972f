/*
 * Builds a scrolling list over a scene. The constructor wraps each node already in the container
 * as an item, and addItem appends new ones at the behaviour's content end. Input goes to the
 * behaviour first and, when the behaviour does not take it, to each item's behaviour. update
 * advances the items and sets the scroll bar's marker from the scroll.
 */
#include "game/screens/scroll_list.h"

#include "game/widgets/node_metrics.h"
#include "game/screens/scroll_list_item.h"
#include "game/screens/vertical_scroll_behavior.h"

#include "scene/marker.h"
#include "scene/scene_node.h"

namespace M3 {

ScrollList::ScrollList(AE::ISceneNode* listNode) : mListNode(listNode) {
    // Transforms are synced first so that the view box and the behaviour read real world
    // positions.
    syncTransforms();
    refreshViewBox();
    mBehavior = new VerticalScrollBehavior(this, listNode);
    mBehavior->relayout();
    // Each existing child of the container becomes an item owned by the list; null children are
    // skipped.
    if (AE::ISceneNode* container = getContainer()) {
        for (AE::ISceneNode* child : container->getChildren()) {
            if (child) {
                mItems.push_back(std::make_unique<ScrollListItem>(child));
            }
        }
    }
    // The items found in the scene count for the range from the start.
    mBehavior->relayout();
}

ScrollList::~ScrollList() { delete mBehavior; }

AE::ISceneNode* ScrollList::getContainer() const {
    if (!mListNode || mListNode->getChildren().empty()) {
        return nullptr;
    }
    return mListNode->getChildren().front();
}

ScrollListItem* ScrollList::lastVisibleItem() const {
    for (auto it = mItems.rbegin(); it != mItems.rend(); ++it) {
        if (*it && (*it)->mVisible && (*it)->mNode) {
            return it->get();
        }
    }
    return nullptr;
}

void ScrollList::syncTransforms() {
    if (!mListNode) {
        return;
    }
    AE::ISceneNode* root = mListNode;
    // Climbs to the top so that the whole scene, parents included, is recomputed.
    while (root->getParent()) {
        root = root->getParent();
    }
    root->updateTransforms();
}

void ScrollList::update(float dt) {
    for (const std::unique_ptr<ScrollListItem>& item : mItems) {
        if (item) {
            item->update(dt);
        }
    }
    updateScrollBar();
}

void ScrollList::refreshViewBox() {
    if (!mListNode) {
        return;
    }
    const KX::Vector2<float> size = nodeWorldSize(*mListNode);
    mViewBox[0] = mListNode->mWorldPosition.x;
    mViewBox[1] = mListNode->mWorldPosition.y;
    mViewBox[2] = mViewBox[0] + size.x;
    mViewBox[3] = mViewBox[1] + size.y;
}

void ScrollList::addItem(ScrollListItem* item, const std::string& name) {
    if (!item) {
        return;
    }
    syncTransforms();
    AE::ISceneNode* container = getContainer();
    if (item->mNode) {
        item->mNode->mName = name;
        const KX::Vector2<float> end = mBehavior->getContentEnd();
        // Attached first: a world position set before would be taken as a
        // local one under a container that is not at the origin.
        if (container) {
            container->addChild(item->mNode, true);
        }
        item->mNode->setWorldPosition(end);
    }
    // Stored even without a node, so the list still owns the item.
    mItems.emplace_back(item);
    mBehavior->relayout();
}

void ScrollList::clear() {
    // The scroll is reset and applied before the nodes go, so the container is back at the top for
    // the next items. Only nodes that have a parent are removed and deleted.
    mBehavior->setScroll(0.0f);
    mBehavior->update(0.0f);
    for (const std::unique_ptr<ScrollListItem>& item : mItems) {
        if (item && item->mNode && item->mNode->getParent()) {
            AE::ISceneNode* node = item->mNode;
            node->getParent()->removeChild(node, true);
            delete node;
            item->mNode = nullptr;
        }
    }
    mItems.clear();
    mBehavior->relayout();
}

void ScrollList::layoutVisibleItems() {
    syncTransforms();
    mBehavior->setScroll(0.0f);
    int count = 0;
    for (const std::unique_ptr<ScrollListItem>& item : mItems) {
        if (item && item->mVisible && item->mNode) {
            // Only visible items count, so hidden ones leave no gap: visible, hidden, visible take
            // slots 0 and 1.
            item->mNode->setWorldPosition(mBehavior->getItemPosition(count));
            ++count;
        }
    }
    mBehavior->relayout();
}

int ScrollList::onInput(const AppInputEvent& event) {
    const int result = mBehavior->onInput(event);
    if (result == 1) {
        return 1;
    }
    for (const std::unique_ptr<ScrollListItem>& item : mItems) {
        if (item && item->mItemBehavior) {
            item->mItemBehavior->onInput(event);
        }
    }
    // Any list with items reports the event as taken, whatever the behaviour returned.
    return mItems.empty() ? result : 1;
}

void ScrollList::updateScrollBar() {
    if (!mScrollBar || !mBehavior) {
        return;
    }
    if (AE::Marker* progress = mScrollBar->findMarker("progress")) {
        // A scroll of 0.5 on a 2-second marker sets the marker's time to 1.
        progress->setTime(mBehavior->getScroll() * progress->getDuration());
    }
}

} // namespace M3
