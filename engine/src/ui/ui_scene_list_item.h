// One entry of a scene list: a scene whose sub-nodes named "#btn:<name>",
// "#text:<name>" and "#icon:<name>" become elements; interactive elements
// animate "regular", "select" and "pressed" through transition markers, and
// a click on a button element is reported to the item's listeners.
#pragma once

#include "vector2.h"

#include <string>
#include <type_traits>
#include <vector>

namespace AE {
class ISceneNode;
class SpriteSceneNode;
class TextSceneNode;
} // namespace AE

namespace KX {

class UIPCController;
class UISceneList;
class UISceneListItem;

class UISceneListItemListener {
public:
    virtual ~UISceneListItemListener() = default;
    virtual void onElementClicked(UISceneListItem* item, const std::string& element) = 0;
};

class UISceneListItem {
public:
    enum ElementState { Regular = 0, Select = 1, Pressed = 2 };
    // What handlePointer reports.
    enum PointerResult { Nothing = 0, Hovered = 1, Left = 2 };

    class Element {
    public:
        Element(const std::string& name, AE::ISceneNode* node, bool button);
        virtual ~Element() = default;
        Element(const Element&) = delete;
        Element& operator=(const Element&) = delete;

        bool isButton() const { return mButton; }
        // Plays "<old>><new>" on the node; nothing when the state is unchanged.
        void setState(int state);

        std::string mName;
        AE::ISceneNode* mNode;
        int mState = Regular;
        bool mInteractive = false;
        // Only buttons report clicks.
        bool mButton;
    };

    // The element with its node as the kind the tag promises; a node of
    // another kind leaves the typed pointer null.
    template <class T>
    class TElement : public Element {
    public:
        TElement(const std::string& name, AE::ISceneNode* node)
            : Element(name, node, std::is_same<T, AE::ISceneNode>::value), mTyped(dynamic_cast<T*>(node)) {}
        T* mTyped;
    };

    UISceneListItem(AE::ISceneNode* node, const std::string& id);
    ~UISceneListItem();
    UISceneListItem(const UISceneListItem&) = delete;
    UISceneListItem& operator=(const UISceneListItem&) = delete;

    // One frame of the pointer; returns a PointerResult.
    int handlePointer(const UIPCController& controller);
    // The current element back to "regular", and none current.
    void releaseCurrentElement();

    void addListener(UISceneListItemListener* listener);
    void removeListener(UISceneListItemListener* listener);
    Element* findElement(const std::string& name) const;

    AE::ISceneNode* mNode;
    std::string mId;
    UISceneList* mList = nullptr;
    Vector2<float> mLastPointer;
    std::vector<Element*> mElements;
    Element* mCurrentElement = nullptr;
    std::vector<UISceneListItemListener*> mItemListeners;
    Vector2<float> mSize = Vector2<float>(100.0f, 100.0f);

private:
    void collectElements(AE::ISceneNode* node);
    void readSize();
};

// The text after a marker name's tag as one or two numbers "a" or "a/b";
// returns how many were read (0, 1 or 2).
int readMarkerValues(const std::string& text, float& first, float& second);

} // namespace KX
