/*
 * Tests for UISceneNode, which binds a widget to a scene node. The fixture's makeScene builds a
 * 120 x 40 "panel" with a 30 x 20 "button" box at (10, 10) and markers named after three states.
 * The tests check that entering a state plays the marker of the same name. They check that an
 * owned scene follows the widget's position, transparency, clip rect and visibility, and that a
 * node borrowed from a parent scene keeps its local position. They also check layout paths of the
 * form "@parent<id>/..." and click routing to buttons over a scene.
 */
#include "scene_widget_fixture.h"

#include "function.h"
#include "ui/ui_button.h"
#include "ui/ui_scene_node.h"
#include "ui/ui_state.h"

#include <gtest/gtest.h>

namespace {

using KXTest::addMarker;
using KXTest::addNode;

class UISceneNodeTest : public KXTest::UIFixture {
protected:
    // A scene 120 x 40 with a child button box and a marker per state.
    AE::ISceneNode* makeScene() {
        AE::ISceneNode* root = KXTest::plainNode("panel");
        addNode(root, new KXTest::BoxNode("face", 120, 40));
        addNode(root, new KXTest::BoxNode("button", 30, 20), 10, 10);
        for (const char* name : {"onIdle", "onPress", "onHide"}) {
            addMarker(root, name);
        }
        return root;
    }
};

// Building the widget over an owned scene starts that scene playing.
TEST_F(UISceneNodeTest, StatesPlayTheMarkerOfTheirName) {
    AE::ISceneNode* scene = makeScene();
    KX::UISceneNode widget("panel", nullptr, scene, true);
    EXPECT_TRUE(scene->mPlaying);
    widget.addState("onIdle", new KX::UIState("onIdle"));
    widget.addState("onPress", new KX::UIState("onPress"));
    // After the two addState calls, the marker of "onPress" is playing and the marker of "onIdle"
    // is not. setState then swaps them.
    EXPECT_EQ(AE::Marker::Playing, scene->findMarker("onPress")->mState);
    EXPECT_NE(AE::Marker::Playing, scene->findMarker("onIdle")->mState);
    widget.setState("onIdle");
    EXPECT_EQ(AE::Marker::Playing, scene->findMarker("onIdle")->mState);
    EXPECT_NE(AE::Marker::Playing, scene->findMarker("onPress")->mState);
    // A marker of a state the widget lacks is left alone.
    EXPECT_EQ(AE::Marker::Stopped, scene->findMarker("onHide")->mState);
}

TEST_F(UISceneNodeTest, AnOwnedSceneFollowsTheWidgetAndTakesItsTransparency) {
    AE::ISceneNode* scene = makeScene();
    KX::UIWidget parent("window", nullptr);
    parent.mPosition = KX::Vector2<float>(100, 50);
    auto* widget = new KX::UISceneNode("panel", &parent, scene, true);
    parent.insertChild(widget, 0);
    widget->mPosition = KX::Vector2<float>(5, 5);
    widget->mTransparency = 0.5f;
    widget->update(0.0f);
    // Widget position (5, 5) under a parent at (100, 50) puts the scene at (105, 55).
    EXPECT_FLOAT_EQ(105.0f, scene->mPosX);
    EXPECT_FLOAT_EQ(55.0f, scene->mPosY);
    // A transparency of 0.5 becomes a scene alpha near 127 of 255.
    EXPECT_NEAR(0.5f, scene->mColor.a() / 255.0f, 0.01f);
    // The scene covers x 105 to 225 and y 55 to 95, so (120, 70) is inside and (300, 70) is not.
    EXPECT_TRUE(widget->hitTest(KX::Vector2<float>(120, 70)));
    EXPECT_FALSE(widget->hitTest(KX::Vector2<float>(300, 70)));
    widget->setClipRect(KX::Rect(0, 0, 110, 200));
    // A clip rect ending at x 110 cuts off the point at x 120.
    EXPECT_FALSE(widget->hitTest(KX::Vector2<float>(120, 70)));
    widget->setVisible(false);
    // Hiding the widget also hides the child nodes of its scene.
    EXPECT_FALSE(scene->findChild("button")->mVisible);
    EXPECT_FALSE(widget->hitTest(KX::Vector2<float>(107, 60)));
}

TEST_F(UISceneNodeTest, ANodeOfTheParentSceneFollowsTheStateOffsetOnly) {
    AE::ISceneNode* scene = makeScene();
    KX::UISceneNode owner("panel", nullptr, scene, true);
    AE::ISceneNode* button = scene->findChild("button");
    // The widget borrows the button node from the owner's scene (last argument false) instead of
    // owning it.
    KX::UISceneNode part("button", &owner, button, false);
    owner.insertChild(&part, 0);
    part.mOffset = KX::Vector2<float>(0, 8);
    owner.update(0.0f);
    part.update(0.0f);
    // Moved for the transforms, then put back where its own scene keeps it.
    EXPECT_FLOAT_EQ(10.0f, button->mPosY);
    // The offset of 8 is applied only for the world transform, giving 10 + 8 = 18. The local y is
    // left at 10.
    EXPECT_FLOAT_EQ(18.0f, button->mWorldPosition.y);
    // Detaches the stack-allocated part from the owner before both go out of scope.
    owner.removeChild(&part);
}

TEST_F(UISceneNodeTest, LayoutsNameScenesInTheParentScene) {
    KX::UISceneNode* owner = new KX::UISceneNode("panel", nullptr, makeScene(), true);
    owner->addDefaultIdleState();
    ui->addRootWidget(owner);
    // "@parentpanel/button" resolves to the owner's button node and applies scale {2, 3} to it.
    // The other two paths fail, each with its own error line, and leave the widget without a
    // scene.
    KX::UIWidget* group = load("group",
                               "{ id = 'group', class = 'UIWidget', childs = { { id = 'button', class = "
                               "'UISceneNode', scene = '@parentpanel/button', scale = {2, 3} }, { id = 'lost', "
                               "class = 'UISceneNode', scene = '@parentpanel/none' }, { id = 'file', class = "
                               "'UISceneNode', scene = 'no_such_scene' } } }",
                               owner);
    auto* button = static_cast<KX::UISceneNode*>(group->findChild("button"));
    ASSERT_EQ(KX::UIWidget::TypeSceneNode, button->getType());
    EXPECT_EQ(owner->mSceneNode->findChild("button"), button->mSceneNode);
    EXPECT_FALSE(button->mOwnsScene);
    EXPECT_FLOAT_EQ(2.0f, button->mSceneNode->mScaleX);
    EXPECT_FLOAT_EQ(3.0f, button->mSceneNode->mScaleY);
    auto* lost = static_cast<KX::UISceneNode*>(group->findChild("lost"));
    EXPECT_EQ(nullptr, lost->mSceneNode);
    EXPECT_FALSE(lost->hitTest(KX::Vector2<float>(0, 0)));
    EXPECT_TRUE(log.contains("ERROR: Can't load scene node from @parentpanel/none!"));
    EXPECT_TRUE(log.contains("ERROR: Can't load scene node from no_such_scene!"));
    // Without a scene the widget still updates and draws nothing.
    ui->updateWidgets(0.016f);
}

// Receives the button's "clicked" event through a KX::Function binding and counts the calls.
struct ClickCounter {
    int clicks = 0;
    void onClick() { ++clicks; }
};

// A layout that gives no "scale" must leave the scene at full size: a scene
// squashed to nothing is neither drawn nor hit, so the window's buttons,
// which are only routed once the window's scene is hit, never see a click.
TEST_F(UISceneNodeTest, WithoutAScaleKeyTheSceneKeepsItsSizeAndItsButtonsTakeClicks) {
    AE::ISceneNode* scene = makeScene();
    // The "window" node sits at (200, 100) and holds a 160 x 120 plate box. The assert below shows
    // that the widget loaded from "@parentpanel/window" ends up with the plate as its scene node.
    AE::ISceneNode* plate = addNode(scene, KXTest::plainNode("window"), 200, 100);
    addNode(plate, new KXTest::BoxNode("plate", 160, 120));
    KX::UISceneNode* owner = new KX::UISceneNode("panel", nullptr, scene, true);
    owner->addDefaultIdleState();
    owner->setStateInstantly("onIdle");
    ui->addRootWidget(owner);
    KX::UIWidget* window = load("window",
                                "{ id = 'window', class = 'UISceneNode', scene = '@parentpanel/window', childs = { "
                                "{ id = 'play', class = 'UIButton', position = {210, 110}, customClientRect = {0, 0, "
                                "40, 20} } } }",
                                owner);
    ASSERT_EQ(KX::UIWidget::TypeSceneNode, window->getType());
    AE::ISceneNode* node = static_cast<KX::UISceneNode*>(window)->mSceneNode;
    ASSERT_EQ(plate, node);
    EXPECT_FLOAT_EQ(1.0f, node->mScaleX);
    EXPECT_FLOAT_EQ(1.0f, node->mScaleY);
    ui->updateWidgets(0.0f);
    // The plate covers x 200 to 360 and y 100 to 220, so x 230 hits and x 380 misses.
    EXPECT_TRUE(window->hitTest(KX::Vector2<float>(230, 120)));
    EXPECT_FALSE(window->hitTest(KX::Vector2<float>(380, 120)));

    ClickCounter counter;
    window->findChild("play")->addEventHandler("clicked",
                                               new KX::Function<ClickCounter>(&counter, &ClickCounter::onClick));
    // The button at (210, 110) with a 40 x 20 client rect covers (230, 120). The second click
    // lands on the plate but outside that rect.
    click(230, 120);
    EXPECT_EQ(1, counter.clicks);
    click(300, 200);  // on the window, off the button
    EXPECT_EQ(1, counter.clicks);
}

} // namespace
