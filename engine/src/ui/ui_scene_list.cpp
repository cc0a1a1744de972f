/*
 * Turns a scene into a scrolling list: the constructor finds the "#list" and "#mask" nodes, takes
 * the first item's offset from "#item", reads parameters from "#list" marker names and creates the
 * strip or book helper. read builds a list from a Lua table and addItems and addItem attach item
 * nodes under "#list", laying them out again each time, which sets the content end and mMinScroll.
 * Each onUpdate either passes the pointer to the active item or looks for a hovered one, otherwise
 * lets the helper scroll, and then springs the list back into [mMinScroll, 0]. mActiveItem,
 * mPointerMoved and mPressPoint carry the pointer state from frame to frame.
 */
#include "ui/ui_scene_list.h"

#include "fatal_error.h"
#include "log_system.h"
#include "lua_script_2.h"
#include "scene/marker.h"
#include "scene/scene_loader.h"
#include "scene/scene_node.h"
#include "ui/book_scrolling_helper.h"
#include "ui/strip_scrolling_helper.h"
#include "ui/ui_manager.h"
#include "ui/ui_message.h"
#include "ui/ui_pc_controller.h"
#include "ui/ui_scene_list_item.h"
#include "ui/ui_scene_node.h"
#include "ui/ui_state.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace KX {

namespace {

// The pointer counts as moved, not clicked, from this far off the press.
constexpr float kPointerMoveThreshold = 16.5f;

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Reports through assertFailed, then traps, so this never returns.
[[noreturn]] void fail(const char* description, int line) {
    assertFailed("KX", description, "ui_scene_list", line);
    breakpointTrap();
}

// Keeps markers elsewhere in the scene from playing a node about to be deleted.
void forgetNode(AE::ISceneNode* root, AE::ISceneNode* node) {
    // Every node of the subtree is visited, not just the node's parent, since any marker may refer
    // to it.
    std::vector<AE::ISceneNode*> nodes;
    root->collectSubtree(nodes);
    for (AE::ISceneNode* each : nodes) {
        for (AE::Marker* marker : each->mMarkers) {
            marker->removeNode(node);
        }
    }
}

} // namespace

UISceneList::UISceneList(const std::string& name, UIWidget* parent, AE::ISceneNode* scene, bool ownsScene,
                         int listType, int scrollingFlags, int vertical)
    : UIWidget(name, parent), mListType(listType), mSceneRoot(scene), mScrollingFlags(scrollingFlags),
      mVertical(vertical), mOwnsScene(ownsScene) {
    if (mSceneRoot) {
        // World positions of "#item" and "#list" are read below.
        mSceneRoot->update(0.0f);
        mListNode = mSceneRoot->findChild("#list");
        if (!mListNode) {
            fail("Not found #list scene node!", __LINE__);
        }
        mMaskNode = mSceneRoot->findChild("#mask");
        if (!mMaskNode) {
            fail("Not found #mask scene node!", __LINE__);
        }
        if (AE::ISceneNode* item = mSceneRoot->findChild("#item")) {
            // The offset of "#item" from "#list" becomes the item margin; the placeholder node
            // itself is removed from the scene.
            mItemMargin = item->mWorldPosition - mListNode->mWorldPosition;
            forgetNode(mSceneRoot, item);
            delete item;
        }
        mMaskSize = mMaskNode->getSize();
        // A mask turned by 90 degrees modulo 180 (90, 270 or -90) scrolls across its other axis,
        // so width and height swap.
        const float quarterTurns = std::fabs(std::fmod(mMaskNode->mRotation, 180.0f));
        if (std::fabs(quarterTurns - 90.0f) < 0.01f) {
            std::swap(mMaskSize.x, mMaskSize.y);
        }
        mListNode->setPosition(Vector2<float>(0.0f, 0.0f));
        // Matches the start cursor of layOutItems, so an empty list has the same content end as
        // one laid out with no items.
        mContentEnd = mItemMargin * 2.0f;
        readListParameters();
    }
    if (mListType == Book) {
        mScrollingHelper = new BookScrollingHelper(this);
    } else {
        mScrollingHelper = new StripScrollingHelper(this);
    }
}

UISceneList::~UISceneList() {
    delete mScrollingHelper;
    mScrollingHelper = nullptr;
    for (UISceneListItem* item : mItems) {
        delete item;
    }
    mItems.clear();
    if (mOwnsScene) {
        delete mSceneRoot;
    }
}

void UISceneList::readListParameters() {
    for (const AE::Marker* marker : mListNode->mMarkers) {
        const std::string& name = marker->mName;
        float first = 0.0f;
        float second = 0.0f;
        if (startsWith(name, "#indent:")) {
            // Prefix lengths: "#indent:" is 8 characters, "#outside:" 9, "#correctionTime:" 16,
            // "#padding:" 9, "#area_scale:" 12; std::atof reads the rest, and text it cannot read
            // gives 0.
            mItemSpacing = float(std::atof(name.c_str() + 8));
        } else if (startsWith(name, "#outside:")) {
            mOverscroll = float(std::atof(name.c_str() + 9));
        } else if (startsWith(name, "#correctionTime:")) {
            mCorrectionTime = float(std::atof(name.c_str() + 16));
        } else if (startsWith(name, "#padding:")) {
            // "#padding:4/6" sets the margin to (4, 6) and overrides the one taken from "#item".
            const int count = readMarkerValues(name.substr(9), first, second);
            if (count == 2) {
                mItemMargin = Vector2<float>(first, second);
            } else {
                // A single padding value ends the parameters.
                mItemMargin = Vector2<float>(first, first);
                break;
            }
        } else if (startsWith(name, "#area_scale:")) {
            // "#area_scale:0.5" halves both mask sides; "#area_scale:1/2" keeps the width and
            // doubles the height.
            const int count = readMarkerValues(name.substr(12), first, second);
            if (count == 2) {
                mMaskSize = Vector2<float>(mMaskSize.x * first, mMaskSize.y * second);
            } else if (count == 1) {
                mMaskSize = mMaskSize * first;
            }
        }
    }
    // A missing, zero or negative correction time falls back to 0.25 seconds, so springBack never
    // divides by zero.
    if (mCorrectionTime <= 0.0f) {
        mCorrectionTime = 0.25f;
    }
    // A negative pull past the ends would leave no valid position at all.
    mOverscroll = std::max(0.0f, mOverscroll);
}

UIWidget* UISceneList::read(LuaScript& script, const std::string& name, UIWidget* parent) {
    std::string value;
    script.getString("scene", &value);
    bool owned = false;
    // owned tells whether the list must delete the scene it gets back.
    AE::ISceneNode* scene = UISceneNode::resolveScene(value, parent, owned);
    std::string type;
    script.getString("type", &type);
    // Lists are expected to say how they scroll and run; one that does not
    // takes the wheel and the drag, vertically.
    int scrolling = 3;
    script.getInt("scrolling", &scrolling);
    std::string orient;
    script.getString("orient", &orient);
    // Any type but "book" makes a strip, and any orientation but "hor" makes a vertical list.
    UISceneList* list =
        new UISceneList(name, parent, scene, owned, type == "book" ? Book : Strip, scrolling, orient == "hor" ? 0 : 1);
    std::vector<ItemSource> sources;
    if (script.openTable("items")) {
        for (LuaScript::TableIteration walk = script.beginTableIteration(); walk.hasElement(); walk.next()) {
            // Elements that are not tables are skipped; closeTable runs only for tables that were
            // opened.
            if (!script.openElementTable()) {
                continue;
            }
            ItemSource source;
            script.getString("scene", &source.scene);
            script.getString("id", &source.id);
            sources.push_back(source);
            script.closeTable();
        }
        script.closeTable();
    }
    list->addItems(sources);
    return list;
}

void UISceneList::addItems(const std::vector<ItemSource>& sources) {
    for (const ItemSource& source : sources) {
        AE::ISceneNode* node = nullptr;
        // A scene starting with '/' names a node already under "#list"; any other non-empty text
        // is loaded as a new scene, and an empty one yields no node.
        if (!source.scene.empty() && source.scene[0] == '/') {
            node = mListNode ? mListNode->findByPath(source.scene) : nullptr;
        } else if (!source.scene.empty()) {
            node = AE::loadScene(source.scene);
        }
        if (!node || !mListNode) {
            // An item without a node has nothing to lay out or show.
            writeLog("ERROR: UISceneList '%s' skips item '%s': can't load scene node from %s", mName.c_str(),
                     source.id.c_str(), source.scene.c_str());
            // Only a node without a parent, that is one just loaded, is deleted; a node found by
            // path belongs to the scene.
            if (node && !node->mParent) {
                delete node;
            }
            continue;
        }
        addItem(new UISceneListItem(node, source.id));
    }
}

int UISceneList::addItem(UISceneListItem* item) {
    if (!item || !item->mNode || !mListNode) {
        // Nowhere to put it: the list cannot take it over.
        writeLog("ERROR: UISceneList '%s' has no #list node for an item", mName.c_str());
        // The item is deleted here; with mList still unset its destructor deletes the node too.
        delete item;
        return int(mItems.size());
    }
    // The node is attached unless it is "#list" itself or one of its ancestors, which would put a
    // node under its own subtree.
    if (item->mNode != mListNode && !item->mNode->isSelfOrAncestorOf(mListNode)) {
        mListNode->addChild(item->mNode, false);
    }
    mItems.push_back(item);
    item->mList = this;
    // The active item is dropped because the list is laid out again and its items move.
    mActiveItem = nullptr;
    layOutItems();
    return int(mItems.size());
}

void UISceneList::layOutItems() {
    // Each node goes to the cursor less one margin, so the first one sits at the margin and the
    // content end carries one more. Example: vertical, margin (0, 10), spacing 5, two items 40
    // high: nodes at y 10 and 55, content end 110; with a 100-high mask mMinScroll is -10.
    Vector2<float> cursor = mItemMargin * 2.0f;
    for (UISceneListItem* item : mItems) {
        item->mNode->setPosition(cursor - mItemMargin);
        if (mVertical) {
            cursor.y += item->mSize.y + mItemSpacing;
        } else {
            cursor.x += item->mSize.x + mItemSpacing;
        }
    }
    mContentEnd = cursor;
    const float end = mVertical ? mContentEnd.y : mContentEnd.x;
    const float window = mVertical ? mMaskSize.y : mMaskSize.x;
    // mMinScroll changes only when the list can scroll; otherwise it keeps its previous value, 0
    // at the start.
    if (!mItems.empty() && (mOverscroll > 0.0f || end > window)) {
        mMinScroll = std::min(0.0f, window - end);
    }
    mListNode->update(0.0f);
}

bool UISceneList::canScroll() const {
    if (mItems.empty() || !mListNode) {
        return false;
    }
    const float end = mVertical ? mContentEnd.y : mContentEnd.x;
    const float window = mVertical ? mMaskSize.y : mMaskSize.x;
    return mOverscroll > 0.0f || end > window;
}

float UISceneList::getPosition() const {
    if (!mListNode) {
        return 0.0f;
    }
    return mVertical ? mListNode->mPosY : mListNode->mPosX;
}

void UISceneList::setPosition(float position) {
    if (!mListNode) {
        return;
    }
    // Example: mMinScroll -10 and overscroll 20 give the range [-30, 20]. Resetting the timer
    // stops any spring back, so this position holds until the next one begins.
    const float clamped = std::clamp(position, mMinScroll - mOverscroll, mOverscroll);
    mCorrectionTimer = 0.0f;
    mListNode->setPosition(mVertical ? Vector2<float>(0.0f, clamped) : Vector2<float>(clamped, 0.0f));
}

bool UISceneList::maskContains(const Vector2<float>& point) const {
    // The point is cut to whole pixels before the hit test.
    return mMaskNode && mMaskNode->hitTest(float(int(point.x)), float(int(point.y)), false);
}

void UISceneList::addListListener(UISceneListListener* listener) {
    // A listener already in the list is not added twice; removal erases every copy.
    if (listener && std::find(mListListeners.begin(), mListListeners.end(), listener) == mListListeners.end()) {
        mListListeners.push_back(listener);
    }
}

void UISceneList::removeListListener(UISceneListListener* listener) {
    mListListeners.erase(std::remove(mListListeners.begin(), mListListeners.end(), listener), mListListeners.end());
}

bool UISceneList::rootShown() const {
    const UIWidget* root = this;
    while (root->mParent) {
        root = root->mParent;
    }
    return root->mShown;
}

void UISceneList::onUpdate(float dt) {
    // Nothing updates, not even the scene, while the topmost widget of this tree is hidden.
    if (!rootShown()) {
        return;
    }
    SceneWidget::updateScene(this, mSceneRoot, mOwnsScene, dt);
    UIManager* manager = UIManager::instance();
    if (!mListNode || !manager) {
        return;
    }
    UIWidget* root = this;
    while (root->mParent) {
        root = root->mParent;
    }
    // Pointer handling runs only while this list's tree is the topmost visible one.
    if (manager->getTopVisibleWidget() != root) {
        return;
    }
    const UIPCController* controller = manager->getPCController();
    if (!controller) {
        return;
    }
    const Vector2<float> pointer = controller->mMousePosition;
    const bool down = controller->mLeftButtonDown;

    if (mActiveItem) {
        // The active item gives the pointer back when it leaves the mask or once the press has
        // moved, which turns it into a scroll.
        if (!maskContains(pointer) || mPointerMoved) {
            mActiveItem->releaseCurrentElement();
            deactivateItem(pointer, down);
        } else {
            if (down) {
                // While held, moving 16.5 or more from the press point counts as a move; while
                // released, the press point follows the pointer.
                mPointerMoved = (pointer - mPressPoint).length() >= kPointerMoveThreshold;
            } else {
                mPressPoint = pointer;
            }
            if (!mPointerMoved && mActiveItem->handlePointer(*controller) == UISceneListItem::Left) {
                deactivateItem(pointer, down);
            }
        }
        // The scrolling helper is not updated while an item is active; only the spring back runs.
        if (!mScrollingHelper->isDragging()) {
            springBack(dt);
        }
        return;
    }

    // A new item is looked for only when no drag runs, the pointer has not moved and it is inside
    // the mask; the first item that reports Hovered becomes active, and only the first listener
    // hears of it.
    if (!mScrollingHelper->isDragging() && !mPointerMoved && maskContains(pointer)) {
        for (UISceneListItem* item : mItems) {
            if (item->handlePointer(*controller) == UISceneListItem::Hovered) {
                mActiveItem = item;
                mPressPoint = pointer;
                if (!mListListeners.empty()) {
                    mListListeners.front()->onItemActive(this, item);
                }
                return;
            }
        }
    }

    mScrollingHelper->update(dt);
    if (!mScrollingHelper->isDragging()) {
        // A button held with no item active counts as moved, so that press cannot activate an item
        // before it is released.
        if (down) {
            mPointerMoved = true;
        } else {
            mPointerMoved = false;
            mPressPoint = pointer;
        }
        springBack(dt);
    }
}

void UISceneList::deactivateItem(const Vector2<float>& pointer, bool leftDown) {
    UISceneListItem* item = mActiveItem;
    mActiveItem = nullptr;
    mPressPoint = pointer;
    // A copy, so a listener may remove itself during the call.
    const std::vector<UISceneListListener*> listeners = mListListeners;
    for (UISceneListListener* listener : listeners) {
        listener->onItemInactive(this, item);
    }
    // If the button is still down, the press counts as moved, so it cannot activate an item again
    // at once.
    mPointerMoved = leftDown;
}

void UISceneList::springBack(float dt) {
    if (!canScroll()) {
        return;
    }
    if (mCorrectionTimer > 0.0f) {
        mCorrectionTimer = std::max(0.0f, mCorrectionTimer - dt);
        // Linear from mCorrectionFrom at the full timer to mCorrectionTo at zero. Example: from 30
        // to 0 over 0.25 s, with 0.125 s left: 30 - 30 * 0.5 = 15. The node is moved directly
        // because setPosition would reset the timer.
        const float position =
            mCorrectionTo - (mCorrectionTo - mCorrectionFrom) * mCorrectionTimer / mCorrectionTime;
        mListNode->setPosition(mVertical ? Vector2<float>(0.0f, position) : Vector2<float>(position, 0.0f));
        return;
    }
    const float position = getPosition();
    // Pulled past the start the list returns to 0, and past the end to mMinScroll; in between
    // nothing starts.
    if (position > 0.0f) {
        mCorrectionFrom = position;
        mCorrectionTo = 0.0f;
    } else if (position < mMinScroll) {
        mCorrectionFrom = position;
        mCorrectionTo = mMinScroll;
    } else {
        return;
    }
    mCorrectionTimer = mCorrectionTime;
}

bool UISceneList::hitTest(const Vector2<float>& point) const {
    return SceneWidget::hitTestScene(this, mSceneRoot, point);
}

void UISceneList::setVisible(bool visible) {
    UIWidget::setVisible(visible);
    SceneWidget::setSceneVisible(mSceneRoot, visible);
}

void UISceneList::draw() {
    // A scene shared with another widget is left for that widget to render.
    if (mSceneRoot && mOwnsScene) {
        AE::renderScene(mSceneRoot);
    }
}

void UISceneList::onStateChanged(UIState* state) {
    if (!mSceneRoot || !state) {
        return;
    }
    // The state's name is looked up as a marker on the scene root; a missing one does nothing.
    if (AE::Marker* marker = mSceneRoot->findMarker(state->getName())) {
        marker->play(true);
    }
}

int UISceneList::processMessage(int message) {
    const int kind = uiMessageKind(message);
    if ((kind == UIMessageWheelUp || kind == UIMessageWheelDown) && mScrollingHelper) {
        // Wheel messages go to the helper, but 0 is still returned, so the message stays
        // unconsumed.
        mScrollingHelper->wheel(kind == UIMessageWheelUp);
    }
    return 0;
}

} // namespace KX
