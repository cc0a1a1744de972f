/*
 * Tests for UISceneList and UISceneListItem, built on scenes made by the SceneListFixture helpers.
 * Each list scene has a "#mask" node, a "#list" node that the item nodes are moved under, and
 * sometimes an "#item" placeholder. The tests cover where items are placed, the scroll limits and
 * values read from marker names, fatal errors for missing nodes, and pointer handling driven
 * through the fixture's frame(). They also cover the spring back from overscroll, state markers,
 * and lists built from layouts. Listener callbacks are collected as strings by ListRecorder, so a
 * test can compare their exact order.
 */
#include "scene_widget_fixture.h"

#include "ui/scrolling_helper.h"
#include "ui/ui_message.h"
#include "ui/ui_scene_list_item.h"
#include "ui/ui_scene_node.h"
#include "ui/ui_state.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using KXTest::addMarker;
using KXTest::addNode;
using KXTest::ListScene;
using KXTest::makeItemScene;
using KXTest::makeListScene;

// Implements both listener interfaces and appends one string per callback. A single recorder can
// be registered on the list and on every item, and the merged order can then be checked.
class ListRecorder : public KX::UISceneListListener, public KX::UISceneListItemListener {
public:
    void onItemActive(KX::UISceneList*, KX::UISceneListItem* item) override { events.push_back("active " + item->mId); }
    void onItemInactive(KX::UISceneList*, KX::UISceneListItem* item) override {
        events.push_back("inactive " + item->mId);
    }
    void onElementClicked(KX::UISceneListItem* item, const std::string& element) override {
        events.push_back("click " + item->mId + " " + element);
    }
    std::vector<std::string> events;
};

class UISceneListTest : public KXTest::SceneListFixture {};

TEST_F(UISceneListTest, ItemsAreLaidOutAfterTheMarginWithTheIndent) {
    // The mask is 300 wide and the placeholder sits at x 20, which becomes the first item's x.
    // Each 100-wide item then starts 110 after the previous one, because the "#indent:10" marker
    // adds 10: 20, 130, 240.
    ListScene scene = makeListScene(300, 100, true, KX::Vector2<float>(20, 0));
    addMarker(scene.list, "#indent:10");
    KX::UISceneList* list = makeList(scene, KX::UISceneList::Strip, 3, 0);
    std::vector<AE::ISceneNode*> nodes;
    for (const char* id : {"a", "b", "c"}) {
        AE::ISceneNode* node = makeItemScene(id, 100, 100);
        nodes.push_back(node);
        // addItem returns the item count after the insert, so it returns 1, 2 and 3 in turn.
        EXPECT_EQ(int(nodes.size()), list->addItem(new KX::UISceneListItem(node, id)));
    }
    // The placeholder is gone once it gave the margin.
    EXPECT_EQ(nullptr, scene.root->findChild("#item"));
    EXPECT_FLOAT_EQ(20.0f, nodes[0]->mPosX);
    EXPECT_FLOAT_EQ(130.0f, nodes[1]->mPosX);
    EXPECT_FLOAT_EQ(240.0f, nodes[2]->mPosX);
    EXPECT_FLOAT_EQ(0.0f, nodes[2]->mPosY);
    // The scroll limit is the mask width minus the content end: 300 - 370 = -70. A negative limit
    // is what makes canScroll() true.
    EXPECT_FLOAT_EQ(370.0f, list->mContentEnd.x);
    EXPECT_FLOAT_EQ(-70.0f, list->mMinScroll);
    EXPECT_TRUE(list->canScroll());
    // Items are placed by reparenting their nodes under the "#list" node.
    EXPECT_EQ(scene.list, nodes[0]->getParent());
}

// The last constructor argument 1 stacks the items along y. Each 60-high item starts where the
// previous one ended: 0, 60, 120.
TEST_F(UISceneListTest, VerticalListsStackItemsByTheirHeight) {
    ListScene scene = makeListScene(100, 150);
    KX::UISceneList* list = makeList(scene, KX::UISceneList::Strip, 3, 1);
    AE::ISceneNode* first = makeItemScene("a", 80, 60);
    AE::ISceneNode* second = makeItemScene("b", 80, 60);
    list->addItem(new KX::UISceneListItem(first, "a"));
    // One 60-high item fits inside the 150-high mask, so the limit stays at 0 and the list cannot
    // scroll.
    EXPECT_FALSE(list->canScroll());
    EXPECT_FLOAT_EQ(0.0f, list->mMinScroll);
    list->addItem(new KX::UISceneListItem(second, "b"));
    list->addItem(new KX::UISceneListItem(makeItemScene("c", 80, 60), "c"));
    EXPECT_FLOAT_EQ(60.0f, second->mPosY);
    EXPECT_FLOAT_EQ(180.0f, list->mContentEnd.y);
    // The content end of 180 is past the mask height of 150, so the list may scroll up by 180 -
    // 150 = 30.
    EXPECT_FLOAT_EQ(-30.0f, list->mMinScroll);
}

TEST_F(UISceneListTest, ListParametersComeFromMarkerNames) {
    // Each case lists the marker names placed on "#list", in order, with the values the
    // constructor should read from them.
    struct Case {
        std::vector<const char*> markers;
        KX::Vector2<float> margin;
        float overscroll;
        float correctionTime;
        KX::Vector2<float> mask;
    };
    // With no matching marker the defaults are a margin of 0, an overscroll of 0, a correction
    // time of 0.25 and the mask's own 300 x 100 size. "#correctionTime:0" keeps 0.25.
    // "#outside:-3" keeps 0. "#area_scale" takes one factor for both sides or an x/y pair: 0.5/2
    // gives 150 x 200.
    const Case cases[] = {
        // A single padding ends the reading: the later "#outside:" is not read.
        {{"#padding:8", "#outside:5"}, {8, 8}, 0.0f, 0.25f, {300, 100}},
        {{"#outside:5", "#padding:4/6", "#correctionTime:0.5"}, {4, 6}, 5.0f, 0.5f, {300, 100}},
        {{"#correctionTime:0", "#area_scale:2"}, {0, 0}, 0.0f, 0.25f, {600, 200}},
        {{"#area_scale:0.5/2", "#outside:-3"}, {0, 0}, 0.0f, 0.25f, {150, 200}},
    };
    for (const Case& c : cases) {
        // Labels any failure with the case's first marker name.
        SCOPED_TRACE(c.markers.front());
        ListScene scene = makeListScene(300, 100);
        for (const char* name : c.markers) {
            addMarker(scene.list, name);
        }
        KX::UISceneList list("list", nullptr, scene.root, true, KX::UISceneList::Strip, 3, 0);
        EXPECT_FLOAT_EQ(c.margin.x, list.mItemMargin.x);
        EXPECT_FLOAT_EQ(c.margin.y, list.mItemMargin.y);
        EXPECT_FLOAT_EQ(c.overscroll, list.mOverscroll);
        EXPECT_FLOAT_EQ(c.correctionTime, list.mCorrectionTime);
        EXPECT_FLOAT_EQ(c.mask.x, list.mMaskSize.x);
        EXPECT_FLOAT_EQ(c.mask.y, list.mMaskSize.y);
    }
}

// A mask turned by -90 degrees has its 300 x 100 size read back as 100 x 300.
TEST_F(UISceneListTest, ARotatedMaskSwapsItsSize) {
    ListScene scene = makeListScene(300, 100);
    scene.mask->setRotation(-90.0f);
    KX::UISceneList list("list", nullptr, scene.root, true, KX::UISceneList::Strip, 3, 0);
    EXPECT_FLOAT_EQ(100.0f, list.mMaskSize.x);
    EXPECT_FLOAT_EQ(300.0f, list.mMaskSize.y);
}

// Each missing node is checked in its own death-test child. The child sets GLINTMOOR_FATAL to
// "cancel" and deletes the node before the constructor runs. Reaching exit(0) gives code 0, which
// fails the expected 255.
TEST_F(UISceneListTest, ASceneWithoutListOrMaskIsFatal) {
    for (const char* missing : {"#list", "#mask"}) {
        SCOPED_TRACE(missing);
        EXPECT_EXIT(
            {
                setenv("GLINTMOOR_FATAL", "cancel", 1);
                ListScene scene = makeListScene(300, 100);
                delete scene.root->findChild(missing);
                KX::UISceneList list("list", nullptr, scene.root, true, 0, 3, 0);
                exit(0);
            },
            testing::ExitedWithCode(255), std::string("Not found ") + missing + " scene node!");
    }
}

// The "#item" placeholder is deleted once its place is read; a marker
// elsewhere in the scene that played it forgets it first, so that playing the
// marker reaches no deleted node.
TEST_F(UISceneListTest, MarkersForgetTheDeletedItemPlaceholder) {
    // The placeholder at (5, 5) exists so that the marker below can reference it.
    ListScene scene = makeListScene(300, 100, true, KX::Vector2<float>(5, 5));
    AE::ISceneNode* placeholder = scene.root->findChild("#item");
    AE::Marker* marker = addMarker(scene.mask, "show");
    // The marker holds two items, the placeholder and the mask. Only the placeholder's entry
    // should be dropped when the list deletes that node.
    marker->addItem(placeholder, 0, 10, false, false);
    marker->addItem(scene.mask, 0, 10, false, false);
    KX::UISceneList* list = makeList(scene, KX::UISceneList::Strip, 3, 0);
    EXPECT_EQ(nullptr, scene.root->findChild("#item"));
    ASSERT_EQ(1u, marker->mItems.size());
    EXPECT_EQ(scene.mask, marker->mItems[0]->mNode);
    // Playing the marker and updating the list would touch the deleted placeholder if its entry
    // had survived.
    marker->play(true);
    list->update(0.1f);
}

// An item whose node holds the list's own node is not hung under it: the
// scene would hold itself.
TEST_F(UISceneListTest, AnItemHoldingTheListNodeIsNotHungUnderIt) {
    // The item's node is the scene root, which is an ancestor of the "#list" node.
    ListScene scene = makeListScene(300, 100);
    KX::UISceneList* list = makeList(scene, KX::UISceneList::Strip, 3, 0);
    list->addItem(new KX::UISceneListItem(scene.root, "whole"));
    // The root keeps no parent and "#list" keeps no children, so the graph holds no cycle. The
    // update that follows runs over that graph.
    EXPECT_EQ(nullptr, scene.root->mParent);
    EXPECT_TRUE(scene.list->mChildren.empty());
    list->update(0.1f);
}

// "inside" is placed under "#list" before the list is built, so "/inside" finds it in the list's
// scene. "/missing", "no_such_scene" and the empty path load nothing.
TEST_F(UISceneListTest, ItemsThatDoNotLoadAreSkipped) {
    ListScene scene = makeListScene(300, 100);
    addNode(scene.list, makeItemScene("inside", 100, 100));
    KX::UISceneList* list = makeList(scene, KX::UISceneList::Strip, 3, 0);
    // Each pair is a scene path and an item id. Failed items are dropped, one error line each, and
    // the rest are kept in their given order.
    list->addItems({{"no_such_scene", "lost"}, {"/inside", "kept"}, {"/missing", "gone"}, {"", "empty"}});
    ASSERT_EQ(1u, list->mItems.size());
    EXPECT_EQ("kept", list->mItems[0]->mId);
    // The empty path still yields an error line, which ends right after "from ".
    for (const char* line : {"ERROR: UISceneList 'list' skips item 'lost': can't load scene node from no_such_scene",
                             "ERROR: UISceneList 'list' skips item 'gone': can't load scene node from /missing",
                             "ERROR: UISceneList 'list' skips item 'empty': can't load scene node from "}) {
        EXPECT_TRUE(log.contains(line)) << line;
    }
}

TEST_F(UISceneListTest, AListWithoutASceneStaysEmptyAndQuiet) {
    // The list has no scene and does not own one. Every call below has to be a no-op: nothing is
    // added, nothing is hit, and the scroll position stays at 0.
    KX::UISceneList* list = new KX::UISceneList("list", nullptr, nullptr, false, KX::UISceneList::Book, 3, 0);
    list->addDefaultIdleState();
    ui->addRootWidget(list);
    list->addItems({{"no_such_scene", "a"}});
    EXPECT_TRUE(list->mItems.empty());
    EXPECT_FALSE(list->canScroll());
    EXPECT_FALSE(list->hitTest(KX::Vector2<float>(1, 1)));
    // Presses the pointer over the empty list, so pointer and wheel input reach it while it has no
    // items.
    input(10, 10, true);
    list->update(0.1f);
    list->processMessage(KX::UIMessageWheelUp);
    EXPECT_EQ(0.0f, list->getPosition());
}

// Element nodes are named "#btn:", "#text:" or "#icon:" plus a name. They are collected in tree
// order, so "price", which is nested under the button, comes between "buy" and "coin".
TEST_F(UISceneListTest, ItemsReadTheirSizeAndElements) {
    AE::ISceneNode* node = KXTest::plainNode("card");
    addMarker(node, "#size:64");
    AE::ISceneNode* button = addNode(node, KXTest::plainNode("#btn:buy"));
    addMarker(button, "select>pressed");
    AE::ISceneNode* text = addNode(button, KXTest::plainNode("#text:price"));
    addNode(node, KXTest::plainNode("#icon:coin"));
    AE::Marker* regular = addMarker(text, "regular");
    // An empty id falls back to the node name, "card". "#size:64" sets both sides of the size.
    KX::UISceneListItem item(node, "");
    EXPECT_EQ("card", item.mId);
    EXPECT_FLOAT_EQ(64.0f, item.mSize.x);
    EXPECT_FLOAT_EQ(64.0f, item.mSize.y);
    ASSERT_EQ(3u, item.mElements.size());
    EXPECT_EQ("buy", item.mElements[0]->mName);
    EXPECT_TRUE(item.mElements[0]->isButton());
    EXPECT_TRUE(item.mElements[0]->mInteractive);
    EXPECT_EQ("price", item.mElements[1]->mName);
    EXPECT_FALSE(item.mElements[1]->isButton());
    EXPECT_FALSE(item.mElements[1]->mInteractive);
    EXPECT_EQ("coin", item.mElements[2]->mName);
    // Building the item starts the "regular" marker of the text element.
    EXPECT_EQ(AE::Marker::Playing, regular->mState);
    EXPECT_EQ(nullptr, item.findElement("none"));
}

// Pointer at (150, 50) lies inside the second 100-wide item, "b". The fourth argument of frame()
// is whether the button is down.
TEST_F(UISceneListTest, AHoveredButtonIsPressedAndClicked) {
    ListScene scene = makeListScene(300, 100);
    KX::UISceneList* list = makeList(scene, KX::UISceneList::Strip, 3, 0);
    list->addItem(new KX::UISceneListItem(makeItemScene("a", 100, 100, "buy"), "a"));
    list->addItem(new KX::UISceneListItem(makeItemScene("b", 100, 100, "buy"), "b"));
    ListRecorder recorder;
    list->addListListener(&recorder);
    for (KX::UISceneListItem* item : list->mItems) {
        item->addListener(&recorder);
    }
    list->update(0.0f);
    frame(list, 150, 50, false);
    ASSERT_EQ(list->mItems[1], list->mActiveItem);
    KX::UISceneListItem::Element* button = list->mItems[1]->mElements[0];
    EXPECT_EQ(KX::UISceneListItem::Select, button->mState);
    EXPECT_EQ(AE::Marker::Playing, button->mNode->findMarker("regular>select")->mState);
    frame(list, 150, 50, true);
    EXPECT_EQ(KX::UISceneListItem::Pressed, button->mState);
    // The button comes up after a 2-pixel move. That counts as a click on the pressed element, and
    // the element returns to Select while still hovered.
    frame(list, 152, 52, false);
    EXPECT_EQ(KX::UISceneListItem::Select, button->mState);
    // Off the item with the button up: the element goes back and the item lets go.
    frame(list, 250, 50, false);
    EXPECT_EQ(KX::UISceneListItem::Regular, button->mState);
    EXPECT_EQ(nullptr, list->mActiveItem);
    // The click comes between "active" and "inactive", and is reported only once.
    EXPECT_EQ((std::vector<std::string>{"active b", "click b buy", "inactive b"}), recorder.events);
}

// One 200-wide item, pressed at x 50.
TEST_F(UISceneListTest, APointerMovedWhilePressedReleasesTheItemWithoutAClick) {
    ListScene scene = makeListScene(300, 100);
    KX::UISceneList* list = makeList(scene, KX::UISceneList::Strip, 0, 0);
    list->addItem(new KX::UISceneListItem(makeItemScene("a", 200, 100, "buy"), "a"));
    ListRecorder recorder;
    list->addListListener(&recorder);
    list->mItems[0]->addListener(&recorder);
    list->update(0.0f);
    frame(list, 50, 50, false);
    frame(list, 50, 50, true);
    EXPECT_EQ(KX::UISceneListItem::Pressed, list->mItems[0]->mElements[0]->mState);
    // 16 pixels is still a click in the making.
    frame(list, 66, 50, true);
    EXPECT_FALSE(list->mPointerMoved);
    frame(list, 67, 50, true);
    EXPECT_TRUE(list->mPointerMoved);
    EXPECT_EQ(list->mItems[0], list->mActiveItem);
    // The active item is dropped one frame after the move is detected. Its button returns to
    // Regular and no click is reported.
    frame(list, 67, 50, true);
    EXPECT_EQ(nullptr, list->mActiveItem);
    EXPECT_EQ(KX::UISceneListItem::Regular, list->mItems[0]->mElements[0]->mState);
    // With the button up, hovering makes the item active again, which gives the third event.
    frame(list, 67, 50, false);
    frame(list, 67, 50, false);
    EXPECT_EQ((std::vector<std::string>{"active a", "inactive a", "active a"}), recorder.events);
}

TEST_F(UISceneListTest, AListUnderAnotherWindowIgnoresThePointer) {
    ListScene scene = makeListScene(300, 100);
    KX::UISceneList* list = makeList(scene, KX::UISceneList::Strip, 3, 0);
    list->addItem(new KX::UISceneListItem(makeItemScene("a", 100, 100, "buy"), "a"));
    // The cover is a visible root widget added after the list, so it becomes the top visible
    // widget. While it is, the list ignores the pointer.
    KX::UIWidget* cover = new KX::UIWidget("cover", nullptr);
    cover->addDefaultHideState();
    cover->addDefaultIdleState();
    ui->addRootWidget(cover);
    ASSERT_EQ(cover, ui->getTopVisibleWidget());
    list->update(0.0f);
    frame(list, 50, 50, false);
    EXPECT_EQ(nullptr, list->mActiveItem);
    cover->hideForcibly();
    frame(list, 50, 50, false);
    EXPECT_EQ(list->mItems[0], list->mActiveItem);
}

// Four 100-wide items in a 300-wide mask give a limit of 300 - 400 = -100. "#outside:50" lets the
// list be pulled 50 past either end.
TEST_F(UISceneListTest, AListPulledPastItsStartSpringsBack) {
    ListScene scene = makeListScene(300, 100);
    addMarker(scene.list, "#outside:50");
    KX::UISceneList* list = makeList(scene, KX::UISceneList::Strip, 0, 0);
    for (const char* id : {"a", "b", "c", "d"}) {
        list->addItem(new KX::UISceneListItem(makeItemScene(id, 100, 100), id));
    }
    ASSERT_FLOAT_EQ(-100.0f, list->mMinScroll);
    // 80 is past the allowed 50 of overscroll, so it is clamped to 50.
    list->setPosition(80.0f);
    EXPECT_FLOAT_EQ(50.0f, list->getPosition());
    frame(list, 500, 500, false, 0.1f);
    // The first frame outside the range starts the timer at the full 0.25 correction time, and it
    // has not yet counted down.
    EXPECT_FLOAT_EQ(0.25f, list->mCorrectionTimer);
    frame(list, 500, 500, false, 0.125f);
    // Half of the 0.25 s has passed and the position is half way back: 50 becomes 25.
    EXPECT_FLOAT_EQ(25.0f, list->getPosition());
    frame(list, 500, 500, false, 0.2f);
    EXPECT_FLOAT_EQ(0.0f, list->getPosition());
    // -140 lies inside the overscroll of -150, so it is kept at first. The correction then brings
    // it to the -100 limit.
    list->setPosition(-140.0f);
    frame(list, 500, 500, false, 0.1f);
    frame(list, 500, 500, false, 1.0f);
    EXPECT_FLOAT_EQ(-100.0f, list->getPosition());
}

// The marker on the scene root is named like the state. Entering the state plays it.
TEST_F(UISceneListTest, StatesPlayTheirMarkersAndVisibilityReachesTheScene) {
    ListScene scene = makeListScene(300, 100);
    AE::Marker* press = addMarker(scene.root, "onPress");
    KX::UISceneList* list = makeList(scene, KX::UISceneList::Strip, 3, 0);
    list->addState("onPress", new KX::UIState("onPress"));
    list->setState("onPress");
    EXPECT_EQ(AE::Marker::Playing, press->mState);
    list->update(0.0f);
    EXPECT_TRUE(list->hitTest(KX::Vector2<float>(10, 10)));
    list->setVisible(false);
    // Hiding the widget hides the mask node, and hit tests fail from then on.
    EXPECT_FALSE(scene.mask->mVisible);
    EXPECT_FALSE(list->hitTest(KX::Vector2<float>(10, 10)));
}

} // namespace

namespace {

// The scene root is renamed "panel", which is the owner's id. The layout's "@parentpanel" then
// resolves to that scene, so the list uses a scene it does not own.
TEST_F(UISceneListTest, LayoutsBuildListsInTheParentScene) {
    ListScene scene = makeListScene(300, 100);
    scene.root->mName = "panel";
    addNode(scene.list, makeItemScene("first", 100, 100));
    addNode(scene.list, makeItemScene("second", 100, 100));
    auto* owner = new KX::UISceneNode("panel", nullptr, scene.root, true);
    owner->addDefaultIdleState();
    ui->addRootWidget(owner);
    // A layout "scrolling" of 1 becomes mScrollingFlags. "orient = 'hor'" gives mVertical 0. Items
    // keep their layout order, and an item without an id takes its node's name.
    KX::UIWidget* widget = load("shelf",
                                "{ id = 'shelf', class = 'UISceneList', scene = '@parentpanel', type = 'book', "
                                "scrolling = 1, orient = 'hor', items = { { scene = '/second', id = 'b' }, "
                                "{ scene = '/first' } } }",
                                owner);
    ASSERT_EQ(KX::UIWidget::TypeSceneList, widget->getType());
    auto* list = static_cast<KX::UISceneList*>(widget);
    EXPECT_FALSE(list->mOwnsScene);
    EXPECT_EQ(KX::UISceneList::Book, list->mListType);
    EXPECT_EQ(1, list->mScrollingFlags);
    EXPECT_EQ(0, list->mVertical);
    ASSERT_EQ(2u, list->mItems.size());
    EXPECT_EQ("b", list->mItems[0]->mId);
    EXPECT_EQ("first", list->mItems[1]->mId);
    // "first" is the second item, so it starts after one 100-wide item.
    EXPECT_FLOAT_EQ(100.0f, scene.root->findChild("first")->mPosX);
    // Without "type" or "orient" the list is a Strip and runs vertically.
    KX::UIWidget* strip = load("strip", "{ id = 'strip', class = 'UISceneList', scene = '@parentpanel' }", owner);
    EXPECT_EQ(KX::UISceneList::Strip, static_cast<KX::UISceneList*>(strip)->mListType);
    EXPECT_EQ(1, static_cast<KX::UISceneList*>(strip)->mVertical);
}

} // namespace
