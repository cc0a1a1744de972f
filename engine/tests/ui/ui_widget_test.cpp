/*
 * Exercises UIWidget through the tree it forms with its children, states, components and hit
 * boxes. Test subclasses append each draw, update and notification to a shared string journal, so
 * call order can be compared as a list. States are built as single transparency changes, so the
 * current state can be read from mTransparency. Show and hide need a UIManager, which itself needs
 * the function manager, so those tests build both first.
 */
#include "file_system.h"
#include "test_support.h"
#include "ui/lex_binded_function_manager.h"
#include "ui/ui_manager.h"
#include "ui/ui_state.h"
#include "ui/ui_widget.h"
#include "ui/ui_widget_component.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using KX::Rect;
using KX::UIState;
using KX::UIWidget;
using KX::Vector2;

// Records its own drawing into a shared journal.
class DrawnWidget : public UIWidget {
public:
    // The journal is borrowed; it must outlive the widget.
    DrawnWidget(const std::string& name, UIWidget* parent, std::vector<std::string>* journal)
        : UIWidget(name, parent), mJournal(journal) {}
    void draw() override { mJournal->push_back(mName); }
    void drawAfterChildren() override { mJournal->push_back(mName + "/after"); }

private:
    std::vector<std::string>* mJournal;
};

// Logs every hook it gets as "tag.hook", and state changes as "tag.state:name".
class JournalComponent : public KX::UIWidgetComponent {
public:
    JournalComponent(std::vector<std::string>* journal, const std::string& tag) : mJournal(journal), mTag(tag) {}
    void render() override { mJournal->push_back(mTag + ".render"); }
    void update(float) override { mJournal->push_back(mTag + ".update"); }
    void onStateChanged(UIState* state) override { mJournal->push_back(mTag + ".state:" + state->getName()); }
    void onShow() override { mJournal->push_back(mTag + ".onShow"); }
    void onHide() override { mJournal->push_back(mTag + ".onHide"); }
    void onHideForcibly() override { mJournal->push_back(mTag + ".onHideForcibly"); }
    void onDisable() override { mJournal->push_back(mTag + ".onDisable"); }

private:
    std::vector<std::string>* mJournal;
    std::string mTag;
};

// Appends at the current child count, so children keep the order in which they were created.
UIWidget* child(UIWidget* parent, const std::string& name) {
    UIWidget* widget = new UIWidget(name, parent);
    parent->insertChild(widget, int(parent->mChildren.size()));
    return widget;
}

// A state that takes the transparency to `value` over `duration`.
UIState* fade(UIWidget* widget, const std::string& name, float value, float duration = 0.0f) {
    UIState* state = new UIState(name);
    state->addChange(new UIState::PropertyChange<float>(widget, &widget->mTransparency, value, duration));
    return state;
}

TEST(UIWidget, StateRequestsFollowTheEnabledFlagAndOnlyIdleAndHideSpread) {
    UIWidget root("root", nullptr);
    UIWidget* inner = child(&root, "inner");
    root.addState("onIdle", fade(&root, "onIdle", 1.0f));
    root.addState("onHide", fade(&root, "onHide", 0.0f));
    root.addState("onSelect", fade(&root, "onSelect", 0.7f));
    root.addState("onDisable", fade(&root, "onDisable", 0.3f));
    inner->addState("onIdle", fade(inner, "onIdle", 1.0f));
    inner->addState("onHide", fade(inner, "onHide", 0.0f));
    inner->addState("onSelect", fade(inner, "onSelect", 0.9f));
    // Added states are entered at once: the last one added wins.
    EXPECT_EQ("onDisable", root.getCurrentStateName());
    EXPECT_EQ("onSelect", inner->getCurrentStateName());

    // onHide reaches the child as well, and its zero-duration fade leaves the child fully
    // transparent at once.
    root.setStateInstantly("onHide");
    EXPECT_FALSE(root.mShown);
    EXPECT_FALSE(inner->mShown);
    EXPECT_EQ(0.0f, inner->mTransparency);

    root.setStateInstantly("onIdle");
    EXPECT_TRUE(root.mShown);
    EXPECT_EQ("onIdle", inner->getCurrentStateName());

    // A custom or hover state stays on its widget.
    root.setStateInstantly("onSelect");
    EXPECT_EQ("onIdle", inner->getCurrentStateName());
    EXPECT_FLOAT_EQ(0.7f, root.mTransparency);

    root.disable();
    EXPECT_FALSE(root.mEnabled);
    EXPECT_EQ("onDisable", root.getCurrentStateName());
    root.setStateInstantly("onSelect");
    EXPECT_EQ("onDisable", root.getCurrentStateName());
    // The child is set apart from onIdle first, so the next check can show that the disabled
    // root's onIdle does not reach it.
    inner->setStateInstantly("onSelect");
    // "onIdle" on a disabled widget is "onDisable", and it goes no further.
    root.setStateInstantly("onIdle");
    EXPECT_EQ("onDisable", root.getCurrentStateName());
    EXPECT_EQ("onSelect", inner->getCurrentStateName());

    // A name the widget lacks changes nothing here but still reaches the children.
    UIWidget bare("bare", nullptr);
    UIWidget* leaf = child(&bare, "leaf");
    leaf->addState("onHide", fade(leaf, "onHide", 0.0f));
    leaf->addState("onIdle", fade(leaf, "onIdle", 1.0f));
    // The parent has no states at all, so its current name stays empty.
    bare.setStateInstantly("onHide");
    EXPECT_EQ("", bare.getCurrentStateName());
    EXPECT_EQ("onHide", leaf->getCurrentStateName());
}

TEST(UIWidget, AddingStatesKeepsTheFirstAndADisabledWidgetWaits) {
    UIWidget widget("w", nullptr);
    UIState* first = fade(&widget, "onIdle", 0.4f);
    widget.addState("onIdle", first);
    // A duplicate name is ignored, and the first state's 0.4 stays in effect.
    widget.addState("onIdle", fade(&widget, "onIdle", 0.9f));
    EXPECT_EQ(first, widget.findState("onIdle"));
    EXPECT_FLOAT_EQ(0.4f, widget.mTransparency);

    widget.disable();
    // The state is stored but not entered while the widget is disabled.
    widget.addState("custom", fade(&widget, "custom", 0.1f));
    EXPECT_NE(nullptr, widget.findState("custom"));
    EXPECT_NE("custom", widget.getCurrentStateName());

    // The default hide state fades over the hide duration, handed to the children.
    UIWidget window("window", nullptr);
    UIWidget* inner = child(&window, "inner");
    window.mHideStateDuration = 0.5f;
    // The hide state is entered at once, which is why the window is already hidden.
    window.addDefaultHideState();
    EXPECT_FALSE(window.mShown);
    EXPECT_FLOAT_EQ(0.5f, inner->mHideStateDuration);
    ASSERT_NE(nullptr, inner->findState("onHide"));
    auto* change = static_cast<UIState::PropertyChange<float>*>(inner->findState("onHide")->getChanges()[0]);
    EXPECT_FLOAT_EQ(0.5f, change->mDuration);
}

TEST(UIWidget, AnimatedStatesMoveOnUpdateFromWhereTheyAre) {
    UIWidget widget("w", nullptr);
    widget.addState("onIdle", fade(&widget, "onIdle", 1.0f, 0.5f));
    widget.addState("onSelect", fade(&widget, "onSelect", 0.0f, 0.5f));
    // Trace: from 1 toward 0 over 0.5, one 0.1 step gives f = 0.1/0.4, so 0.75. From 0.75 toward 1
    // with a fresh 0.5, f = 0.25 again, so 0.75 + 0.25 × 0.25 = 0.8125.
    widget.mTransparency = 1.0f;
    widget.setState("onSelect");
    widget.update(0.1f);
    EXPECT_NEAR(0.75f, widget.mTransparency, 1e-5f);
    // Entering another state half-way continues from the current value.
    widget.setState("onIdle");
    widget.update(0.1f);
    EXPECT_NEAR(0.8125f, widget.mTransparency, 1e-5f);
}

TEST(UIWidget, DrawingSkipsTransparentOwnGraphicsAndDrawsOncePerFrame) {
    std::vector<std::string> journal;
    DrawnWidget root("root", nullptr, &journal);
    auto* a = new DrawnWidget("a", &root, &journal);
    auto* b = new DrawnWidget("b", &root, &journal);
    root.insertChild(a, 0);
    // Index 5 is past the end, yet b still lands after a.
    root.insertChild(b, 5);
    root.mComponents.push_back(new JournalComponent(&journal, "c1"));
    root.mComponents.push_back(new JournalComponent(&journal, "c2"));

    // Own draw, then components in order, then each child's draw and after-draw, then the widget's
    // own after-draw.
    root.render(false);
    EXPECT_EQ((std::vector<std::string>{"root", "c1.render", "c2.render", "a", "a/after", "b", "b/after",
                                        "root/after"}),
              journal);
    journal.clear();
    // mDrawn stays set after a render, so a second call in the same frame draws nothing until the
    // flags are cleared.
    root.render(false);
    EXPECT_TRUE(journal.empty());

    root.mDrawn = a->mDrawn = b->mDrawn = false;
    root.mTransparency = 0.0f;
    b->setVisible(false);
    // Transparency 0 drops the root's own draw, components and after-draw, but its opaque child a
    // is still drawn and the hidden b is not.
    root.render(false);
    EXPECT_EQ((std::vector<std::string>{"a", "a/after"}), journal);

    // Only the owner's explicit call draws a widget marked so, children included.
    journal.clear();
    root.mDrawn = a->mDrawn = false;
    root.mTransparency = 1.0f;
    root.mDrawExplicitly = true;
    root.render(false);
    EXPECT_TRUE(journal.empty());
    root.render(true);
    // Root, two components, a, a/after and root/after: six entries, with b still hidden.
    EXPECT_EQ(6u, journal.size());

    // Components are updated whatever the transparency.
    journal.clear();
    root.mTransparency = 0.0f;
    root.update(0.1f);
    EXPECT_EQ((std::vector<std::string>{"c1.update", "c2.update"}), journal);
}

TEST(UIWidget, ComponentsHearStateChangesShowsAndHides) {
    // The log capture, file system and function manager must exist before the UIManager, which
    // show() and hide() go through.
    KXTest::LogCapture log;
    KX::FileSystem files;
    KX::LexBindedFunctionManager functions;
    KX::UIManager ui;
    std::vector<std::string> journal;
    UIWidget widget("w", nullptr);
    widget.addState("onIdle", fade(&widget, "onIdle", 1.0f));
    widget.addState("onHide", fade(&widget, "onHide", 0.0f));
    widget.mComponents.push_back(new JournalComponent(&journal, "c"));
    widget.show();
    widget.hideForcibly();
    widget.hide();
    widget.disable();
    // show() and hideForcibly() report the state change before their own hook; hide() adds only
    // its hook because onHide is already current, and disable() adds only its hook because this
    // widget has no onDisable state.
    EXPECT_EQ((std::vector<std::string>{"c.state:onIdle", "c.onShow", "c.state:onHide", "c.onHideForcibly", "c.onHide",
                                        "c.onDisable"}),
              journal);
    // Shown while disabled: "onDisable" (which this widget lacks), so it stays hidden.
    widget.show();
    EXPECT_EQ("onHide", widget.getCurrentStateName());
}

// Showing and hiding go through the UI manager, and the manager registers its
// callbacks with the function manager: either missing is fatal.
TEST(UIWidget, AMissingManagerIsFatal) {
    KXTest::LogCapture log;
    KX::FileSystem files;
    // Each case must end the process with code 255 and print the given message.
    const std::pair<std::function<void()>, const char*> cases[] = {
        {[] { UIWidget("w", nullptr).show(); }, "Singleton not initialized: KX::UIManager"},
        {[] { UIWidget("w", nullptr).hide(); }, "Singleton not initialized: KX::UIManager"},
        {[] { KX::UIManager ui; }, "Singleton not initialized: KX::LexBindedFunctionManager"},
    };
    for (const auto& c : cases) {
        EXPECT_EXIT(
            {
                setenv("GLINTMOOR_FATAL", "cancel", 1);
                c.first();
                exit(0);
            },
            testing::ExitedWithCode(255), c.second);
    }
}

TEST(UIWidget, HitTestsUseTheBoxTheCustomRectTheClipAndTheChildren) {
    // Root's box is (100,100)–(150,120) with edges included; the child sits at absolute (300,100),
    // size 10.
    UIWidget root("root", nullptr);
    root.mPosition = Vector2<float>(100, 100);
    root.mSize = Vector2<float>(50, 20);
    UIWidget* inner = child(&root, "inner");
    inner->mPosition = Vector2<float>(200, 0);
    inner->mSize = Vector2<float>(10, 10);

    EXPECT_TRUE(root.hitTest(Vector2<float>(100, 100)));
    EXPECT_TRUE(root.hitTest(Vector2<float>(150, 120)));  // edges count
    EXPECT_FALSE(root.hitTest(Vector2<float>(151, 120)));
    EXPECT_TRUE(root.hitTest(Vector2<float>(305, 105)));  // through the child

    // A widget flagged so is not hit even inside its own box.
    root.mNotSelecting = true;
    EXPECT_FALSE(root.hitTest(Vector2<float>(110, 110)));
    root.mNotSelecting = false;

    // A custom box replaces the widget's own, even outside it, and hides the children.
    root.mCustomRectEnabled = true;
    // The custom rect is relative to the position: (100,100) plus (-50,-50,-40,-40) gives
    // (50,50)–(60,60), so (55,55) hits.
    root.mCustomRect = Rect(-50, -50, -40, -40);
    EXPECT_TRUE(root.hitTest(Vector2<float>(55, 55)));
    EXPECT_FALSE(root.hitTest(Vector2<float>(110, 110)));
    EXPECT_FALSE(root.hitTest(Vector2<float>(305, 105)));
    root.mCustomRectEnabled = false;

    // Inside the box but outside the clip rectangle: no hit.
    root.setClipRect(Rect(100, 100, 120, 120));
    EXPECT_TRUE(inner->mClipped);
    EXPECT_TRUE(root.hitTest(Vector2<float>(110, 110)));
    EXPECT_FALSE(root.hitTest(Vector2<float>(130, 110)));
    EXPECT_TRUE(inner->isClippedOut());
    EXPECT_FALSE(root.isClippedOut());
}

TEST(UIWidget, TreeOperations) {
    // The root, then a, then a's child deep, then b are created; deep and b share the name "x".
    UIWidget root("root", nullptr);
    root.mPosition = Vector2<float>(10, 10);
    root.mSize = Vector2<float>(5, 5);
    UIWidget* a = child(&root, "a");
    UIWidget* deep = child(a, "x");
    UIWidget* b = child(&root, "x");
    a->mPosition = Vector2<float>(-20, 30);
    a->mOffset = Vector2<float>(1, 1);
    deep->mPosition = Vector2<float>(2, 3);
    deep->mSize = Vector2<float>(4, 4);

    EXPECT_EQ(&root, root.findChild("root"));
    EXPECT_EQ(deep, root.findChild("x"));  // depth first
    EXPECT_EQ(nullptr, root.findChild("nope"));
    EXPECT_TRUE(root.isDescendant(deep));
    EXPECT_FALSE(a->isDescendant(b));
    // 10 − 20 + 1 + 2 = −7 and 10 + 30 + 1 + 3 = 44: the parent's offset is added along with the
    // positions.
    EXPECT_EQ(Vector2<float>(-7, 44), deep->getAbsolutePosition());
    // Children below or right extend the content; those left of it do not move its origin.
    EXPECT_EQ(Vector2<float>(5, 38), root.getContentSize());

    // A widget that is already a child is refused with 1 and not moved.
    EXPECT_EQ(1, root.insertChild(b, 0));
    UIWidget never("never", nullptr);
    // A negative index is refused, and the widget keeps its null parent, so the stack object is
    // never owned by the root.
    EXPECT_EQ(1, root.insertChild(&never, -1));
    EXPECT_EQ(nullptr, never.mParent);
    UIWidget* front = new UIWidget("front", nullptr);
    // Index 0 puts the new child first and sets its parent.
    EXPECT_EQ(0, root.insertChild(front, 0));
    EXPECT_EQ(front, root.mChildren[0]);
    EXPECT_EQ(&root, front->mParent);
    // Afterwards no child is left.
    root.deleteChildren();
    EXPECT_TRUE(root.mChildren.empty());
}

} // namespace
