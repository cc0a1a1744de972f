/*
 * Wraps one item's scene node: the constructor takes the item's id and size and collects, from the
 * whole subtree, the nodes named "#btn:", "#text:" and "#icon:" as elements under the rest of the
 * name. Each element is regular, select or pressed, and setState plays the marker named after the
 * change, such as "regular>select". handlePointer runs hover, press and click over the elements
 * each frame and returns Hovered when one takes the pointer and Left when it lets go, which the
 * list uses to activate and drop the item. readMarkerValues parses the "a/b" values read here and
 * by the list.
 */
#include "ui/ui_scene_list_item.h"

#include "scene/marker.h"
#include "scene/scene_node.h"
#include "scene/sprite_scene_node.h"
#include "scene/text_scene_node.h"
#include "ui/ui_pc_controller.h"

#include <algorithm>
#include <cstdlib>

namespace KX {

namespace {

const char* const kStateNames[] = {"regular", "select", "pressed"};

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

bool isShowing(const AE::ISceneNode* node) { return node->mVisible && node->mWorldColor.a() != 0; }

} // namespace


// "4/6" sets both and returns 2, "4" sets only first and returns 1, and empty text returns 0 and
// leaves both untouched; std::atof stops at the slash.
int readMarkerValues(const std::string& text, float& first, float& second) {
    if (text.empty()) {
        return 0;
    }
    first = float(std::atof(text.c_str()));
    const size_t slash = text.find('/');
    if (slash == std::string::npos) {
        return 1;
    }
    second = float(std::atof(text.c_str() + slash + 1));
    return 2;
}

UISceneListItem::Element::Element(const std::string& name, AE::ISceneNode* node, bool button)
    : mName(name), mNode(node), mButton(button) {
    // Only elements with a hover or press transition take the pointer in handlePointer.
    mInteractive = node->findMarker("regular>select") != nullptr || node->findMarker("select>pressed") != nullptr;
}

void UISceneListItem::Element::setState(int state) {
    // The same state again, or one outside the range, changes nothing and plays no marker.
    if (state == mState || state < Regular || state > Pressed) {
        return;
    }
    for (AE::Marker* marker : mNode->mMarkers) {
        marker->stop(true);
    }
    // The names are indexed by state, so a change from select to pressed plays "select>pressed".
    const std::string transition = std::string(kStateNames[mState]) + ">" + kStateNames[state];
    if (AE::Marker* marker = mNode->findMarker(transition)) {
        marker->play(true);
    }
    mState = state;
}

UISceneListItem::UISceneListItem(AE::ISceneNode* node, const std::string& id) : mNode(node), mId(id) {
    if (mId.empty() && mNode) {
        // An empty id falls back to the node's name.
        mId = mNode->mName;
    }
    if (mNode) {
        collectElements(mNode);
        readSize();
    }
}

UISceneListItem::~UISceneListItem() {
    for (Element* element : mElements) {
        delete element;
    }
    // Inside a list the node belongs to the list's scene.
    if (!mList) {
        delete mNode;
    }
}

void UISceneListItem::collectElements(AE::ISceneNode* node) {
    const std::string& name = node->mName;
    Element* element = nullptr;
    if (startsWith(name, "#btn:")) {
        element = new TElement<AE::ISceneNode>(name.substr(5), node);
    } else if (startsWith(name, "#text:")) {
        element = new TElement<AE::TextSceneNode>(name.substr(6), node);
    } else if (startsWith(name, "#icon:")) {
        element = new TElement<AE::SpriteSceneNode>(name.substr(6), node);
    }
    if (element) {
        // Each element starts in its "regular" look, if its node has that marker.
        if (AE::Marker* regular = node->findMarker("regular")) {
            regular->play(true);
        }
        mElements.push_back(element);
    }
    for (AE::ISceneNode* child : node->mChildren) {
        collectElements(child);
    }
}

void UISceneListItem::readSize() {
    for (const AE::Marker* marker : mNode->mMarkers) {
        if (!startsWith(marker->mName, "#size:")) {
            continue;
        }
        float width = 0.0f;
        float height = 0.0f;
        const int count = readMarkerValues(marker->mName.substr(6), width, height);
        // Only the first "#size:" marker is read, even one with no value; "#size:40" makes a
        // square 40 by 40. Without a marker mSize keeps its default.
        if (count > 0) {
            mSize = Vector2<float>(width, count == 2 ? height : width);
        }
        return;
    }
}

int UISceneListItem::handlePointer(const UIPCController& controller) {
    if (mElements.empty()) {
        return Nothing;
    }
    const Vector2<float> pointer = controller.mMousePosition;
    // An element hidden meanwhile, invisible or fully transparent, is dropped without going back
    // to regular.
    if (mCurrentElement && !isShowing(mCurrentElement->mNode)) {
        mCurrentElement = nullptr;
        return Nothing;
    }
    if (mCurrentElement) {
        mLastPointer = pointer;
        Element* element = mCurrentElement;
        if (element->mNode->hitTest(pointer.x, pointer.y, false)) {
            if (element->mState != Pressed) {
                // Inside the element, a press makes it pressed, and a release while pressed
                // selects it and, for a button, counts as a click.
                if (controller.mLeftButtonDown) {
                    element->setState(Pressed);
                }
            } else if (!controller.mLeftButtonDown) {
                element->setState(Select);
                if (element->isButton()) {
                    // A copy: a listener may remove itself.
                    const std::vector<UISceneListItemListener*> listeners = mItemListeners;
                    for (UISceneListItemListener* listener : listeners) {
                        listener->onElementClicked(this, element->mName);
                    }
                }
            }
            return Nothing;
        }
        // With the button held outside the element, it stays current, so the press can return to
        // it.
        if (controller.mLeftButtonDown) {
            return Nothing;
        }
        // Released outside the element, it goes back to regular and the item reports that the
        // pointer left.
        releaseCurrentElement();
        return Left;
    }
    for (Element* element : mElements) {
        // With no current element, the first interactive one under the pointer is selected.
        if (element->mInteractive && element->mNode->hitTest(pointer.x, pointer.y, false)) {
            element->setState(Select);
            mCurrentElement = element;
            return Hovered;
        }
    }
    return Nothing;
}

void UISceneListItem::releaseCurrentElement() {
    if (mCurrentElement) {
        mCurrentElement->setState(Regular);
        mCurrentElement = nullptr;
    }
}

void UISceneListItem::addListener(UISceneListItemListener* listener) {
    if (listener && std::find(mItemListeners.begin(), mItemListeners.end(), listener) == mItemListeners.end()) {
        mItemListeners.push_back(listener);
    }
}

void UISceneListItem::removeListener(UISceneListItemListener* listener) {
    mItemListeners.erase(std::remove(mItemListeners.begin(), mItemListeners.end(), listener), mItemListeners.end());
}

UISceneListItem::Element* UISceneListItem::findElement(const std::string& name) const {
    for (Element* element : mElements) {
        // The first element with that name wins.
        if (element->mName == name) {
            return element;
        }
    }
    return nullptr;
}

} // namespace KX
