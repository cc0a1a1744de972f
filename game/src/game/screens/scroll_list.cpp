#include "game/screens/scroll_list.h"

#include "game/screens/scroll_list_behavior.h"

#include "scene/marker.h"
#include "scene/scene_node.h"

#include <cmath>

namespace M3 {

KX::Vector2<float> worldPositionOf(const AE::ISceneNode* node) {
    if (!node) {
        return KX::Vector2<float>(0.0f, 0.0f);
    }
    return KX::Vector2<float>(node->mWorldMatrix.m[2][0], node->mWorldMatrix.m[2][1]);
}

KX::Vector2<float> worldSizeOf(AE::ISceneNode* node) {
    if (!node) {
        return KX::Vector2<float>(0.0f, 0.0f);
    }
    const KX::Matrix3& m = node->mWorldMatrix;
    const float scaleX = std::sqrt(m.m[0][0] * m.m[0][0] + m.m[0][1] * m.m[0][1]);
    const float scaleY = std::sqrt(m.m[1][0] * m.m[1][0] + m.m[1][1] * m.m[1][1]);
    const KX::Vector2<float> size = node->getSize();
    return KX::Vector2<float>(size.x * scaleX, size.y * scaleY);
}

// ---------------------------------------------------------------- items

ScrollListItem::ScrollListItem(AE::ISceneNode* node, ItemBehavior* behavior) : mNode(node), mItemBehavior(behavior) {
    if (mNode) {
        mBoundsSize = mNode->getBoundingSize();
    }
}

ScrollListItem::~ScrollListItem() {
    delete mItemBehavior;
}

void ScrollListItem::update(float dt) {
    if (mItemBehavior) {
        mItemBehavior->update(dt);
    }
}

// ---------------------------------------------------------------- list

ScrollList::ScrollList(AE::ISceneNode* listNode) : mListNode(listNode) {
    syncTransforms();
    refreshViewBox();
    mBehavior = new VerticalScrollBehavior(this, mListNode);
    mBehavior->relayout();
    if (AE::ISceneNode* container = getContainer()) {
        for (AE::ISceneNode* child : container->getChildren()) {
            mItems.push_back(new ScrollListItem(child, nullptr));
        }
    }
}

ScrollList::~ScrollList() {
    // The items' nodes belong to the window's scene; only the records go.
    for (ScrollListItem* item : mItems) {
        delete item;
    }
    delete mBehavior;
}

AE::ISceneNode* ScrollList::getContainer() const {
    if (!mListNode || mListNode->getChildren().empty()) {
        return nullptr;
    }
    return mListNode->getChildren().front();
}

void ScrollList::syncTransforms() {
    if (!mListNode) {
        return;
    }
    AE::ISceneNode* root = mListNode;
    while (root->getParent()) {
        root = root->getParent();
    }
    root->updateTransforms();
}

void ScrollList::refreshViewBox() {
    const KX::Vector2<float> at = worldPositionOf(mListNode);
    const KX::Vector2<float> size = worldSizeOf(mListNode);
    mViewBox[0] = at.x;
    mViewBox[1] = at.y;
    mViewBox[2] = at.x + size.x;
    mViewBox[3] = at.y + size.y;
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
        // Parented first, so that the world position lands where it is asked for.
        if (container) {
            container->addChild(item->mNode, true);
        }
        item->mNode->setWorldPosition(end);
    }
    mItems.push_back(item);
    mBehavior->relayout();
}

void ScrollList::clear() {
    mBehavior->setScroll(0.0f);
    mBehavior->update(0.0f);
    for (ScrollListItem* item : mItems) {
        if (item->mNode && item->mNode->getParent()) {
            item->mNode->getParent()->removeChild(item->mNode, true);
            delete item->mNode;
        }
        item->mNode = nullptr;
        delete item;
    }
    mItems.clear();
}

void ScrollList::layoutVisibleItems() {
    syncTransforms();
    mBehavior->setScroll(0.0f);
    int count = 0;
    for (ScrollListItem* item : mItems) {
        if (!item->mVisible || !item->mNode) {
            continue;
        }
        item->mNode->setWorldPosition(mBehavior->getItemPosition(count));
        ++count;
    }
    mBehavior->relayout();
}

int ScrollList::onInput(AppInputEvent& event) {
    const int taken = mBehavior->onInput(event);
    if (taken == 1) {
        return 1;
    }
    for (ScrollListItem* item : mItems) {
        if (item->mItemBehavior) {
            item->mItemBehavior->onInput(event);
        }
    }
    return mItems.empty() ? taken : 1;
}

void ScrollList::updateScrollBar() {
    if (!mScrollBar) {
        return;
    }
    if (AE::Marker* progress = mScrollBar->findMarker("progress")) {
        progress->setTime(mBehavior->getScroll() * progress->getDuration());
    }
}

void ScrollList::update(float dt) {
    for (ScrollListItem* item : mItems) {
        item->update(dt);
    }
    updateScrollBar();
}

} // namespace M3
