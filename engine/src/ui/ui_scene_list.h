// A list laid out inside a scene: the scene's "#list" node carries the item
// scenes, its "#mask" node is the visible window, an optional "#item" node
// marks where the first item goes. A strip or book helper scrolls the list
// by moving "#list"; the list springs back when pulled past either end.
// Parameters ride on the "#list" node's marker names ("#indent:10").
#pragma once

#include "ui/ui_widget.h"

#include <string>
#include <vector>

namespace AE {
class ISceneNode;
}

namespace KX {

class ScrollingHelper;
class UIPCController;
class UISceneList;
class UISceneListItem;

class UISceneListListener {
public:
    virtual ~UISceneListListener() = default;
    virtual void onItemActive(UISceneList* list, UISceneListItem* item) = 0;
    virtual void onItemInactive(UISceneList* list, UISceneListItem* item) = 0;
};

class UISceneList : public UIWidget {
public:
    enum ListType { Strip = 0, Book = 1 };
    struct ItemSource {
        std::string scene;
        std::string id;
    };

    // A scene without "#list" or "#mask" is fatal; without a scene at all the
    // list stays empty.
    UISceneList(const std::string& name, UIWidget* parent, AE::ISceneNode* scene, bool ownsScene, int listType,
                int scrollingFlags, int vertical);
    ~UISceneList() override;

    static UIWidget* read(LuaScript& script, const std::string& name, UIWidget* parent);

    int getType() const override { return TypeSceneList; }
    bool hitTest(const Vector2<float>& point) const override;
    void setVisible(bool visible) override;
    void draw() override;
    void onUpdate(float dt) override;
    void onStateChanged(UIState* state) override;
    int processMessage(int message) override;

    // Takes the item; returns the item count.
    int addItem(UISceneListItem* item);
    // Builds and adds one item per source; sources whose scene does not load
    // are skipped with a log line.
    void addItems(const std::vector<ItemSource>& sources);
    bool canScroll() const;

    // The list position along the scroll axis.
    float getPosition() const;
    // Moves the list, clamped to [mMinScroll - mOverscroll, mOverscroll]
    // along the axis, the cross coordinate 0; ends a running spring back.
    void setPosition(float position);
    bool maskContains(const Vector2<float>& point) const;
    void addListListener(UISceneListListener* listener);
    void removeListListener(UISceneListListener* listener);

    int mListType;
    ScrollingHelper* mScrollingHelper = nullptr;
    AE::ISceneNode* mSceneRoot;
    AE::ISceneNode* mMaskNode = nullptr;
    AE::ISceneNode* mListNode = nullptr;
    std::vector<UISceneListItem*> mItems;
    UISceneListItem* mActiveItem = nullptr;
    Vector2<float> mItemMargin;
    float mItemSpacing = 0.0f;
    Vector2<float> mMaskSize;
    Vector2<float> mContentEnd;
    int mScrollingFlags;
    float mMinScroll = 0.0f;
    int mVertical;
    float mOverscroll = 0.0f;
    float mCorrectionTime = 0.25f;
    float mCorrectionTimer = 0.0f;
    float mCorrectionFrom = 0.0f;
    float mCorrectionTo = 0.0f;
    std::vector<UISceneListListener*> mListListeners;
    bool mPointerMoved = false;
    Vector2<float> mPressPoint;
    bool mOwnsScene;

private:
    void readListParameters();
    void layOutItems();
    void deactivateItem(const Vector2<float>& pointer, bool leftDown);
    void springBack(float dt);
    bool rootShown() const;
};

} // namespace KX
