/*
 * Wraps one list entry's scene node and records its bounds size once at construction. The item
 * owns its optional behaviour, deletes it with itself and forwards each frame update to it.
 */
#include "game/screens/scroll_list_item.h"

#include "scene/scene_node.h"

namespace M3 {

ScrollListItem::ScrollListItem(AE::ISceneNode* node, ItemBehavior* behavior)
    : mNode(node), mItemBehavior(behavior) {
    if (node) {
        mBoundsSize = AE::getNodeBoundsSize(node);
    }
}

ScrollListItem::~ScrollListItem() { delete mItemBehavior; }

void ScrollListItem::update(float dt) {
    if (mItemBehavior) {
        mItemBehavior->update(dt);
    }
}

} // namespace M3
