// Windows: z order, the modal rule, destruction, listeners, drawing order,
// the built-in callbacks and handlers that change windows while they run.
#include "ui_fixture.h"

#include "function.h"
#include "ui/lex_binder.h"
#include "ui/ui_button.h"
#include "ui/ui_event_listener_interface.h"
#include "ui/ui_message.h"

namespace {

using KX::UIWidget;
using KX::Vector2;

// Records each listener callback as one line, such as "shown w" or "destroyed b", so a test can
// compare the whole sequence of notifications at once.
class Journal : public KX::UIEventListenerInterface {
public:
    void onWidgetShown(UIWidget* w) override { lines.push_back("shown " + w->mName); }
    void onWidgetHidden(UIWidget* w) override { lines.push_back("hidden " + w->mName); }
    void onWidgetDestroyed(UIWidget* w) override { lines.push_back("destroyed " + w->mName); }
    std::vector<std::string> lines;
};

// Instead of painting, draw() appends the widget's name to a shared journal, which makes the order
// in which the manager draws its widgets visible.
class DrawnWidget : public UIWidget {
public:
    DrawnWidget(const std::string& name, std::vector<std::string>* journal) : UIWidget(name, nullptr), mJournal(journal) {}
    void draw() override { mJournal->push_back(mName); }

private:
    std::vector<std::string>* mJournal;
};

// Windows here are built from a description string: a modal flag (default 1) and one 100 x 100
// label child, so a point at (x + 50, 50) lands on the child of the window loaded at x.
class UIWindows : public KXTest::UIFixture {
protected:
    // A shown window of size 100 x 100 at (x, 0) with one child "<name>.child".
    UIWidget* window(const std::string& name, int x, int modal = 1) {
        return load(name, "{ id = '" + name + "', class = 'UIWidget', position = {" + std::to_string(x) +
                              ", 0}, modal = " + std::to_string(modal) + ", initialState = 'onIdle', states = { idle('" +
                              name + "') }, childs = { { id = '" + name + ".child', class = 'UILabel', size = {100, 100}, " +
                              "states = { idle('" + name + ".child') } } } }");
    }
};

// lower and upper are both modal, so the later one blocks the earlier; glass is loaded with modal
// 0 and, though on top, blocks nothing below it.
TEST_F(UIWindows, OnlyTheTopmostModalWindowIsReachable) {
    UIWidget* lower = window("lower", 0);
    UIWidget* upper = window("upper", 200);
    UIWidget* lowerChild = lower->mChildren[0];
    EXPECT_EQ(upper, ui->getTopVisibleWidget());
    EXPECT_TRUE(ui->isWidgetReachable(upper->mChildren[0]));
    EXPECT_FALSE(ui->isWidgetReachable(lowerChild));

    upper->hideForcibly();
    EXPECT_TRUE(ui->isWidgetReachable(lowerChild));
    EXPECT_FALSE(ui->isWidgetReachable(upper));

    UIWidget* glass = window("glass", 400, 0);
    EXPECT_EQ(glass, ui->getTopVisibleWidget());
    EXPECT_TRUE(ui->isWidgetReachable(lowerChild));
    // Showing a window already listed moves it to the top rather than adding it twice.
    lower->show();
    EXPECT_EQ((std::vector<UIWidget*>{upper, glass, lower}), ui->getShownWidgets());
    EXPECT_FALSE(ui->isWidgetReachable(glass));

    // Input goes only to the reachable window.
    input(450, 50, false);
    EXPECT_FALSE(glass->mChildren[0]->mSelected);
    glass->show();
    input(450, 50, false);
    EXPECT_TRUE(glass->mChildren[0]->mSelected);
    EXPECT_EQ(1, controller().mHoverFlags & 1);
}

TEST_F(UIWindows, DestroyingDetachesTheWidgetFromEverythingThatPointsAtIt) {
    Journal journal;
    ui->addEventListener(&journal);
    // The second registration of the same listener adds nothing: destroying b later yields one
    // "destroyed b" line, and a single remove silences the journal.
    ui->addEventListener(&journal);
    UIWidget* a = window("a", 0);
    UIWidget* b = window("b", 200);
    UIWidget* bChild = b->mChildren[0];
    bChild->show();  // a child shown directly sits in the window list
    EXPECT_EQ((std::vector<UIWidget*>{a, b, bChild}), ui->getShownWidgets());

    // A null widget gives 1, as destroying a child does below; destroying a root gives 0.
    EXPECT_EQ(1, ui->destroyWidget(nullptr));
    // A child: out of its parent and of the window list.
    UIWidget* aChild = a->mChildren[0];
    aChild->show();
    // The child is made the captured widget so that destroying it must clear the capture.
    ui->mCapturedWidget = aChild;
    EXPECT_EQ(1, ui->destroyWidget(aChild));
    EXPECT_TRUE(a->mChildren.empty());
    EXPECT_EQ(nullptr, ui->mCapturedWidget);
    EXPECT_EQ((std::vector<UIWidget*>{a, b, bChild}), ui->getShownWidgets());

    // A root: its directly shown children leave the list with it.
    EXPECT_EQ(0, ui->destroyWidget(b));
    EXPECT_EQ(std::vector<UIWidget*>{a}, ui->getRootWidgets());
    EXPECT_EQ(std::vector<UIWidget*>{a}, ui->getShownWidgets());
    // Destroying b adds only "destroyed b", so the line before it is still the one from destroying
    // a.child.
    EXPECT_EQ("destroyed a.child", journal.lines[journal.lines.size() - 2]);
    EXPECT_EQ("destroyed b", journal.lines.back());

    ui->removeEventListener(&journal);
    journal.lines.clear();
    a->hide();
    EXPECT_TRUE(journal.lines.empty());
}

TEST_F(UIWindows, ListenersHearShowsAndHides) {
    Journal journal;
    ui->addEventListener(&journal);
    UIWidget* w = window("w", 0);
    w->hide();
    w->showForcibly();
    ui->hideForcibly("w");
    // Loading shows w and reports it; then the plain and forced show/hide calls, including the
    // hide by name, each report once, in call order.
    EXPECT_EQ((std::vector<std::string>{"shown w", "hidden w", "shown w", "hidden w"}), journal.lines);
}

TEST_F(UIWindows, DrawingFollowsTheWindowOrderOncePerFrame) {
    std::vector<std::string> drawn;
    auto* back = new DrawnWidget("back", &drawn);
    auto* front = new DrawnWidget("front", &drawn);
    auto* hidden = new DrawnWidget("hidden", &drawn);
    hidden->mVisible = false;
    ui->addRootWidget(back);
    ui->addRootWidget(hidden);
    ui->addRootWidget(front);
    // hidden has mVisible false and is never drawn; back, once shown, is drawn after front.
    back->show();
    ui->render();
    EXPECT_EQ((std::vector<std::string>{"front", "back"}), drawn);

    // Drawn by its screen earlier in the frame: the manager skips it, in this frame only.
    drawn.clear();
    // Drawing back directly with render(true) makes the manager's next render skip it, so the
    // journal reads back first, then front.
    back->render(true);
    ui->render();
    EXPECT_EQ((std::vector<std::string>{"back", "front"}), drawn);
    drawn.clear();
    // The one-frame skip of back is over, so back is drawn again, while front, now drawn only
    // explicitly, is left out.
    front->mDrawExplicitly = true;
    ui->render();
    EXPECT_EQ((std::vector<std::string>{"back"}), drawn);
}

TEST_F(UIWindows, BuiltInCallbacksLeaveWithTheirManager) {
    ASSERT_NE(nullptr, functions->findFunction("show"));
    ASSERT_NE(nullptr, functions->findFunction("hideForcibly"));
    // Destroying the manager unregisters its built-in functions; the new manager registers them
    // again, as showForcibly shows.
    ui.reset();
    EXPECT_EQ(nullptr, functions->findFunction("show"));
    ui = std::make_unique<KX::UIManager>();
    UIWidget* w = window("w", 0);
    w->hideForcibly();
    // The clone is bound to the argument "w" and owned by the unique_ptr, which deletes it after
    // the call.
    std::unique_ptr<KX::ILexBinder>(functions->findFunction("showForcibly")->clone({"w"}))->call();
    EXPECT_TRUE(w->mShown);
}

// Handlers run after routing with the mutex released, so they may destroy
// the very window whose button they serve.
class Closer {
public:
    KX::UIManager* ui = nullptr;
    UIWidget* window = nullptr;
    std::vector<std::string> calls;
    void close() {
        calls.push_back("close");
        // Destroys the window whose button is running this handler, while that handler list may
        // still have entries left.
        ui->destroyWidget(window);
    }
    void after() { calls.push_back("after"); }
    void load() {
        calls.push_back("load");
        // Loads another window from a handler, so the window set changes while handlers are
        // running.
        ui->loadUI("late_ui", "late", nullptr, "default");
    }
};

TEST_F(UIWindows, AHandlerMayDestroyItsOwnWindow) {
    Closer closer;
    closer.ui = ui.get();
    functions->registerFunction("close", new KX::LexBinder<Closer>(new KX::Function<Closer>(&closer, &Closer::close)));
    functions->registerFunction("after", new KX::LexBinder<Closer>(new KX::Function<Closer>(&closer, &Closer::after)));
    functions->registerFunction("load", new KX::LexBinder<Closer>(new KX::Function<Closer>(&closer, &Closer::load)));
    addScript("late_ui", "late = { id = 'late', class = 'UIWidget', initialState = 'onIdle', states = { idle('late') } }");
    closer.window = load("dialog", R"({ id = "dialog", class = "UIWidget", initialState = "onIdle", states = { idle("dialog") },
        childs = { { id = "ok", class = "UIButton", size = {50, 50} }, { id = "other", class = "UIButton" } },
        events = { { element = "ok", slot = "clicked", command = "load" },
                   { element = "ok", slot = "clicked", command = "close" },
                   { element = "ok", slot = "clicked", command = "after" },
                   { element = "other", slot = "clicked", command = "after" } } })");
    // A list queued for a button of the window runs no more once the window is gone.
    UIWidget* other = closer.window->findChild("other");
    // Both buttons' handler lists are queued before anything runs, so the second list is pending
    // when close destroys its window.
    ui->enqueueHandlers(closer.window->findChild("ok"), &static_cast<KX::UIButton*>(closer.window->findChild("ok"))->mClickedHandlers);
    ui->enqueueHandlers(other, &static_cast<KX::UIButton*>(other)->mClickedHandlers);
    ui->runPendingHandlers();
    // "after" is missing from both lists: once the dialog is destroyed, neither the rest of ok's
    // list nor other's list runs, and the queue is left empty.
    EXPECT_EQ((std::vector<std::string>{"load", "close"}), closer.calls);
    EXPECT_EQ(0u, ui->getPendingHandlerCount());
    ASSERT_EQ(1u, ui->getRootWidgets().size());
    // The window that load added survives the dialog's destruction and is the only root left.
    EXPECT_EQ("late", ui->getRootWidgets()[0]->mName);
}

TEST_F(UIWindows, AClickThatClosesTheWindowRunsAfterRouting) {
    Closer closer;
    closer.ui = ui.get();
    functions->registerFunction("close", new KX::LexBinder<Closer>(new KX::Function<Closer>(&closer, &Closer::close)));
    closer.window = load("dialog", R"({ id = "dialog", class = "UIWidget", initialState = "onIdle", states = { idle("dialog") },
        childs = { { id = "ok", class = "UIButton", size = {50, 50} } },
        events = { { element = "ok", slot = "clicked", command = "close" } } })");
    // The click is routed to ok; the close handler runs after routing, when the dialog is
    // destroyed.
    click(10, 10);
    EXPECT_EQ(std::vector<std::string>{"close"}, closer.calls);
    EXPECT_TRUE(ui->getRootWidgets().empty());
    EXPECT_TRUE(ui->getShownWidgets().empty());
    EXPECT_EQ(nullptr, ui->mCapturedWidget);
    // Further input and updates on a manager with no windows and no capture must go through
    // without touching the destroyed dialog.
    input(10, 10, false);
    ui->updateWidgets(0.1f);
}

} // namespace
