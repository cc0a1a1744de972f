/*
 * Drives KX::StripScrollingHelper and KX::BookScrollingHelper through a UISceneList built on
 * scenes made in code, with one frame() call per frame: pointer input first, then the list's
 * update. The strip tests cover drag, inertial glide, catching, the wheel, scrollTo clamping,
 * fatal scroll-bar setups and the scroll bar's thumbs. The book tests add next/prev/begin/end
 * buttons and a page bar, and they check snapping, flips and overshoot. Each helper reaches the
 * list's mScrollingHelper with a static_cast, which is only valid for the list type the test
 * built.
 */
#include "scene_widget_fixture.h"

#include "animationeditor/scene_node_animation.h"
#include "ui/book_scrolling_helper.h"
#include "ui/strip_scrolling_helper.h"
#include "ui/ui_message.h"
#include "ui/ui_scene_list_item.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <initializer_list>

namespace {

using KXTest::addMarker;
using KXTest::addNode;
using KXTest::ListScene;
using KXTest::makeItemScene;
using KXTest::makeListScene;

class ScrollingHelperTest : public KXTest::SceneListFixture {
protected:
    // A horizontal list of `count` items 100 wide in a mask `maskWidth` wide.
    KX::UISceneList* makeFilledList(const ListScene& scene, int type, int count, int flags = 3) {
        // Vertical 0 gives a horizontal list, so every drag and offset below runs along x.
        KX::UISceneList* list = makeList(scene, type, flags, 0);
        for (int i = 0; i < count; ++i) {
            list->addItem(new KX::UISceneListItem(makeItemScene("item", 100, 100), ""));
        }
        // A zero-time update before any assertion, so the tests read the list after this first
        // pass and not its freshly built state.
        list->update(0.0f);
        return list;
    }
    // A "#scroll_bar" at (0, 150) with key frames at the given frame numbers
    // and one thumb entry, its child "fill".
    static AE::ISceneNode* addScrollBar(const ListScene& scene, std::initializer_list<int> frames) {
        // The bar sits at y 150, below the 100-high mask, so pointer input at y 160 reaches the
        // bar's children and not the list.
        AE::ISceneNode* bar = addNode(scene.root, KXTest::plainNode("#scroll_bar"), 0, 150);
        for (int frame : frames) {
            bar->storeKey(frame);
        }
        AE::ISceneNode* fill = addNode(bar, KXTest::plainNode("fill"));
        addMarker(bar, "#thumbs")->addItem(fill, 0, 20, false, false);
        return bar;
    }
    KX::StripScrollingHelper& strip(KX::UISceneList* list) {
        return *static_cast<KX::StripScrollingHelper*>(list->mScrollingHelper);
    }
    KX::BookScrollingHelper& book(KX::UISceneList* list) {
        return *static_cast<KX::BookScrollingHelper*>(list->mScrollingHelper);
    }
};

TEST_F(ScrollingHelperTest, AStripDragCarriesOnWithInertia) {
    ListScene scene = makeListScene(300, 100);
    KX::UISceneList* list = makeFilledList(scene, KX::UISceneList::Strip, 10);
    // Ten 100-wide items make 1000 px of content in a 300 px mask, so the furthest scroll is
    // -(1000 - 300) = -700.
    ASSERT_FLOAT_EQ(-700.0f, list->mMinScroll);
    const float dt = 1.0f / 60.0f;
    // Dragging takes two frames with the button held: the first registers the press, and the drag
    // begins on the second.
    frame(list, 250, 50, true, dt);  // the press: pointer marked as moved
    frame(list, 250, 50, true, dt);  // the drag starts
    ASSERT_TRUE(list->mScrollingHelper->isDragging());
    frame(list, 240, 50, true, dt);
    EXPECT_FLOAT_EQ(-10.0f, list->getPosition());
    frame(list, 230, 50, false, dt);  // released 10 pixels further on
    EXPECT_FALSE(list->mScrollingHelper->isDragging());
    // The glide starts at 468 px/s in the same frame and decays at once.
    EXPECT_NEAR(-10.0f - 468.0f * dt, list->getPosition(), 1e-3f);
    EXPECT_NEAR(468.0f * (1.0f - dt * 4.33f), strip(list).mVelocity.x, 1e-3f);
    EXPECT_FLOAT_EQ(0.0f, strip(list).mVelocity.y);
    EXPECT_TRUE(strip(list).mInertia);
    // The glide runs on in the drag direction and dies out below 60 px/s.
    float previous = list->getPosition();
    EXPECT_LT(previous, -10.0f);
    int frames = 0;
    // The 600-frame cap only stops a glide that never ends; the loop exits when mInertia drops.
    while (strip(list).mInertia && frames < 600) {
        frame(list, 230, 50, false, dt);
        // The drag went left, so each frame of glide may only keep or lower the position.
        EXPECT_LE(list->getPosition(), previous);
        previous = list->getPosition();
        ++frames;
    }
    EXPECT_FALSE(strip(list).mInertia);
    EXPECT_LT(frames, 600);
    EXPECT_EQ(0.0f, strip(list).mVelocity.x);
    const float resting = list->getPosition();
    frame(list, 230, 50, false, dt);
    // Once the glide stops, a further frame must not move the list.
    EXPECT_FLOAT_EQ(resting, list->getPosition());
}

// A gliding strip caught by a new drag stays under the pointer: the glide
// does not carry the content away from the hand that holds it.
TEST_F(ScrollingHelperTest, CatchingAGlidingStripHoldsItUnderThePointer) {
    ListScene scene = makeListScene(300, 100);
    KX::UISceneList* list = makeFilledList(scene, KX::UISceneList::Strip, 10);
    const float dt = 1.0f / 60.0f;
    frame(list, 250, 50, true, dt);
    frame(list, 250, 50, true, dt);
    frame(list, 200, 50, true, dt);
    // Released after a 50 px step, fast enough to leave the strip gliding.
    frame(list, 150, 50, false, dt);
    ASSERT_TRUE(strip(list).mInertia);
    frame(list, 150, 50, true, dt);
    frame(list, 150, 50, true, dt);
    ASSERT_TRUE(list->mScrollingHelper->isDragging());
    // Taken on the frame the new drag starts; the next ten frames must hold it there exactly.
    const float caught = list->getPosition();
    for (int i = 0; i < 10; ++i) {
        frame(list, 150, 50, true, dt);
        EXPECT_FLOAT_EQ(caught, list->getPosition()) << "frame " << i;
    }
    frame(list, 170, 50, true, dt);
    // Moving the pointer 20 px right moves the caught content by the same 20 px.
    EXPECT_FLOAT_EQ(caught + 20.0f, list->getPosition());
}

TEST_F(ScrollingHelperTest, AReleaseInAFrameWithoutTimeGivesNoSpeed) {
    ListScene scene = makeListScene(300, 100);
    KX::UISceneList* list = makeFilledList(scene, KX::UISceneList::Strip, 10);
    frame(list, 250, 50, true);
    frame(list, 250, 50, true);
    frame(list, 240, 50, true);
    // A release with dt 0 would need the moved distance divided by zero time to give a speed; the
    // list must end with no speed, no glide and no NaN position.
    frame(list, 200, 50, false, 0.0f);
    EXPECT_EQ(0.0f, strip(list).mVelocity.x);
    EXPECT_FALSE(strip(list).mInertia);
    EXPECT_FALSE(std::isnan(list->getPosition()));
}

TEST_F(ScrollingHelperTest, TheStripWheelStepsAndScrollToClamps) {
    ListScene scene = makeListScene(300, 100);
    KX::UISceneList* list = makeFilledList(scene, KX::UISceneList::Strip, 10);
    // The pointer is put over the mask before the wheel messages.
    input(150, 50, false);
    list->setPosition(-100.0f);
    list->processMessage(KX::UIMessageWheelUp);
    // One wheel notch moves the strip 24 px: up takes -100 to -76, and two downs from there give
    // -124.
    EXPECT_FLOAT_EQ(-76.0f, list->getPosition());
    list->processMessage(KX::UIMessageWheelDown);
    list->processMessage(KX::UIMessageWheelDown);
    EXPECT_FLOAT_EQ(-124.0f, list->getPosition());
    // scrollTo takes a distance into the content and clamps it to [mMinScroll, 0]: 1000 gives
    // -700, and -5 gives 0.
    list->mScrollingHelper->scrollTo(1000.0f);
    EXPECT_FLOAT_EQ(-700.0f, list->getPosition());
    list->mScrollingHelper->scrollTo(-5.0f);
    EXPECT_FLOAT_EQ(0.0f, list->getPosition());
    // Without the wheel bit the wheel does nothing.
    list->mScrollingFlags = 2;
    list->processMessage(KX::UIMessageWheelDown);
    EXPECT_FLOAT_EQ(0.0f, list->getPosition());
}

TEST_F(ScrollingHelperTest, AStripListThatFitsDoesNotDrag) {
    ListScene scene = makeListScene(300, 100);
    KX::UISceneList* list = makeFilledList(scene, KX::UISceneList::Strip, 2);
    // Two 100-wide items fit in the 300 px mask, so the strip has nothing to scroll and a drag is
    // never started.
    ASSERT_FALSE(list->canScroll());
    frame(list, 150, 50, true);
    frame(list, 150, 50, true);
    frame(list, 100, 50, true);
    EXPECT_FALSE(list->mScrollingHelper->isDragging());
    EXPECT_FLOAT_EQ(0.0f, list->getPosition());
}

TEST_F(ScrollingHelperTest, BrokenStripScrollBarsAreFatal) {
    struct Case {
        int keys;
        bool thumbs;
        const char* message;
    };
    // Each case is expected to abort inside the list's constructor with exit code 255, and its
    // message is matched as a regular expression against the child process's output; reaching
    // exit(0) would fail the case.
    const Case cases[] = {
        {1, true, "Progress bar must be contains 2 or 4 key frames!"},
        {5, true, "Line:\n  37"},
        {2, false, "Progress bar does not contain any thumbs!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EXIT(
            {
                setenv("GLINTMOOR_FATAL", "cancel", 1);
                ListScene scene = makeListScene(300, 100);
                AE::ISceneNode* bar = addNode(scene.root, KXTest::plainNode("#scroll_bar"));
                for (int key = 0; key < c.keys; ++key) {
                    // Keys go at frames 0, 10, 20 and so on, giving the 1, 5 and 2 key counts the
                    // cases ask for.
                    bar->storeKey(key * 10);
                }
                if (c.thumbs) {
                    AE::ISceneNode* fill = addNode(bar, KXTest::plainNode("fill"));
                    // The third case skips this block, so its bar has keys but no "#thumbs"
                    // marker.
                    addMarker(bar, "#thumbs")->addItem(fill, 0, 10, true, false);
                }
                KX::UISceneList list("list", nullptr, scene.root, true, KX::UISceneList::Strip, 3, 0);
                exit(0);
            },
            testing::ExitedWithCode(255), c.message);
    }
}

TEST_F(ScrollingHelperTest, TheStripScrollBarShowsThePosition) {
    ListScene scene = makeListScene(300, 100);
    // Three keys at frames 0, 5 and 20; the helper reads its time span from the second and third
    // keys.
    AE::ISceneNode* bar = addNode(scene.root, new KXTest::BoxNode("#scroll_bar", 300, 10), 0, 100);
    bar->storeKey(0);
    bar->storeKey(5);
    bar->storeKey(20);
    AE::ISceneNode* fill = addNode(bar, KXTest::plainNode("fill"));
    fill->storeKey(0);
    fill->storeKey(20);
    addMarker(bar, "#thumbs")->addItem(fill, 0, 20, false, false);
    addNode(scene.root, KXTest::plainNode("#page_bar"));
    KX::UISceneList* list = makeFilledList(scene, KX::UISceneList::Strip, 10);
    ASSERT_NE(nullptr, strip(list).mScrollBar);
    const float frameTime = bar->mAnimation->mFrameTime;
    EXPECT_FLOAT_EQ(5 * frameTime, strip(list).mScrollBar->mStartTime);
    EXPECT_FLOAT_EQ(20 * frameTime, strip(list).mScrollBar->mEndTime);
    // A strip list hides the scene's "#page_bar".
    EXPECT_FALSE(scene.root->findChild("#page_bar")->mVisible);
    // Halfway down the list the thumbs show the middle of the span.
    list->setPosition(-350.0f);
    frame(list, 500, 500, false);
    // The thumbs run linearly from frame 5 at position 0 to frame 15 at -700, so -350 gives 5 + 10
    // × 0.5 = 10.
    EXPECT_NEAR(10 * frameTime, fill->mAnimation->mTime, 1e-5f);
    list->setPosition(-700.0f);
    frame(list, 500, 500, false);
    EXPECT_NEAR(15 * frameTime, fill->mAnimation->mTime, 1e-5f);
    list->setPosition(0.0f);
    frame(list, 500, 500, false);
    EXPECT_NEAR(5 * frameTime, fill->mAnimation->mTime, 1e-5f);
}

class BookTest : public ScrollingHelperTest {
protected:
    // Mask 400 wide, 16 items of 100: four pages, the last one 3.
    KX::UISceneList* makeBook(ListScene& scene) {
        // Sixteen 100-wide items in a 400 px mask make 1600 px of content, so mMinScroll is -1200
        // and pages 0 to 3 begin at 0, -400, -800 and -1200.
        scene = makeListScene(400, 100);
        const char* buttons[] = {"#btn_next", "#btn_prev", "#btn_begin", "#btn_end"};
        for (int i = 0; i < 4; ++i) {
            // The buttons are 20 px squares at x 500, 530, 560 and 590, so the pointer hits next
            // at 505, prev at 535, begin at 565 and end at 595.
            addNode(scene.root, new KXTest::BoxNode(buttons[i], 20, 20), float(500 + 30 * i), 0);
        }
        AE::ISceneNode* pageBar = addNode(scene.root, KXTest::plainNode("#page_bar"), 0, 200);
        for (int page = 1; page <= 4; ++page) {
            // The page boxes sit at x 30, 60, 90 and 120 along a bar at y 200, each named the same
            // as the marker added next to it.
            addNode(pageBar, new KXTest::BoxNode("#page" + std::to_string(page), 20, 20), float(30 * page), 0);
            addMarker(pageBar, "#page" + std::to_string(page));
        }
        return makeFilledList(scene, KX::UISceneList::Book, 16);
    }
    // Frames with the pointer parked off the list until the flip is over.
    void settle(KX::UISceneList* list) {
        // Each frame lasts 1/60 s, so 120 frames give a flip two seconds to finish.
        for (int i = 0; i < 120; ++i) {
            frame(list, 900, 700, false);
        }
    }
    // Rounds the helper's page position to the nearest whole page.
    int page(KX::UISceneList* list) { return int(std::lround(book(list).getPagePosition())); }
};

TEST_F(BookTest, ButtonsFlipPages) {
    ListScene scene;
    KX::UISceneList* list = makeBook(scene);
    ASSERT_FLOAT_EQ(-1200.0f, list->mMinScroll);
    EXPECT_EQ(3, book(list).getLastPage());
    ASSERT_EQ(4u, book(list).mButtons.size());
    ASSERT_NE(nullptr, book(list).mPageBar);
    EXPECT_EQ(4u, book(list).mPageBar->mPages.size());
    // "#btn_end": pressed, the list flips to the last page.
    frame(list, 595, 5, false);
    frame(list, 595, 5, true);
    frame(list, 595, 5, false);
    settle(list);
    EXPECT_FLOAT_EQ(-1200.0f, list->getPosition());
    EXPECT_EQ(3, book(list).mPageBar->mSelectedPage);
    // "#btn_prev" twice, then "#btn_next" once.
    for (int press = 0; press < 2; ++press) {
        frame(list, 535, 5, true);
        frame(list, 535, 5, false);
        settle(list);
    }
    // From page 3, two presses of prev land on page 1.
    EXPECT_EQ(1, page(list));
    frame(list, 505, 5, true);
    frame(list, 505, 5, false);
    settle(list);
    EXPECT_EQ(2, page(list));
    // "#btn_begin".
    frame(list, 565, 5, true);
    frame(list, 565, 5, false);
    settle(list);
    EXPECT_FLOAT_EQ(0.0f, list->getPosition());
    EXPECT_EQ(0, book(list).mPageBar->mSelectedPage);
}

TEST_F(BookTest, ADragSnapsToThePageThatShowsEnough) {
    struct Case {
        int dragged;
        int page;
    };
    // Half a page forward goes on to page 1; 40 % falls back to page 0.
    for (const Case& c : {Case{200, 1}, Case{160, 0}}) {
        SCOPED_TRACE(c.dragged);
        ListScene scene;
        KX::UISceneList* list = makeBook(scene);
        frame(list, 300, 50, false);
        frame(list, 300, 50, true);
        frame(list, 300, 50, true);
        ASSERT_TRUE(list->mScrollingHelper->isDragging());
        frame(list, 300 - c.dragged, 50, true);
        // During the drag the list follows the pointer one to one.
        EXPECT_FLOAT_EQ(-float(c.dragged), list->getPosition());
        frame(list, 300 - c.dragged, 50, false);
        settle(list);
        EXPECT_FLOAT_EQ(-400.0f * float(c.page), list->getPosition());
        // The list is destroyed at the end of each case, before the next case builds its own list
        // on the same UI.
        ui->destroyWidget(list);
    }
}

TEST_F(BookTest, TheWheelAndPageClicksFlip) {
    ListScene scene;
    KX::UISceneList* list = makeBook(scene);
    input(200, 50, false);
    // In a book, one wheel-up notch flips forward a page, from 0 to 1.
    list->processMessage(KX::UIMessageWheelUp);
    settle(list);
    EXPECT_EQ(1, page(list));
    input(200, 50, false);
    list->processMessage(KX::UIMessageWheelDown);
    // Two notches down from page 1 stop at page 0.
    list->processMessage(KX::UIMessageWheelDown);
    settle(list);
    EXPECT_EQ(0, page(list));
    // A click on "#page3" goes to page 2.
    frame(list, 95, 205, false);
    frame(list, 95, 205, true);
    frame(list, 95, 205, false);
    settle(list);
    EXPECT_EQ(2, page(list));
}

TEST_F(BookTest, ABookWithoutAWindowHasOnePage) {
    // A zero-wide mask gives a page width of 0; the book must keep a single page, ignore nextPage
    // and goToPage(5), and produce no NaN position under presses.
    ListScene scene = makeListScene(0, 100);
    addMarker(scene.list, "#outside:10");
    KX::UISceneList* list = makeFilledList(scene, KX::UISceneList::Book, 3);
    EXPECT_EQ(0, book(list).getLastPage());
    book(list).nextPage();
    book(list).goToPage(5);
    for (int i = 0; i < 10; ++i) {
        // Presses and releases alternate from frame to frame.
        frame(list, 10, 10, i % 2 == 0);
    }
    EXPECT_FALSE(std::isnan(list->getPosition()));
    EXPECT_FLOAT_EQ(0.0f, list->getPosition());
}

// Pulled past the last page and let go, the book goes back to that page; it
// does not flip on toward a page that is not there.
TEST_F(BookTest, ABookPulledPastItsEndGoesBackToTheLastPage) {
    ListScene scene = makeListScene(400, 100);
    // "#outside:300" lets the list be pulled 300 px past its end, so the drag below stops at -1200
    // - 300 = -1500.
    addMarker(scene.list, "#outside:300");
    KX::UISceneList* list = makeFilledList(scene, KX::UISceneList::Book, 16);
    ASSERT_EQ(3, book(list).getLastPage());
    frame(list, 300, 50, false);
    frame(list, 300, 50, true);
    frame(list, 300, 50, true);
    ASSERT_TRUE(list->mScrollingHelper->isDragging());
    frame(list, 300 - 1600, 50, true);
    ASSERT_FLOAT_EQ(-1500.0f, list->getPosition());
    frame(list, 300 - 1600, 50, false);
    // The flip takes 0.18 s; the list never goes further out on the way.
    float previous = list->getPosition();
    // Twelve frames of 1/60 s last 0.2 s, which is longer than the flip.
    for (int i = 0; i < 12; ++i) {
        frame(list, 900, 700, false);
        // On the way back the position may only rise toward -1200.
        EXPECT_GE(list->getPosition(), previous) << "frame " << i;
        previous = list->getPosition();
    }
    EXPECT_FLOAT_EQ(-1200.0f, list->getPosition());
}

} // namespace

namespace {

// A scroll bar on a list that fits in its window but may be pulled past its
// ends: the thumbs show the start, not a time made of 0 / 0.
TEST_F(ScrollingHelperTest, TheScrollBarOfAListThatFitsShowsItsStart) {
    ListScene scene = makeListScene(300, 100);
    // Two items fit in the 300 px mask, so mMinScroll is 0 and the scroll range is empty; the
    // "#outside:40" marker is what makes canScroll true.
    addMarker(scene.list, "#outside:40");
    AE::ISceneNode* bar = addScrollBar(scene, {0, 5, 20});
    AE::ISceneNode* fill = bar->findChild("fill");
    fill->storeKey(0);
    fill->storeKey(20);
    KX::UISceneList* list = makeFilledList(scene, KX::UISceneList::Strip, 2);
    ASSERT_TRUE(list->canScroll());
    ASSERT_FLOAT_EQ(0.0f, list->mMinScroll);
    frame(list, 500, 500, false);
    // The empty range must put the thumbs at the start of the bar's span, frame 5.
    EXPECT_NEAR(5 * bar->mAnimation->mFrameTime, fill->mAnimation->mTime, 1e-5f);
}

// A thumb whose track does not move it: pressing and holding it leaves the
// list where it is, rather than at a position made of 0 / 0.
TEST_F(ScrollingHelperTest, AThumbThatDoesNotTravelLeavesTheListInPlace) {
    ListScene scene = makeListScene(300, 100);
    AE::ISceneNode* bar = addScrollBar(scene, {0, 20});
    AE::ISceneNode* thumb = addNode(bar, new KXTest::BoxNode("#thumb", 20, 20));
    thumb->storeKey(0);
    // Both keys hold the thumb at the same place, so the thumb's travel is 0.
    thumb->storeKey(10);
    KX::UISceneList* list = makeFilledList(scene, KX::UISceneList::Strip, 10);
    // Stopping the scene's animation keeps it from moving the thumb during the test.
    scene.root->stop(true);
    ASSERT_FLOAT_EQ(0.0f, strip(list).mScrollBar->mThumbTravel);
    list->setPosition(-100.0f);
    frame(list, 10, 160, false);
    // The thumb covers x 0 to 20 and y 150 to 170, so (10, 160) presses it.
    frame(list, 10, 160, true);
    frame(list, 10, 160, true);
    EXPECT_EQ(2, strip(list).mScrollBar->mThumbState);
    EXPECT_FLOAT_EQ(-100.0f, list->getPosition());
    // Releases the pointer away from the bar.
    frame(list, 400, 400, false);
}

TEST_F(ScrollingHelperTest, DraggingTheThumbScrollsTheStrip) {
    ListScene scene = makeListScene(300, 100);
    AE::ISceneNode* bar = addScrollBar(scene, {0, 20});
    // The thumb runs 200 pixels along x.
    AE::ISceneNode* thumb = addNode(bar, new KXTest::BoxNode("#thumb", 20, 20));
    thumb->storeKey(0);
    // The thumb is keyed at x 0 on frame 0 and at x 200 on frame 10, then put back at 0, which
    // gives base 0 and a travel of 200 along x.
    thumb->setPosition(KX::Vector2<float>(200, 0));
    thumb->storeKey(10);
    thumb->setPosition(KX::Vector2<float>(0, 0));
    AE::Marker* hover = addMarker(thumb, "regular>select");
    AE::Marker* press = addMarker(thumb, "select>pressed");
    KX::UISceneList* list = makeFilledList(scene, KX::UISceneList::Strip, 10);
    // The scene's own animation must not move the thumb under the test.
    scene.root->stop(true);
    KX::StripScrollingHelper::ScrollBar& scrollBar = *strip(list).mScrollBar;
    EXPECT_FLOAT_EQ(0.0f, scrollBar.mThumbBase);
    EXPECT_FLOAT_EQ(200.0f, scrollBar.mThumbTravel);
    EXPECT_TRUE(scrollBar.mThumbAlongX);
    frame(list, 10, 160, false);
    // Thumb state 1 is hover and plays "regular>select"; state 2 is pressed and plays
    // "select>pressed".
    EXPECT_EQ(1, scrollBar.mThumbState);
    EXPECT_EQ(AE::Marker::Playing, hover->mState);
    frame(list, 10, 160, true);
    EXPECT_EQ(2, scrollBar.mThumbState);
    EXPECT_EQ(AE::Marker::Playing, press->mState);
    EXPECT_TRUE(list->mScrollingHelper->isDragging());
    frame(list, 110, 160, true);
    // Moving the thumb 100 px covers half its 200 px travel, which maps to half of -700, so -350.
    EXPECT_FLOAT_EQ(-350.0f, list->getPosition());
    frame(list, 400, 400, false);
    EXPECT_EQ(0, scrollBar.mThumbState);
    EXPECT_FALSE(list->mScrollingHelper->isDragging());
    // Releasing the thumb leaves the list where the thumb put it.
    EXPECT_FLOAT_EQ(-350.0f, list->getPosition());
}

} // namespace
