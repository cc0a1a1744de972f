// The pointer-driven slider and the scrolling list the screens build from
// plain scene nodes: the slider's easing, track and drag; the list's range,
// drag, fling, spring, wheel, scroll bar and item handling.
#include "board_test_support.h"

#include "game/widgets/progress_slider.h"
#include "game/screens/scroll_list.h"
#include "game/screens/scroll_list_item.h"
#include "game/screens/vertical_scroll_behavior.h"
#include "game/shell/app_input_event.h"

#include "kx_platform.h"
#include "scene/marker.h"
#include "scene/scene_loader.h"
#include "scene/scene_node.h"
#include "scene/text_scene_node.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

// A node of a given size: a text node's size is its text area.
AE::ISceneNode* box(float x, float y, float w, float h) {
    // Builds a sized node from a text node with an empty string, since a text node's size is its
    // text area; the position goes straight into the local fields, so world positions exist only
    // after a parent's update runs, which is why the fixtures call update(0) after adding nodes.
    auto* node = new AE::TextSceneNode("no_font", L"");
    node->setSize(KX::Vector2<float>(w, h));
    node->mPosX = x;
    node->mPosY = y;
    return node;
}

// The button flags are stored as 0 or 1; the four helpers below give the states of one left-button
// gesture: press sets pressed and down, hold sets down only, release sets released only, hover
// sets none.
M3::AppInputEvent listPointer(int x, int y, bool pressed, bool down, bool released) {
    M3::AppInputEvent event;
    event.mCursor.x = x;
    event.mCursor.y = y;
    event.mLeftPressed = pressed ? 1 : 0;
    event.mLeftDown = down ? 1 : 0;
    event.mLeftReleased = released ? 1 : 0;
    return event;
}
M3::AppInputEvent press(int x, int y) { return listPointer(x, y, true, true, false); }
M3::AppInputEvent hold(int x, int y) { return listPointer(x, y, false, true, false); }
M3::AppInputEvent release(int x, int y) { return listPointer(x, y, false, false, true); }
M3::AppInputEvent hover(int x, int y) { return listPointer(x, y, false, false, false); }

// ---------------------------------------------------------------- slider

// A slider scene whose track "bk" is 200 by 20 at (100, 50) under a root
// that may be scaled.
class SliderTest : public testing::Test {
protected:
    // The scale goes on the root before the track is added and update(0) runs, so the track's
    // world position and size already carry the scale; ScaledSliderTest passes 2.
    explicit SliderTest(float rootScale = 1.0f) {
        root->mScaleX = rootScale;
        root->mScaleY = rootScale;
        AE::ISceneNode* track = box(100, 50, 200, 20);
        track->mName = "bk";
        root->addChild(track, true);
        root->update(0.0f);
    }
    std::unique_ptr<AE::ISceneNode> root = std::make_unique<AE::ISceneNode>();
};

// The checks show the value moving toward the target at 5 per second (the whole range in 0.2 s)
// and landing exactly on it; with dt 0.05, three steps give 0.25, 0.5 and 0.75, and the fourth
// lands on 1.
TEST_F(SliderTest, EasesToItsTargetInAFifthOfASecondAtAnyFrameRateWithoutOvershoot) {
    for (float dt : {1.0f / 60.0f, 1.0f / 30.0f, 0.05f, 0.2f, 0.5f}) {
        M3::ProgressSlider slider(root.get(), false);
        slider.mTarget = 1.0f;
        float elapsed = 0.0f;
        // Runs only the steps that end before 0.2 s; the 1e-4 absorbs float drift in the summed
        // dt. For dt 0.2 and 0.5 the loop never runs, and the single update must stop at 1 rather
        // than overshoot.
        while (elapsed + dt < 0.2f - 1e-4f) {
            slider.update(dt);
            elapsed += dt;
            EXPECT_LT(slider.mValue, 1.0f) << "dt " << dt << " at " << elapsed;
            EXPECT_NEAR(slider.mValue, 5.0f * elapsed, 1e-4f);
        }
        slider.update(dt);
        EXPECT_FLOAT_EQ(slider.mValue, 1.0f) << "dt " << dt;
        // Downwards too, and a target within one step is taken at once.
        slider.mTarget = 0.95f;
        slider.update(1.0f / 60.0f);
        EXPECT_FLOAT_EQ(slider.mValue, 0.95f);
        slider.mTarget = 0.0f;
        slider.update(0.1f);
        EXPECT_FLOAT_EQ(slider.mValue, 0.45f);
    }
}

TEST_F(SliderTest, TheTrackIsTheScaledBackgroundLessTheMargins) {
    M3::ProgressSlider slider(root.get(), false);
    // The margins act as left, top, right and bottom: the start is (100 + 10, 50 + 2) and the end
    // is (300 - 30, 70 - 4), so the horizontal length is 270 - 110 = 160.
    slider.mMargins[0] = 10.0f;
    slider.mMargins[1] = 2.0f;
    slider.mMargins[2] = 30.0f;
    slider.mMargins[3] = 4.0f;
    slider.layout();
    EXPECT_FLOAT_EQ(slider.mTrackStart[0], 110.0f);
    EXPECT_FLOAT_EQ(slider.mTrackStart[1], 52.0f);
    EXPECT_FLOAT_EQ(slider.mTrackEnd[0], 270.0f);
    EXPECT_FLOAT_EQ(slider.mTrackEnd[1], 66.0f);
    EXPECT_FLOAT_EQ(slider.mTrackLength, 160.0f);

    // A vertical slider measures along y: with no margins the length is the track's height of 20.
    M3::ProgressSlider vertical(root.get(), true);
    vertical.layout();
    EXPECT_FLOAT_EQ(vertical.mTrackLength, 20.0f);
}

class ScaledSliderTest : public SliderTest {
protected:
    ScaledSliderTest() : SliderTest(2.0f) {}
};

// With the root scaled by 2, the start is 2 * 100 = 200, the length is 2 * 200 = 400 and the end
// is 600.
TEST_F(ScaledSliderTest, AScaledTrackMeasuresInWorldPixels) {
    M3::ProgressSlider slider(root.get(), false);
    slider.layout();
    EXPECT_FLOAT_EQ(slider.mTrackStart[0], 200.0f);
    EXPECT_FLOAT_EQ(slider.mTrackEnd[0], 600.0f);
    EXPECT_FLOAT_EQ(slider.mTrackLength, 400.0f);
}

// With 20-pixel margins the track runs from 120 to 280; the target is the pointer's offset along
// it over 160, clamped to 0..1.
TEST_F(SliderTest, APressOnTheTrackDragsTheTargetAndTheReleaseEndsIt) {
    M3::ProgressSlider slider(root.get(), false);
    slider.mMargins[0] = 20.0f;
    slider.mMargins[2] = 20.0f;
    slider.layout(); // track 120 .. 280, 160 long

    // On the background but outside the margins: no drag.
    EXPECT_EQ(slider.onInput(press(110, 60)), 0);
    EXPECT_FALSE(slider.mDragging);
    // After a press that started no drag, holding changes nothing and returns 0.
    EXPECT_EQ(slider.onInput(hold(200, 60)), 0);
    EXPECT_FLOAT_EQ(slider.mTarget, 0.0f);
    slider.onInput(release(200, 60));

    // The track's edge counts as inside.
    EXPECT_EQ(slider.onInput(press(120, 70)), 1);
    EXPECT_TRUE(slider.mDragging);
    EXPECT_FLOAT_EQ(slider.mTarget, 0.0f);
    EXPECT_EQ(slider.onInput(hold(160, 500)), 1) << "the drag follows the pointer off the track";
    // (160 - 120) / 160 = 0.25; the pointer's y of 500 plays no part once dragging.
    EXPECT_FLOAT_EQ(slider.mTarget, 0.25f);
    // 900 is past the end and clamps to 1; -50 below clamps to 0.
    EXPECT_EQ(slider.onInput(hold(900, 60)), 1);
    EXPECT_FLOAT_EQ(slider.mTarget, 1.0f);
    EXPECT_EQ(slider.onInput(hold(-50, 60)), 1);
    EXPECT_FLOAT_EQ(slider.mTarget, 0.0f);
    // The release returns 0 and ends the drag, so the hover that follows leaves the target alone.
    EXPECT_EQ(slider.onInput(release(200, 60)), 0);
    EXPECT_FALSE(slider.mDragging);
    EXPECT_EQ(slider.onInput(hover(240, 60)), 0);
    EXPECT_FLOAT_EQ(slider.mTarget, 0.0f);

    // A disabled slider ignores the pointer.
    slider.mEnabled = false;
    EXPECT_EQ(slider.onInput(press(200, 60)), 0);
    EXPECT_FALSE(slider.mDragging);
}

// The vertical track spans y 50..70: the press at 55 gives (55 - 50) / 20 = 0.25 and y 70 gives 1.
// x 150 lies within the track's width.
TEST_F(SliderTest, AVerticalSliderRunsAlongY) {
    M3::ProgressSlider slider(root.get(), true);
    slider.layout();
    EXPECT_EQ(slider.onInput(press(150, 55)), 1);
    EXPECT_FLOAT_EQ(slider.mTarget, 0.25f);
    EXPECT_EQ(slider.onInput(hold(150, 70)), 1);
    EXPECT_FLOAT_EQ(slider.mTarget, 1.0f);
}

// A root without a "bk" child leaves the track at zero size: easing still works, a press at (0, 0)
// is the only point inside, and with no length the target keeps 0.5. A null root also eases.
TEST_F(SliderTest, WithoutATrackNothingIsDraggedAndTheValueStillEases) {
    std::unique_ptr<AE::ISceneNode> bare = std::make_unique<AE::ISceneNode>();
    M3::ProgressSlider slider(bare.get(), false);
    slider.mTarget = 0.5f;
    slider.update(1.0f);
    EXPECT_FLOAT_EQ(slider.mValue, 0.5f);
    EXPECT_EQ(slider.onInput(press(0, 0)), 1) << "a zero track holds the origin only";
    EXPECT_FLOAT_EQ(slider.mTarget, 0.5f) << "a track of no length moves nothing";
    M3::ProgressSlider none(nullptr, false);
    none.mTarget = 1.0f;
    none.update(1.0f);
    EXPECT_FLOAT_EQ(none.mValue, 1.0f);
}

TEST(SliderMarker, TheValuePicksTheProgressMarkersTime) {
    KXTest::LogCapture logs;
    BoardTest::Content content;
    content.add("slider_xml",
                "<?xml version=\"1.0\"?><Scene><Object type=\"Group\" name=\"bar\"><Parameters X=\"0\" Y=\"0\" Z=\"0\" "
                "angle=\"0\" scaleX=\"1\" scaleY=\"1\" R=\"1\" G=\"1\" B=\"1\" A=\"1\" Enable=\"1\"/><frames loop=\"0\">"
                "<frame StartFrame=\"0\"><Attributes X=\"0\" Y=\"0\" scaleX=\"1\" scaleY=\"1\" R=\"1\" G=\"1\" B=\"1\" "
                "A=\"1\"/></frame><frame StartFrame=\"30\"><Attributes X=\"100\" Y=\"0\" scaleX=\"1\" scaleY=\"1\" "
                "R=\"1\" G=\"1\" B=\"1\" A=\"1\"/></frame></frames></Object><markers><marker name=\"progress\">"
                "<playList><entry name=\"bar\" from=\"0\" to=\"30\"/></playList></marker></markers></Scene>");
    std::unique_ptr<AE::ISceneNode> scene(AE::loadScene("slider_xml"));
    ASSERT_NE(scene, nullptr);
    AE::ISceneNode* bar = scene->findChild("bar");
    ASSERT_NE(bar, nullptr);
    M3::ProgressSlider slider(scene.get(), false);
    // Setting value and target together leaves no easing, so update(0) applies the value directly.
    slider.mValue = slider.mTarget = 0.5f;
    slider.update(0.0f);
    scene->update(0.0f);
    EXPECT_NEAR(bar->mPosX, 50.0f, 0.5f);
    slider.mValue = slider.mTarget = 1.0f;
    slider.update(0.0f);
    EXPECT_NEAR(bar->mPosX, 100.0f, 0.5f);
}

// ---------------------------------------------------------------- scroll list

// A list node 100 by 200 at (50, 100) with its container; items are 100 high.
class ScrollListTest : public testing::Test {
protected:
    // The fixture switches the platform to a test clock that advanceTestClock moves by hand, so
    // drag speeds are exact; the destructor switches it back for later tests.
    ScrollListTest() {
        KXP::setTestClock(true);
        KXP::setTestClockCounts(1000000);
        root->addChild(listNode, true);
        listNode->addChild(container, true);
        root->update(0.0f);
    }
    ~ScrollListTest() override { KXP::setTestClock(false); }

    // Each call replaces the list; items are 100 by 100 boxes named item0, item1 and so on.
    M3::ScrollList& makeList(int items) {
        list = std::make_unique<M3::ScrollList>(listNode);
        for (int i = 0; i < items; ++i) {
            list->addItem(new M3::ScrollListItem(box(0, 0, 100, 100)), "item" + std::to_string(i));
        }
        return *list;
    }
    // The cast relies on the list's behavior being the vertical one.
    M3::VerticalScrollBehavior& behavior() { return *static_cast<M3::VerticalScrollBehavior*>(list->mBehavior); }

    KXTest::LogCapture logs;
    std::unique_ptr<AE::ISceneNode> root = std::make_unique<AE::ISceneNode>();
    // The view spans x 50..150 and y 100..300.
    AE::ISceneNode* listNode = box(50, 100, 100, 200);
    AE::ISceneNode* container = new AE::ISceneNode();
    std::unique_ptr<M3::ScrollList> list;
};

// Item 3's top is 100 + 3 * 100 = 400. The range is content less view, 800 - 200 = 600, and the
// overscroll limit, spring speed and friction are pixels over that range, so scroll values are
// fractions of it: 0.5 means 300 pixels.
TEST_F(ScrollListTest, ItemsStackUnderTheListAndSetTheRange) {
    M3::ScrollList& l = makeList(8);
    EXPECT_FLOAT_EQ(l.mViewBox[0], 50.0f);
    EXPECT_FLOAT_EQ(l.mViewBox[3], 300.0f);
    ASSERT_EQ(l.mItems.size(), 8u);
    EXPECT_EQ(container->getChildren().size(), 8u);
    EXPECT_EQ(l.mItems[3]->mNode->mName, "item3");
    EXPECT_FLOAT_EQ(l.mItems[3]->mNode->mWorldPosition.x, 50.0f);
    EXPECT_FLOAT_EQ(l.mItems[3]->mNode->mWorldPosition.y, 400.0f);
    // 800 of content in a 200 view.
    EXPECT_FLOAT_EQ(behavior().mRangeEnd, 600.0f);
    EXPECT_FLOAT_EQ(behavior().mOverscrollLimit, 100.0f / 600.0f);
    EXPECT_FLOAT_EQ(behavior().mSpringSpeed, 200.0f / 600.0f);
    EXPECT_FLOAT_EQ(behavior().mFriction, 50.0f / 600.0f);
    // Measured again while scrolled halfway, the range is the same.
    behavior().setScroll(0.5f);
    behavior().update(0.0f);
    behavior().relayout();
    EXPECT_FLOAT_EQ(behavior().mRangeEnd, 600.0f);

    // Hidden items take no place; the range follows the last visible one.
    l.mItems[7]->mVisible = false;
    l.mItems[1]->mVisible = false;
    l.layoutVisibleItems();
    EXPECT_FLOAT_EQ(l.mItems[2]->mNode->mWorldPosition.y, 200.0f);
    EXPECT_FLOAT_EQ(l.mItems[6]->mNode->mWorldPosition.y, 600.0f);
    EXPECT_FLOAT_EQ(behavior().mRangeEnd, 400.0f);

    // A list built over a container that already holds items takes them;
    // its records of them are its own, the nodes stay the scene's.
    {
        M3::ScrollList again(listNode);
        EXPECT_EQ(again.mItems.size(), 8u);
        EXPECT_GT(static_cast<M3::VerticalScrollBehavior*>(again.mBehavior)->mRangeEnd, 0.0f);
    }
    EXPECT_EQ(container->getChildren().size(), 8u);
    EXPECT_EQ(l.mItems[3]->mNode->mName, "item3");
}

TEST_F(ScrollListTest, DraggingPastTenPixelsScrollsAndTheContainerFollows) {
    makeList(8);
    M3::VerticalScrollBehavior& b = behavior();
    // The press is inside the view at (100, 250); the following holds go to the behavior directly.
    EXPECT_EQ(list->onInput(press(100, 250)), 1) << "a list with items takes the input";
    // A 5-pixel move is under the 10-pixel threshold: no drag, no scroll, and 0 is returned.
    EXPECT_EQ(b.onInput(hold(100, 245)), 0);
    EXPECT_FALSE(b.isDragging());
    EXPECT_FLOAT_EQ(b.getScroll(), 0.0f);
    // Moving up 60 pixels scrolls forward 60 / 600 = 0.1; at 130 the move is 120 pixels, giving
    // 0.2, and the container sits 120 above the view's top after update.
    EXPECT_EQ(b.onInput(hold(100, 190)), 1);
    EXPECT_TRUE(b.isDragging());
    EXPECT_FLOAT_EQ(b.getScroll(), 60.0f / 600.0f);
    EXPECT_EQ(b.onInput(hold(100, 130)), 1);
    EXPECT_FLOAT_EQ(b.getScroll(), 120.0f / 600.0f);
    b.update(0.0f);
    EXPECT_FLOAT_EQ(container->mWorldPosition.y, 100.0f - 120.0f);

    // Dragging far above the top stops at the overscroll limit.
    EXPECT_EQ(b.onInput(hold(100, 2000)), 1);
    EXPECT_FLOAT_EQ(b.getScroll(), -b.mOverscrollLimit);

    // A press outside the view does not start a drag.
    b.onInput(release(100, 2000));
    EXPECT_FALSE(b.isDragging());
    b.setScroll(0.0f);
    // x 10 is left of the view's 50..150, so the later hold does nothing.
    b.onInput(press(10, 250));
    EXPECT_EQ(b.onInput(hold(10, 100)), 0);
    EXPECT_FLOAT_EQ(b.getScroll(), 0.0f);
}

TEST_F(ScrollListTest, AReleaseFlingsAtTheDragSpeedAndFrictionStopsIt) {
    // Seven items: 700 of content in a 200 view, a range of 500.
    makeList(7);
    M3::VerticalScrollBehavior& b = behavior();
    ASSERT_FLOAT_EQ(b.mRangeEnd, 500.0f);
    b.setScroll(0.5f);
    // The pointer moves down 50 pixels in each of two 0.1 s steps; moving down scrolls backward,
    // so the fling comes out negative.
    b.onInput(press(100, 150));
    KXP::advanceTestClock(0.1);
    b.onInput(hold(100, 200));
    KXP::advanceTestClock(0.1);
    b.onInput(hold(100, 250));
    b.onInput(release(100, 250));
    EXPECT_NEAR(b.mFling, -0.01f, 1e-5f);
    EXPECT_FALSE(b.isDragging());

    const float before = b.getScroll();
    // One sixtieth of a second moves the scroll by the fling and shrinks the fling's size by
    // friction / 60.
    b.update(1.0f / 60.0f);
    EXPECT_NEAR(b.getScroll(), before - 0.01f, 1e-5f);
    EXPECT_NEAR(b.mFling, -0.01f + b.mFriction / 60.0f, 1e-6f);
    // Friction is 50 / 500 = 0.1 per second, so a fling of 0.01 stops in about six frames; 600 is
    // only a bound, and starting from 0.5 the scroll stays at or above 0.
    for (int i = 0; i < 600 && b.mFling != 0.0f; ++i) {
        b.update(1.0f / 60.0f);
    }
    EXPECT_EQ(b.mFling, 0.0f);
    EXPECT_GE(b.getScroll(), 0.0f);
}

TEST_F(ScrollListTest, PastAnEndTheListSpringsBack) {
    makeList(8);
    M3::VerticalScrollBehavior& b = behavior();
    // mItemOffset is set directly, and getScroll reads it back. Starting 0.1 outside an end, 0.1 s
    // of spring closes 0.1 * springSpeed = 0.1 / 3, leaving about 0.067.
    for (float start : {-0.1f, 1.1f}) {
        b.mItemOffset = start;
        const float end = start < 0.0f ? 0.0f : 1.0f;
        b.update(0.1f);
        EXPECT_NEAR(std::fabs(b.getScroll() - end), 0.1f - b.mSpringSpeed * 0.1f, 1e-5f);
        // A further second at a spring speed of 1/3 per second covers the rest and stops exactly
        // on the end; the container then sits at 100 - 600 * end.
        for (int i = 0; i < 60; ++i) {
            b.update(1.0f / 60.0f);
        }
        EXPECT_FLOAT_EQ(b.getScroll(), end);
        EXPECT_NEAR(container->mWorldPosition.y, 100.0f - 600.0f * end, 0.01f);
    }
    // Further out than the limit: clamped first, and the fling stops.
    b.mItemOffset = 2.0f;
    b.mFling = 0.05f;
    b.update(0.0f);
    EXPECT_FLOAT_EQ(b.getScroll(), 1.0f + b.mOverscrollLimit);
    EXPECT_EQ(b.mFling, 0.0f);
}

TEST_F(ScrollListTest, AWheelNotchMovesOneItemWithinTheEnds) {
    makeList(8);
    M3::VerticalScrollBehavior& b = behavior();
    // A negative delta scrolls forward; one notch here moves 0.125.
    b.applyWheel(-1);
    EXPECT_FLOAT_EQ(b.getScroll(), 0.125f);
    // -120 moves the same as -1.
    b.applyWheel(-120); // only the direction counts
    EXPECT_FLOAT_EQ(b.getScroll(), 0.25f);
    // From 0.25, three notches back would reach -0.125; the wheel stops at 0.
    b.applyWheel(1);
    b.applyWheel(1);
    b.applyWheel(1);
    EXPECT_FLOAT_EQ(b.getScroll(), 0.0f);
    // A zero delta leaves the scroll unchanged.
    b.applyWheel(0);
    EXPECT_FLOAT_EQ(b.getScroll(), 0.0f);
}

TEST_F(ScrollListTest, ScrollToItemAndSetScrollPlaceTheContainerAndLog) {
    makeList(8);
    M3::VerticalScrollBehavior& b = behavior();
    b.mFling = 0.3f;
    // Item 3's top lies 300 into the content: 300 / 600 = 0.5. The call also cancels the fling,
    // places the container at once and logs the offset.
    b.scrollToItem(3);
    EXPECT_FLOAT_EQ(b.getScroll(), 0.5f);
    EXPECT_EQ(b.mFling, 0.0f);
    EXPECT_FLOAT_EQ(container->mWorldPosition.y, 100.0f - 300.0f);
    EXPECT_TRUE(logs.contains("mItemOffset = 0.500000"));

    // The last item lies past the end of the range: the list goes there and
    // springs back to its end.
    b.scrollToItem(7);
    EXPECT_FLOAT_EQ(b.getScroll(), 700.0f / 600.0f);
    for (int frame = 0; frame < 120; ++frame) {
        b.update(1.0f / 60.0f);
    }
    EXPECT_FLOAT_EQ(b.getScroll(), 1.0f);
    EXPECT_NEAR(container->mWorldPosition.y, 100.0f - 600.0f, 0.01f);
}

// Two items give 200 of content in a 200 view, so the range is 0.
TEST_F(ScrollListTest, AListThatFitsItsViewNeverScrolls) {
    makeList(2);
    M3::VerticalScrollBehavior& b = behavior();
    EXPECT_FLOAT_EQ(b.mRangeEnd, 0.0f);
    b.applyWheel(-1);
    EXPECT_FLOAT_EQ(b.getScroll(), 0.0f);
    b.setScroll(0.5f);
    // update(0) brings a scroll of 0.5 back to 0.
    b.update(0.0f);
    EXPECT_FLOAT_EQ(b.getScroll(), 0.0f);
    // A drag of 150 pixels in 0.2 s still leaves no fling.
    b.onInput(press(100, 150));
    KXP::advanceTestClock(0.2);
    b.onInput(hold(100, 300));
    b.onInput(release(100, 300));
    EXPECT_EQ(b.mFling, 0.0f);
    b.scrollToItem(1);
    for (int i = 0; i < 10; ++i) {
        b.update(1.0f / 60.0f);
    }
    // With a range of zero the check is that the scroll stays a finite number and the container
    // stays at the view's top.
    EXPECT_TRUE(std::isfinite(b.getScroll()));
    EXPECT_FLOAT_EQ(container->mWorldPosition.y, 100.0f);

    // An empty list has nothing to scroll and takes no input.
    list->clear();
    EXPECT_EQ(list->onInput(press(100, 150)), 0);
    b.applyWheel(-1);
    EXPECT_FLOAT_EQ(b.getScroll(), 0.0f);
}

TEST_F(ScrollListTest, TheScrollBarSetsTheScrollWhileHeldAndShowsIt) {
    makeList(8);
    // The bar spans x 160..170 and y 100..300, beside the view.
    AE::ISceneNode* bar = box(160, 100, 10, 200);
    root->addChild(bar, true);
    root->update(0.0f);
    list->mScrollBar = bar;
    M3::VerticalScrollBehavior& b = behavior();

    // A press on the bar sets the scroll from its height: (150 - 100) / 200 = 0.25.
    EXPECT_EQ(list->onInput(press(165, 150)), 1);
    EXPECT_TRUE(b.mScrollBarActive);
    EXPECT_FLOAT_EQ(b.getScroll(), 0.25f);
    // y 500 is below the bar and clamps to 1; the release at 200 sets (200 - 100) / 200 = 0.5,
    // still returns 1, and then lets the bar go.
    EXPECT_EQ(b.onInput(hold(165, 500)), 1);
    EXPECT_FLOAT_EQ(b.getScroll(), 1.0f);
    EXPECT_EQ(b.onInput(release(165, 200)), 1);
    EXPECT_FLOAT_EQ(b.getScroll(), 0.5f);
    // Once let go, moving the pointer over the list leaves the scroll alone.
    EXPECT_FALSE(b.mScrollBarActive);
    EXPECT_EQ(b.onInput(hover(165, 280)), 0);
    EXPECT_FLOAT_EQ(b.getScroll(), 0.5f);
    // A press beside the bar does not grab it.
    b.onInput(press(300, 150));
    EXPECT_FALSE(b.mScrollBarActive);
    // A bar with no "progress" marker is the case this call checks.
    list->updateScrollBar(); // no "progress" marker: nothing to set, nothing breaks
}

// Counts input calls and adds up update time through references to the test's own variables; it
// returns 0, so it never claims the input.
class CountingBehavior : public M3::ItemBehavior {
public:
    explicit CountingBehavior(int& inputs, float& time) : mInputs(inputs), mTime(time) {}
    int onInput(const M3::AppInputEvent& event) override {
        (void)event;
        ++mInputs;
        return 0;
    }
    void update(float dt) override { mTime += dt; }

private:
    int& mInputs;
    float& mTime;
};

// Item 1 lies at y 200..300, yet the press at y 150 still reaches its behavior; the hold 30 pixels
// away passes the drag threshold, so the list keeps it, and the release reaches the item again.
TEST_F(ScrollListTest, ItemBehavioursSeeTheInputUnlessTheListDragsAndClearDeletesTheItems) {
    M3::ScrollList& l = makeList(3);
    int inputs = 0;
    float time = 0.0f;
    l.mItems[1]->mItemBehavior = new CountingBehavior(inputs, time);
    l.mItems[1]->update(0.25f);
    EXPECT_FLOAT_EQ(time, 0.25f);
    l.onInput(press(100, 150));
    EXPECT_EQ(inputs, 1);
    l.onInput(hold(100, 120)); // the list drags: the items do not see it
    EXPECT_EQ(inputs, 1);
    l.onInput(release(100, 120));
    EXPECT_EQ(inputs, 2);

    // clear empties the records and the container and resets the range and scroll to 0.
    l.clear();
    EXPECT_TRUE(l.mItems.empty());
    EXPECT_TRUE(container->getChildren().empty());
    EXPECT_FLOAT_EQ(behavior().mRangeEnd, 0.0f);
    EXPECT_FLOAT_EQ(behavior().getScroll(), 0.0f);
}

} // namespace
