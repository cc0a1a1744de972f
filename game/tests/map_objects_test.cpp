// The pieces of the map: the scroller's range, parallax layers, drags, flings
// and spring-back; the player icon's hops between levels; the temples and
// level icons and what they show for a profile; broken or missing map data.
#include "board_test_support.h"
#include "game/powerups/booster_system.h"
#include "game/screens/level_selection_menu.h"
#include "game/screens/map_level.h"
#include "game/screens/map_player_icon.h"
#include "game/screens/map_scroll_button.h"
#include "game/screens/map_scroller.h"
#include "game/screens/map_state.h"
#include "game/screens/map_temple.h"
#include "game/shell/app_input_event.h"
#include "game/shell/map_message_dispatcher.h"
#include "game/shell/profile.h"
#include "game/shell/tolvaro_profile_system.h"
#include "test_support.h"

#include "scene/marker.h"
#include "scene/scene_loader.h"
#include "scene/scene_node.h"
#include "scene/sprite_scene_node.h"
#include "sprite.h"
#include "sprite_manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

using M3::LevelSelectionMenu;
using M3::MapPlayerIcon;
using M3::MapScroller;
using M3::MapTemple;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Builds the XML for a Group node at (x, y) with scale 1, enabled, and two keyframes at frames 0
// and 30 that both hold the same position, so playing its frames never moves it. The Childs and
// markers blocks are added only when their strings are non-empty.
std::string object(const std::string& name, float x, float y, const std::string& children = "",
                   const std::string& markers = "") {
    // std::to_string prints a float with six decimals, such as "100.000000". The same two strings
    // go into the parameters and both keyframes, so all three always agree.
    const std::string xs = std::to_string(x);
    const std::string ys = std::to_string(y);
    return "<Object type=\"Group\" name=\"" + name + "\"><Parameters X=\"" + xs + "\" Y=\"" + ys +
           "\" scaleX=\"1\" scaleY=\"1\" Enable=\"1\"/><frames loop=\"0\"><frame StartFrame=\"0\"><Attributes X=\"" +
           xs + "\" Y=\"" + ys + "\" scaleX=\"1\" scaleY=\"1\"/></frame><frame StartFrame=\"30\"><Attributes X=\"" +
           xs + "\" Y=\"" + ys + "\" scaleX=\"1\" scaleY=\"1\"/></frame></frames>" +
           (children.empty() ? "" : "<Childs>" + children + "</Childs>") +
           (markers.empty() ? "" : "<markers>" + markers + "</markers>") + "</Object>";
}

// A marker named `name` whose playlist plays the node `node` from frame `from` to frame `to`. The
// looped attribute is written only when looped is true.
std::string marker(const std::string& name, const std::string& node, int from, int to, bool looped = false) {
    return "<marker name=\"" + name + "\"><playList><entry name=\"" + node + "\" from=\"" + std::to_string(from) +
           "\" to=\"" + std::to_string(to) + "\"" + (looped ? " looped=\"1\"" : "") + "/></playList></marker>";
}

// A temple is a group at the origin carrying three markers on itself: "unlock" over frames 0–30, a
// looped "idle" over 0–10 and a looped "locked_idle" over 10–20. The MapTemple checks below look
// these up by name.
std::string temple(const std::string& name) {
    return object(name, 0.0f, 0.0f, "",
                  marker("unlock", name, 0, 30) + marker("idle", name, 0, 10, true) +
                      marker("locked_idle", name, 10, 20, true));
}

// Levels 100 pixels apart on one line, each with the player's anchor 20
// pixels above it, under the parallax layers "sky:0.5", "levels" and
// "ground"; the red and the dynamite temple stand on the ground.
std::string roomScene(int count, float spacing = 100.0f) {
    std::string levels;
    for (int i = 1; i <= count; ++i) {
        // Level i stands at x = spacing × i, so the default room of four has levels at 100, 200,
        // 300 and 400. Numbering starts at 1, giving names from level_1_1_lvl, the form that
        // jumpToLevel and findLevel are given.
        levels += object("level_1_" + std::to_string(i) + "_lvl", spacing * float(i), 300.0f);
    }
    // The layers come in the order sky, levels, ground, and the scroller lists them in that order.
    // The ":0.5" in the sky's name is its parallax factor; a name without a colon gets factor 1.
    const std::string layers = object("sky:0.5", 0.0f, 0.0f) + object("levels", 0.0f, 0.0f, levels) +
                               object("ground", 0.0f, 0.0f, temple("red_temple") + temple("dinamite_temple"));
    // All layers sit under one "Layers" group, which a later check moves to see that the scroller
    // still puts its layers in place.
    return "<Scene>" + object("Layers", 0.0f, 0.0f, layers) + "</Scene>";
}

// The level icon carries the player's anchor, so that no sub-level is made of it.
const std::string kIcon = "<Scene>" + object("unlocked", 0.0f, 0.0f) + object("playerIcon", 0.0f, -20.0f) +
                          object("key", 0.0f, -30.0f) + "<markers>" + marker("unlock", "unlocked", 0, 10) +
                          marker("idle", "unlocked", 10, 20) + "</markers></Scene>";

// True only while the named marker is in the Playing state. A null node or a missing marker gives
// false.
bool playing(AE::ISceneNode* node, const char* name) {
    AE::Marker* m = node ? node->getMarker(name) : nullptr;
    return m && m->mState == AE::Marker::Playing;
}

// Started and not stopped since: a loop run through the map's updates may
// have finished already.
bool started(AE::ISceneNode* node, const char* name) {
    AE::Marker* m = node ? node->getMarker(name) : nullptr;
    return m && (m->mState == AE::Marker::Playing || m->mState == AE::Marker::Finished);
}

// Only x varies, because y is fixed at 300 and the landscape scroller reads horizontal moves.
// pressed is the instant of the press, down means held, and released is the instant of the
// release, each stored as 1 or 0.
M3::AppInputEvent mouse(int x, bool pressed, bool down, bool released) {
    M3::AppInputEvent event;
    event.mCursor = {x, 300};
    event.mLeftPressed = pressed ? 1 : 0;
    event.mLeftDown = down ? 1 : 0;
    event.mLeftReleased = released ? 1 : 0;
    return event;
}

class MapScrollerTest : public ::testing::Test {
protected:
    void SetUp() override {
        content.add("room", roomScene(4));
        // loadScene hands back a node that the unique_ptr now owns and frees at teardown.
        scene.reset(AE::loadScene("room"));
        ASSERT_NE(scene, nullptr);
        // A zero-time update computes world transforms before the scroller reads layer and level
        // positions.
        scene->update(0.0f);
        scroller = std::make_unique<MapScroller>(scene.get());
        // A room of 2048 pixels from offset 100 on a 1024 x 768 screen:
        // the range starts at -612 and is 1024 pixels long.
        scroller->configure(100, 2048.0f);
        // Landscape, no window inset: start = −offset − width/2 = −100 − 512 = −612, and end =
        // start + room − visible = −612 + 2048 − 1024 = 412.
        scroller->computeRange(true, 1024.0f, 768.0f, KX::Vector2<float>(0.0f, 0.0f));
    }
    // This reads the world x, which only changes after placeLayers or update has run a transform
    // pass.
    float layerX(const char* name) {
        return scene->findChild(name)->mWorldPosition.x;
    }

    KXTest::LogCapture log;
    BoardTest::Content content;
    std::unique_ptr<AE::ISceneNode> scene;
    std::unique_ptr<MapScroller> scroller;
};

TEST_F(MapScrollerTest, LayersFromTheirNames) {
    ASSERT_EQ(scroller->getLayers().size(), 3u);
    // The factor after the colon applies to both axes.
    EXPECT_EQ(scroller->getLayers()[0].mFactorX, 0.5f);
    EXPECT_EQ(scroller->getLayers()[0].mFactorY, 0.5f);
    // The levels and ground layers have no colon in their names, so they move one for one with the
    // scroll.
    EXPECT_EQ(scroller->getLayers()[1].mFactorX, 1.0f);
    EXPECT_EQ(scroller->getLayers()[2].mFactorX, 1.0f);
    AE::ISceneNode odd;
    odd.mName = "mist:abc";
    // A factor that does not parse as a number comes out as 0, which makes a layer that never
    // moves.
    EXPECT_EQ(MapScroller::layerFor(&odd).mFactorX, 0.0f);
    odd.mName = "levels:0.3";
    // The factor is read from any name, whatever comes before the colon.
    EXPECT_FLOAT_EQ(MapScroller::layerFor(&odd).mFactorX, 0.3f);
}

TEST_F(MapScrollerTest, RangeFromTheScreenAndTheRoom) {
    EXPECT_FLOAT_EQ(scroller->getRangeStart(), -612.0f);
    EXPECT_FLOAT_EQ(scroller->getRangeEnd(), 412.0f);
    EXPECT_FLOAT_EQ(scroller->getVisibleExtent(), 1024.0f);
    // A window that cuts 64 virtual pixels off each side of the screen.
    scroller->computeRange(true, 1024.0f, 768.0f, KX::Vector2<float>(-64.0f, 0.0f));
    // A −64 inset on each side takes 128 off the width: 1024 − 128 = 896.
    EXPECT_FLOAT_EQ(scroller->getVisibleExtent(), 896.0f);
    // start = 64 − 896/2 − 100 = −484.
    EXPECT_FLOAT_EQ(scroller->getRangeStart(), 64.0f - 448.0f - 100.0f);
    // end = −484 + 2048 − 896 = 668.
    EXPECT_FLOAT_EQ(scroller->getRangeEnd(), -484.0f + 2048.0f - 896.0f);
    // Portrait: the content scales with the width over the longer side.
    scroller->computeRange(false, 768.0f, 1024.0f, KX::Vector2<float>(0.0f, 0.0f));
    // The visible extent is the longer side of the screen, 1024.
    EXPECT_FLOAT_EQ(scroller->getVisibleExtent(), 1024.0f);
    EXPECT_FLOAT_EQ(scroller->getRangeStart(), -612.0f);
    // The room is scaled by 768/1024 = 0.75, giving 1536, so end = −612 + 1536 − 1024 = −100 while
    // the start is unchanged.
    EXPECT_FLOAT_EQ(scroller->getRangeEnd(), -612.0f + 2048.0f * 0.75f - 1024.0f);
}

TEST_F(MapScrollerTest, ParallaxOffsetsAlongTheRange) {
    struct Case {
        float position;
        float levels;
        float sky;
    };
    // x = -100 - 1024 x factor x position.
    const Case cases[] = {{0.0f, -100.0f, -100.0f},     {0.5f, -612.0f, -356.0f},
                          {1.0f, -1124.0f, -612.0f},    {-0.07f, -28.32f, -64.16f},
                          {1.07f, -1195.68f, -647.84f}};
    for (const Case& c : cases) {
        scroller->setPosition(c.position);
        // setPosition only stores the value; placeLayers is what moves the layer nodes.
        scroller->placeLayers();
        EXPECT_NEAR(layerX("levels"), c.levels, 0.01f) << c.position;
        // The ground layer has factor 1, like the levels layer, so it tracks it exactly.
        EXPECT_NEAR(layerX("ground"), c.levels, 0.01f) << c.position;
        EXPECT_NEAR(layerX("sky:0.5"), c.sky, 0.01f) << c.position;
    }
    // Portrait moves the layers along y: y = start - (R x (1 - f x p) - L / 2).
    scroller->computeRange(false, 768.0f, 1024.0f, KX::Vector2<float>(0.0f, 0.0f));
    // Portrait range: |−100 − (−612)| = 512.
    const float length = std::fabs(scroller->getRangeEnd() - scroller->getRangeStart());
    scroller->setPosition(1.0f);
    scroller->placeLayers();
    // For the levels layer at p = 1, f × p = 1, so R × 0 = 0 and y = −612 + 512 = −100.
    EXPECT_NEAR(scene->findChild("levels")->mWorldPosition.y, -612.0f - (length * 0.0f - 512.0f), 0.01f);
    // For the sky, 1 − 0.5 = 0.5, so y = −612 − (256 − 512) = −356.
    EXPECT_NEAR(scene->findChild("sky:0.5")->mWorldPosition.y, -612.0f - (length * 0.5f - 512.0f), 0.01f);
}

// A still map leaves its layers and their subtrees alone; a scroll, a layer
// moved by something else or a moved parent puts them back in place.
TEST_F(MapScrollerTest, AStillMapLeavesItsLayersAloneAndAScrollMovesThem) {
    AE::ISceneNode* levels = scene->findChild("levels");
    AE::ISceneNode* icon = scene->findChild("level_1_1_lvl");
    ASSERT_NE(icon, nullptr);
    // At position 0 the levels layer sits at −100, and the first level's local x of 100 puts it at
    // world 0.
    scroller->update(0.1f);
    EXPECT_NEAR(layerX("levels"), -100.0f, 0.01f);
    EXPECT_NEAR(icon->mWorldPosition.x, 0.0f, 0.01f);

    // A local change nobody has carried into the world transforms yet shows
    // whether a frame ran a transform pass over the layer's subtree.
    icon->mPosX += 7.0f;
    scroller->update(0.1f);
    // The icon's world x is still 0 and does not show its +7, so a still frame ran no transform
    // pass over the layer.
    EXPECT_NEAR(icon->mWorldPosition.x, 0.0f, 0.01f);

    scroller->setPosition(0.5f);
    scroller->update(0.1f);
    EXPECT_NEAR(layerX("levels"), -612.0f, 0.01f);
    EXPECT_NEAR(layerX("sky:0.5"), -356.0f, 0.01f);
    // After a scroll the subtree is recomputed, and the icon's pending +7 shows: −612 + 100 + 7.
    EXPECT_NEAR(icon->mWorldPosition.x, -612.0f + 107.0f, 0.01f);

    levels->mPosX = 40.0f;
    // Something else moves the layer and refreshes its transforms. The scroller's next update must
    // put it back at −612.
    levels->updateTransforms();
    scroller->update(0.1f);
    EXPECT_NEAR(layerX("levels"), -612.0f, 0.01f);

    AE::ISceneNode* parent = scene->findChild("Layers");
    parent->mPosX += 30.0f;
    // The parent is moved 30 pixels. The scroller still lands its layers at world −612, so it
    // compensates for the parent's offset.
    parent->updateTransforms();
    scroller->update(0.1f);
    EXPECT_NEAR(layerX("levels"), -612.0f, 0.01f);
    EXPECT_NEAR(layerX("ground"), -612.0f, 0.01f);
}

TEST_F(MapScrollerTest, AFlingStopsAtTheMarginAndSpringsBack) {
    scroller->setPosition(1.05f);
    scroller->setVelocity(1.0f);
    // Velocity 1 over 0.1 s would carry 1.05 to 1.15. Motion stops at 1 + 0.07 and the velocity is
    // zeroed.
    scroller->update(0.1f);
    EXPECT_EQ(scroller->getVelocity(), 0.0f);
    // Stopped at 1.07, then 0.05 back in the same frame.
    EXPECT_NEAR(scroller->getPosition(), 1.02f, 1e-5f);
    // One more 0.05 spring step would overshoot 1.02 → 0.97, so the spring stops at 1.0 and stays
    // there.
    scroller->update(0.1f);
    EXPECT_FLOAT_EQ(scroller->getPosition(), 1.0f);
    scroller->update(0.1f);
    EXPECT_FLOAT_EQ(scroller->getPosition(), 1.0f);

    scroller->setPosition(0.02f);
    scroller->setVelocity(-1.0f);
    // Mirror case at the start: the position stops at −0.07 and springs 0.05 back to −0.02.
    scroller->update(0.1f);
    EXPECT_NEAR(scroller->getPosition(), -0.02f, 1e-5f);
    EXPECT_EQ(scroller->getVelocity(), 0.0f);

    // A fling slows by one unit per second and stops below the frame time.
    scroller->setPosition(0.5f);
    scroller->setVelocity(0.5f);
    scroller->update(0.1f);
    // Position uses the velocity before it slows: 0.5 + 0.5 × 0.1 = 0.55. Velocity becomes 0.5 − 1
    // × 0.1 = 0.4.
    EXPECT_NEAR(scroller->getPosition(), 0.55f, 1e-5f);
    EXPECT_NEAR(scroller->getVelocity(), 0.4f, 1e-5f);
    scroller->setVelocity(0.05f);
    scroller->update(0.1f);
    // A velocity of 0.05 is below the 0.1 frame time, so it drops to zero without moving the
    // position.
    EXPECT_EQ(scroller->getVelocity(), 0.0f);
    EXPECT_NEAR(scroller->getPosition(), 0.55f, 1e-5f);
}

TEST_F(MapScrollerTest, DragsMoveTheMapAndOnlyLongStepsCountAsMoves) {
    scroller->setPosition(0.5f);
    // The second argument false means the press did not land on a widget, so the map takes it.
    scroller->onInput(mouse(500, true, true, false), false);
    EXPECT_TRUE(scroller->isPressed());
    scroller->onInput(mouse(490, false, true, false), false);
    scroller->onInput(mouse(480, false, true, false), false);
    EXPECT_FALSE(scroller->isMoved()) << "steps of 10 pixels are no move";
    // Dragging left moves the position forward by pixels over the 1024 visible pixels: two
    // 10-pixel steps add 20/1024.
    EXPECT_NEAR(scroller->getPosition(), 0.5f + 20.0f / 1024.0f, 1e-5f);
    // An 11-pixel step is the first that counts as a move, so the threshold lies above 10 pixels.
    scroller->onInput(mouse(469, false, true, false), false);
    EXPECT_TRUE(scroller->isMoved());
    // Dragging far beyond the end stops at the margin.
    scroller->onInput(mouse(-5000, false, true, false), false);
    // A drag of about 5469 pixels would carry the position far past 1. Drags clamp at 1 + kMargin,
    // the same margin flings stop at.
    EXPECT_FLOAT_EQ(scroller->getPosition(), 1.0f + MapScroller::kMargin);
    // A release clears both the pressed and the moved flags.
    scroller->onInput(mouse(-5000, false, false, true), false);
    EXPECT_FALSE(scroller->isMoved());
    EXPECT_FALSE(scroller->isPressed());

    // A press over a widget is not the map's.
    scroller->setVelocity(0.0f);
    scroller->setPosition(0.5f);
    // With true, both the press and the drag that follows are ignored.
    scroller->onInput(mouse(500, true, true, false), true);
    scroller->onInput(mouse(300, false, true, false), true);
    EXPECT_FALSE(scroller->isPressed());
    EXPECT_FLOAT_EQ(scroller->getPosition(), 0.5f);
}

TEST_F(MapScrollerTest, JumpsToALevelAndEdgeStepsStayInside) {
    scroller->jumpToLevel("level_1_3_lvl");
    // Level 3 of 4: (300 − 100)/(400 − 100) = 2/3 along the line from the first level to the last.
    EXPECT_NEAR(scroller->getPosition(), 2.0f / 3.0f, 1e-5f);
    scroller->jumpToLevel("level_1_1_lvl");
    EXPECT_EQ(scroller->getPosition(), 0.0f);
    // Jumping to an unknown name leaves the 0 from the previous jump in place.
    scroller->jumpToLevel("level_9_9_lvl");
    EXPECT_EQ(scroller->getPosition(), 0.0f) << "an unknown level changes nothing";

    // An edge step is 0.2 of the frame time, at most 0.02.
    scroller->setPosition(0.5f);
    // 0.2 × 0.05 = 0.01 forward.
    scroller->scrollStep(0.05f, true);
    EXPECT_NEAR(scroller->getPosition(), 0.51f, 1e-5f);
    // 0.2 × 5 = 1, capped at 0.02, and false steps backward.
    scroller->scrollStep(5.0f, false);
    EXPECT_NEAR(scroller->getPosition(), 0.49f, 1e-5f);
    scroller->setPosition(0.995f);
    scroller->scrollStep(0.1f, true);
    // Unlike flings and drags, edge steps clamp to exactly [0, 1] with no margin: 0.995 + 0.02
    // stops at 1.
    EXPECT_EQ(scroller->getPosition(), 1.0f);
    scroller->setPosition(0.005f);
    scroller->scrollStep(0.1f, false);
    EXPECT_EQ(scroller->getPosition(), 0.0f);
}

// What a press leaves behind: a release without a drag ends it, a new press
// starts without the old drag's move, and a drag released in the instant of
// its press flings nowhere.
TEST_F(MapScrollerTest, EachPressStartsAfreshAndAnInstantDragDoesNotFling) {
    // The clock scope keeps the drag below within one instant of the clock, giving the zero-time
    // case the last checks need.
    KXTest::TestClockScope clock;
    scroller->setPosition(0.5f);
    scroller->onInput(mouse(500, true, true, false), false);
    // A release at the press point, with no drag, ends the press.
    scroller->onInput(mouse(500, false, false, true), false);
    EXPECT_FALSE(scroller->isPressed()) << "a click on the map ends its press";
    // Then a drag that starts over a widget, such as a slider, is not the map's.
    scroller->onInput(mouse(500, true, true, false), true);
    scroller->onInput(mouse(300, false, true, false), true);
    EXPECT_FLOAT_EQ(scroller->getPosition(), 0.5f);
    scroller->onInput(mouse(300, false, false, true), true);

    // A drag whose release the map never saw (it fell on a widget).
    scroller->onInput(mouse(500, true, true, false), false);
    scroller->onInput(mouse(450, false, true, false), false);
    ASSERT_TRUE(scroller->isMoved());
    // A second press arrives without a release in between. It must reset the moved flag, or the
    // click would be taken as a drag.
    scroller->onInput(mouse(450, true, true, false), false);
    EXPECT_FALSE(scroller->isMoved()) << "a click after it would never reach a level";

    // Out and back within one instant of the stopwatch.
    scroller->onInput(mouse(470, false, true, false), false);
    scroller->onInput(mouse(450, false, true, false), false);
    ASSERT_TRUE(scroller->isMoved());
    // The release ends a drag whose out-and-back happened in no time. The fling must come out as
    // zero velocity and a finite position rather than anything divided by a zero interval.
    scroller->onInput(mouse(450, false, false, true), false);
    scroller->update(0.016f);
    EXPECT_TRUE(std::isfinite(scroller->getPosition()));
    EXPECT_EQ(scroller->getVelocity(), 0.0f);
}

TEST(MapScrollerEdgeTest, RoomsWithOneLevelOrNoLayersStayPut) {
    KXTest::LogCapture log;
    BoardTest::Content content;
    content.add("one", roomScene(1));
    content.add("bare", "<Scene>" + object("nothing", 0.0f, 0.0f) + "</Scene>");
    std::unique_ptr<AE::ISceneNode> one(AE::loadScene("one"));
    ASSERT_NE(one, nullptr);
    one->update(0.0f);
    // With one level, the first and last level stand at the same place.
    MapScroller single(one.get());
    single.setPosition(0.4f);
    single.jumpToLevel("level_1_1_lvl");
    // Jumping there gives position 0 instead of a zero-over-zero fraction.
    EXPECT_EQ(single.getPosition(), 0.0f) << "first and last level in one place";

    std::unique_ptr<AE::ISceneNode> bare(AE::loadScene("bare"));
    MapScroller empty(bare.get());
    // The bare scene has no layer group, so no layers are found.
    EXPECT_TRUE(empty.getLayers().empty());
    // A room of length 0 with no computeRange call: the press, drag and update below must not make
    // the position NaN.
    empty.configure(0, 0.0f);
    empty.onInput(mouse(500, true, true, false), false);
    empty.onInput(mouse(100, false, true, false), false);
    empty.update(0.016f);
    EXPECT_FALSE(std::isnan(empty.getPosition()));
    // A room exactly one screen long has no range to scroll along.
    empty.configure(0, 1024.0f);
    empty.computeRange(true, 1024.0f, 768.0f, KX::Vector2<float>(0.0f, 0.0f));
    // With a room of 1024 pixels on a 1024-pixel screen, end = start + 1024 − 1024, so the range
    // has zero length.
    ASSERT_EQ(empty.getRangeEnd(), empty.getRangeStart());
    empty.onInput(mouse(500, true, true, false), false);
    empty.onInput(mouse(500, false, true, false), false);
    empty.update(0.016f);
    EXPECT_FALSE(std::isnan(empty.getPosition()));
    // With a null scene, jumps and updates do nothing and the position stays 0.
    MapScroller none(nullptr);
    none.jumpToLevel("level_1_1_lvl");
    none.update(0.016f);
    EXPECT_EQ(none.getPosition(), 0.0f);
}

TEST(MapPlayerIconHopTest, RisesToTheApexAndFallsToTheEnd) {
    const KX::Vector2<float> start(100.0f, 300.0f);
    const KX::Vector2<float> end(300.0f, 200.0f);
    const KX::Vector2<float> a = MapPlayerIcon::hop(start, end, 0.0f);
    EXPECT_FLOAT_EQ(a.x, 100.0f);
    EXPECT_FLOAT_EQ(a.y, 300.0f);
    // The apex: halfway across, 50 pixels above the higher end.
    const KX::Vector2<float> apex = MapPlayerIcon::hop(start, end, 0.15f);
    EXPECT_NEAR(apex.x, 200.0f, 1e-3f);
    EXPECT_NEAR(apex.y, 150.0f, 1e-3f);
    const KX::Vector2<float> b = MapPlayerIcon::hop(start, end, 0.3f);
    EXPECT_NEAR(b.x, 300.0f, 1e-3f);
    EXPECT_NEAR(b.y, 200.0f, 1e-3f);
    // x moves linearly; y covers three quarters of the rise in half the time
    // and a quarter of the fall in half the time.
    const KX::Vector2<float> rising = MapPlayerIcon::hop(start, end, 0.075f);
    EXPECT_NEAR(rising.x, 150.0f, 1e-3f);
    // The rise runs 300 → 150, and half its time covers 0.75 × 150 = 112.5, giving y = 187.5.
    EXPECT_NEAR(rising.y, 300.0f - 0.75f * 150.0f, 1e-3f);
    const KX::Vector2<float> falling = MapPlayerIcon::hop(start, end, 0.225f);
    EXPECT_NEAR(falling.x, 250.0f, 1e-3f);
    // The fall runs 150 → 200, and half its time covers 0.25 × 50, giving y = 162.5.
    EXPECT_NEAR(falling.y, 150.0f + 0.25f * 50.0f, 1e-3f);
    // Beyond the hop it stays at the end.
    const KX::Vector2<float> late = MapPlayerIcon::hop(start, end, 2.0f);
    EXPECT_NEAR(late.x, 300.0f, 1e-3f);
    EXPECT_NEAR(late.y, 200.0f, 1e-3f);
}

class MapPlayerIconTest : public ::testing::Test {
protected:
    void SetUp() override {
        content.add("room", roomScene(4));
        content.add("icon", kIcon);
        content.add("player", "<Scene>" + object("figure", 0.0f, 0.0f) + "</Scene>");
        scene.reset(AE::loadScene("room"));
        ASSERT_NE(scene, nullptr);
        std::unique_ptr<AE::ISceneNode> icon(AE::loadScene("icon"));
        for (AE::ISceneNode* level : scene->findChild("levels")->getChildren()) {
            // Each level gets a copy of the icon scene, so its "playerIcon" anchor sits 20 pixels
            // above the level.
            icon->clone(level);
        }
        // A zero-time update computes the anchors' world positions, which the player icon reads.
        scene->update(0.0f);
    }
    KXTest::LogCapture log;
    BoardTest::Content content;
    std::unique_ptr<AE::ISceneNode> scene;
};

TEST_F(MapPlayerIconTest, StandsOnALevelAndHopsToTheNext) {
    MapPlayerIcon icon(scene.get(), "player");
    ASSERT_NE(icon.getIconScene(), nullptr);
    // true places the icon at once: the level_1_2 anchor is at (200, 300 − 20).
    icon.moveToLevel("level_1_2_lvl", true);
    EXPECT_EQ(icon.getCurrentLevel(), "level_1_2_lvl");
    EXPECT_FALSE(icon.isMoving());
    EXPECT_FLOAT_EQ(icon.getPosition().x, 200.0f);
    EXPECT_FLOAT_EQ(icon.getPosition().y, 280.0f);

    // false starts a hop. The current level stays level_1_2 until the icon lands.
    icon.moveToLevel("level_1_3_lvl", false);
    EXPECT_TRUE(icon.isMoving());
    EXPECT_EQ(icon.getCurrentLevel(), "level_1_2_lvl");
    float highest = 280.0f;
    // The loop gives the hop up to 40 frames of 0.01 s and stops early once it lands.
    for (int frame = 0; frame < 40 && icon.isMoving(); ++frame) {
        icon.update(0.01f, true);
        // A smaller y is higher on screen, so the minimum is the hop's apex.
        highest = std::min(highest, icon.getPosition().y);
    }
    EXPECT_FALSE(icon.isMoving());
    EXPECT_EQ(icon.getCurrentLevel(), "level_1_3_lvl");
    EXPECT_FLOAT_EQ(icon.getPosition().x, 300.0f);
    EXPECT_FLOAT_EQ(icon.getPosition().y, 280.0f);
    // The apex must be at least 40 pixels above the 280 at which the hop starts and ends.
    EXPECT_LT(highest, 240.0f) << "it hops over the path";
    EXPECT_FLOAT_EQ(icon.getIconScene()->mScaleX, 1.0f);
    // With a second argument of false, the icon scene is scaled to 1.3 on both axes; the updates
    // with true left it at 1.
    icon.update(0.01f, false);
    EXPECT_FLOAT_EQ(icon.getIconScene()->mScaleX, 1.3f);
    EXPECT_FLOAT_EQ(icon.getIconScene()->mScaleY, 1.3f);

    // Unknown levels and levels without an anchor leave it where it is.
    icon.moveToLevel("level_7_7_lvl", false);
    EXPECT_FALSE(icon.isMoving());
    EXPECT_EQ(icon.getTargetLevel(), "level_1_3_lvl");
}

TEST_F(MapPlayerIconTest, CloseLevelsSnapAtOnce) {
    // With a spacing of 2, the two levels stand only 2 pixels apart, at x = 2 and x = 4.
    content.add("tight", roomScene(2, 2.0f));
    std::unique_ptr<AE::ISceneNode> tight(AE::loadScene("tight"));
    std::unique_ptr<AE::ISceneNode> icon(AE::loadScene("icon"));
    for (AE::ISceneNode* level : tight->findChild("levels")->getChildren()) {
        icon->clone(level);
    }
    tight->update(0.0f);
    MapPlayerIcon player(tight.get(), "player");
    player.moveToLevel("level_1_2_lvl", true);
    player.moveToLevel("level_1_1_lvl", false);
    ASSERT_TRUE(player.isMoving());
    // 300 × 1/60 = 5 pixels per frame is more than the 2-pixel gap, so one frame lands the icon.
    player.update(1.0f / 60.0f, true); // 2 pixels < 300 x dt
    EXPECT_FALSE(player.isMoving());
    EXPECT_EQ(player.getCurrentLevel(), "level_1_1_lvl");
    EXPECT_FLOAT_EQ(player.getPosition().x, 2.0f);
}

TEST_F(MapPlayerIconTest, AMissingIconSceneIsHarmless) {
    // No scene is loaded for this name. moveToLevel, update and render must each tolerate the null
    // icon scene.
    MapPlayerIcon icon(scene.get(), "no_such_icon");
    EXPECT_EQ(icon.getIconScene(), nullptr);
    icon.moveToLevel("level_1_2_lvl", true);
    icon.update(0.1f, true);
    icon.render();
    // The level is still recorded even though nothing is drawn.
    EXPECT_EQ(icon.getCurrentLevel(), "level_1_2_lvl");
}

TEST(MapTempleTest, LockedIdleUnlockAnimationThenIdle) {
    KXTest::LogCapture log;
    BoardTest::Content content;
    // "bare_temple" has no markers at all, for the case with nothing to play.
    content.add("temples", "<Scene>" + temple("red_temple") + object("bare_temple", 0.0f, 0.0f) + "</Scene>");
    std::unique_ptr<AE::ISceneNode> scene(AE::loadScene("temples"));
    ASSERT_NE(scene, nullptr);
    AE::ISceneNode* node = scene->findChild("red_temple");

    MapTemple locked(node);
    // A fresh temple starts locked, and showState plays "locked_idle".
    locked.showState();
    EXPECT_TRUE(locked.isLocked());
    EXPECT_TRUE(playing(node, "locked_idle"));
    EXPECT_FALSE(playing(node, "idle"));

    MapTemple animated(node);
    // Each MapTemple here wraps the same node afresh. unlock(false) plays the animation.
    animated.unlock(false);
    EXPECT_FALSE(animated.isLocked());
    EXPECT_TRUE(animated.isAnimating());
    EXPECT_TRUE(playing(node, "unlock"));
    animated.update(2.4f);
    EXPECT_TRUE(animated.isAnimating());
    animated.update(0.1f);
    // 2.4 + 0.1 = 2.5 s ends the animation and switches to "idle".
    EXPECT_FALSE(animated.isAnimating()) << "the unlock lasts exactly 2.5 seconds";
    EXPECT_TRUE(playing(node, "idle"));
    EXPECT_FALSE(playing(node, "locked_idle"));

    MapTemple immediate(node);
    immediate.showState();
    // unlock(true) skips the animation and goes straight to "idle".
    immediate.unlock(true);
    EXPECT_FALSE(immediate.isAnimating());
    EXPECT_TRUE(playing(node, "idle"));
    EXPECT_FALSE(playing(node, "locked_idle"));

    // Without an unlock animation the temple opens but nothing plays; without
    // a node nothing happens at all.
    MapTemple bare(scene->findChild("bare_temple"));
    bare.unlock(false);
    EXPECT_FALSE(bare.isLocked());
    EXPECT_FALSE(bare.isAnimating());
    // A default-constructed temple has no node. unlock is ignored, so it stays locked.
    MapTemple missing;
    missing.unlock(false);
    missing.update(3.0f);
    EXPECT_TRUE(missing.isLocked());
}

class MapObjectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        content.add("room", roomScene(4));
        content.add("icon", kIcon);
        content.add("player", "<Scene>" + object("figure", 0.0f, 0.0f) + "</Scene>");
        // The map config content lists one room, named after the scene, with a start offset and a
        // max offset.
        content.add("super_mega_fucking_map_config_xml",
                    "<root><rooms><room name=\"room\"><startOffsetInPixels value=\"0\"/>"
                    "<maxOffset value=\"0x800\"/></room></rooms></root>");
        // Building the profile system prints to stdout. The capture swallows that output, and the
        // result is discarded.
        CaptureStdout();
        profiles = new M3::TolvaroProfileSystem;
        GetCapturedStdout();
    }
    void TearDown() override {
        // Both pointers start as null, so deleting them is harmless when open was never called.
        delete menu;
        delete profiles;
    }
    // The current profile's gameplay params are changed before open(), so that load reads them.
    M3::ProfileGameplayParams& params() { return profiles->getCurrentProfile()->mGamePlayParams; }
    void open() {
        // Deleting the old menu lets a test reopen the map as a new visit.
        delete menu;
        menu = new LevelSelectionMenu(&state);
        menu->mMapSceneName = "room";
        menu->mIconTemplateName = "icon";
        menu->mPlayerIconName = "player";
        menu->load();
    }
    int templeIndex(const char* name) {
        // A linear search of the menu's temple name table; a name that is not there gives −1.
        for (int i = 0; i < LevelSelectionMenu::kTempleCount; ++i) {
            if (std::string(LevelSelectionMenu::kTempleNames[i]) == name) {
                return i;
            }
        }
        return -1;
    }

    KXTest::LogCapture log;
    KXTest::UserDataScope data;
    BoardTest::Content content;
    M3::MapMessageDispatcher messages;
    M3::BoosterSystem boosters;
    M3::TolvaroProfileSystem* profiles = nullptr;
    M3::MapState state;
    LevelSelectionMenu* menu = nullptr;
};

TEST_F(MapObjectsTest, TemplesShowTheProfilesUpgrades) {
    // Two dynamite bonuses mean the profile owns the dynamite temple, so it opens unlocked and
    // idle with no animation.
    params().mEntitiesUpgrades.mBonusDynamite = 2;
    open();
    const int red = templeIndex("red_temple");
    const int dynamite = templeIndex("dinamite_temple");
    EXPECT_TRUE(menu->getTemple(red).isLocked());
    EXPECT_TRUE(started(menu->getTemple(red).getNode(), "locked_idle"));
    EXPECT_FALSE(menu->getTemple(dynamite).isLocked());
    EXPECT_FALSE(menu->getTemple(dynamite).isAnimating());
    EXPECT_TRUE(started(menu->getTemple(dynamite).getNode(), "idle"));
    EXPECT_FALSE(started(menu->getTemple(dynamite).getNode(), "locked_idle"));
    // Temples missing from the scene stay without a node.
    EXPECT_EQ(menu->getTemple(templeIndex("gold_templete")).getNode(), nullptr);

    // A won level's flag animates its temple; the map's update finishes it.
    unsigned char flags[24] = {};
    flags[0] = 1;
    menu->applyUnlocks(flags);
    EXPECT_TRUE(menu->getTemple(red).isAnimating());
    // The menu forwards its update to the temples: 1 + 1 = 2 s is short of 2.5, and the extra 0.5
    // s reaches it.
    menu->update(1.0f);
    menu->update(1.0f);
    EXPECT_TRUE(menu->getTemple(red).isAnimating());
    menu->update(0.5f);
    EXPECT_FALSE(menu->getTemple(red).isAnimating());
    EXPECT_TRUE(started(menu->getTemple(red).getNode(), "idle"));
    EXPECT_FALSE(started(menu->getTemple(red).getNode(), "locked_idle"));

    struct Case {
        int flag;
        const char* temple;
    };
    // The temple names are spelled as they stand in the menu's table. Flag 14 maps to no temple
    // and so gives −1.
    const Case pairs[] = {{0, "red_temple"},   {7, "dinamite_temple"}, {12, "color_temple"},
                          {13, "gold_templete"}, {11, "time_tempe"},   {14, nullptr}};
    for (const Case& c : pairs) {
        EXPECT_EQ(LevelSelectionMenu::templeForFlag(c.flag), c.temple ? templeIndex(c.temple) : -1) << c.flag;
    }
    M3::ProfileGameplayParams done;
    // The gold temple is owned only once the game is completed, and index −1 is never owned.
    EXPECT_FALSE(LevelSelectionMenu::templeOwned(templeIndex("gold_templete"), done));
    done.mGameCompleted = true;
    EXPECT_TRUE(LevelSelectionMenu::templeOwned(templeIndex("gold_templete"), done));
    EXPECT_FALSE(LevelSelectionMenu::templeOwned(-1, done));
}

TEST_F(MapObjectsTest, ThePlayerStandsOnTheFrontierAndHopsOnAWin) {
    // The last unlocked index is 2, so the icon stands on the third level.
    params().mLastUnlockedLevel = 2;
    open();
    M3::MapPlayerIcon* icon = menu->getPlayerIcon();
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->getCurrentLevel(), "level_1_3_lvl");
    // The map opens with the frontier level in view: 2 of 3 steps along.
    EXPECT_NEAR(menu->getScroller()->getPosition(), 2.0f / 3.0f, 1e-5f);
    // A zero-time update places the layers, so the anchor's world x is current.
    menu->update(0.0f);
    const float frontierX = menu->findLevel("level_1_3_lvl")->mNode->findChild("playerIcon")->mWorldPosition.x;
    EXPECT_FLOAT_EQ(icon->getPosition().x, frontierX);

    // Winning the frontier level raises the last unlocked index to 3 and starts a hop to the next
    // level.
    menu->onLevelWon("level_1_3_lvl");
    EXPECT_EQ(params().mLastUnlockedLevel, 3);
    EXPECT_TRUE(icon->isMoving());
    EXPECT_EQ(icon->getTargetLevel(), "level_1_4_lvl");
    // The hop gets up to 60 frames of 0.01 s, driven through the menu's update.
    for (int frame = 0; frame < 60 && icon->isMoving(); ++frame) {
        menu->update(0.01f);
    }
    EXPECT_EQ(icon->getCurrentLevel(), "level_1_4_lvl");

    // A new visit puts the icon straight on the new frontier.
    open();
    EXPECT_EQ(menu->getPlayerIcon()->getCurrentLevel(), "level_1_4_lvl");
    EXPECT_FALSE(menu->getPlayerIcon()->isMoving());
}

TEST_F(MapObjectsTest, OpenLevelIconsIdleLockedOnesDoNot) {
    // Index 1 makes level_1_2 the frontier: it is open while level_1_3 is locked.
    params().mLastUnlockedLevel = 1;
    open();
    M3::MapLevel* open = menu->findLevel("level_1_2_lvl");
    M3::MapLevel* locked = menu->findLevel("level_1_3_lvl");
    ASSERT_TRUE(open && locked && open->mIcon && locked->mIcon);
    EXPECT_GE(open->mIdleInterval, 3.0f);
    EXPECT_LE(open->mIdleInterval, 10.0f);
    // Opened without animation: the unlock marker is already at its end.
    EXPECT_FALSE(playing(open->mIcon, "unlock"));
    // 0.01 s short of the interval, idle has not started.
    open->update(open->mIdleInterval - 0.01f);
    EXPECT_FALSE(playing(open->mIcon, "idle"));
    open->update(0.02f);
    // Crossing the interval starts idle and resets the timer to 0.
    EXPECT_TRUE(playing(open->mIcon, "idle"));
    EXPECT_EQ(open->mIdleTimer, 0.0f);
    // A locked icon never accumulates idle time, even over 20 s.
    locked->update(20.0f);
    EXPECT_FALSE(playing(locked->mIcon, "idle"));
    EXPECT_EQ(locked->mIdleTimer, 0.0f);
    // While the unlock animation plays, the idle timer waits.
    locked->setUnlocked(false);
    EXPECT_TRUE(playing(locked->mIcon, "unlock"));
    locked->update(20.0f);
    EXPECT_EQ(locked->mIdleTimer, 0.0f);
}

// The icon sits on its level node at the node's own place and depth, and
// takes the place of a sprite the node shows.
TEST(MapLevelIconTest, TheIconStandsInPlaceOfTheLevelNodesSprite) {
    KX::SpriteManager<KX::Sprite> sprites;
    AE::ISceneNode map;
    auto* node = new AE::SpriteSceneNode;
    node->mName = "level_1_1_lvl";
    node->mPosX = 100.0f;
    node->mPosZ = 3.0f;
    map.addChild(node, true);
    // The sprite is made through the manager, so its count shows when the sprite is released.
    node->setSprite(sprites.createSpriteFromData(nullptr));
    ASSERT_EQ(sprites.getSpriteCount(), 1u);
    AE::ISceneNode iconTemplate;
    // The template's own offset of (40, −20) must not carry over to the icon.
    iconTemplate.mPosX = 40.0f;
    iconTemplate.mPosY = -20.0f;
    auto* area = new AE::ISceneNode;
    area->mName = "unlocked";
    iconTemplate.addChild(area, true);

    // A zero-time update computes the node's world transform before the icon is attached.
    map.update(0.0f);
    // The icon takes over the node's sprite and place: it is parented to the node, and the sprite
    // goes back to the manager.
    M3::MapLevel level(node, 1, 0);
    level.attachIcon(&iconTemplate, nullptr);
    ASSERT_NE(level.mIcon, nullptr);
    EXPECT_EQ(level.mIcon->getParent(), node);
    EXPECT_EQ(node->getSprite(), nullptr);
    EXPECT_EQ(sprites.getSpriteCount(), 0u) << "the node's sprite goes back to the sprite manager";
    // The icon ends up at (0, 0) in the node's space, with the node's depth of 3.
    EXPECT_EQ(level.mIcon->mPosX, 0.0f);
    EXPECT_EQ(level.mIcon->mPosY, 0.0f);
    EXPECT_EQ(level.mIcon->mPosZ, 3.0f);
    // The click node's world x equals the node's 100, with no template offset added.
    EXPECT_EQ(level.getClickNode()->mWorldPosition.x, 100.0f) << "the icon's transforms are brought up to date";
}

TEST_F(MapObjectsTest, MissingMapDataGivesAStillMap) {
    // A truncated config fails to parse, so the menu lists no rooms.
    content.add("super_mega_fucking_map_config_xml", "<root><rooms><room name=");
    open();
    EXPECT_TRUE(menu->getRooms().empty());
    ASSERT_NE(menu->getScroller(), nullptr);
    menu->update(0.016f);
    // The unlisted room has length 0, so end = start + 0 − 1024, giving a range length of −1024.
    EXPECT_EQ(menu->getScroller()->getRangeEnd() - menu->getScroller()->getRangeStart(), -1024.0f)
        << "a room that is not listed has no length";
    M3::AppInputEvent press = mouse(500, true, true, false);
    // A press and drag over that negative range, followed by an update, must leave the position a
    // number.
    menu->onInput(press);
    M3::AppInputEvent drag = mouse(100, false, true, false);
    menu->onInput(drag);
    menu->update(0.016f);
    EXPECT_FALSE(std::isnan(menu->getScroller()->getPosition()));

    // No map scene at all: nothing to build, nothing crashes.
    delete menu;
    menu = new LevelSelectionMenu(&state);
    // No content has this name, so load finds no scene.
    menu->mMapSceneName = "no_such_room";
    menu->mIconTemplateName = "icon";
    menu->mPlayerIconName = "player";
    menu->load();
    EXPECT_EQ(menu->getMapScene(), nullptr);
    EXPECT_TRUE(menu->getLevels().empty());
    // Each call after a failed load must run without a map scene, levels or scroller to work on.
    menu->update(0.016f);
    menu->onInput(press);
    menu->render();
}

} // namespace
