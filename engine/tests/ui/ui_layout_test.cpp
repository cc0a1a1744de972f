// Layout scripts built into widget trees.
#include "ui_fixture.h"

#include "function.h"
#include "ui/lex_binder.h"
#include "ui/text_manager.h"
#include "ui/ui_button.h"
#include "ui/ui_check_box.h"
#include "ui/ui_label.h"
#include "ui/ui_progress_bar.h"
#include "ui/ui_sprite.h"
#include "ui/ui_state.h"
#include "ui/ui_widget_component.h"

#include <cstdlib>

namespace {

using KX::UIWidget;
using KX::Vector2;

// Counts its calls and remembers the last argument.
struct Target {
    int clicks = 0;
    // Start values no call gives, so any change shows a call happened.
    int number = -1;
    std::string text = "unset";
    void onClick() { ++clicks; }
    void setNumber(int value) { number = value; }
    void setText(std::string value) { text = value; }
};

// Adds itself to `made` when built and removes itself when destroyed, so a test sees every live
// instance; load reads "tag" from the component's own table.
class Recorder : public KX::UIWidgetComponent {
public:
    // Shared by all tests; empty again once every Recorder has been destroyed.
    static inline std::vector<Recorder*> made;
    Recorder() { made.push_back(this); }
    ~Recorder() override { std::erase(made, this); }
    void load(KX::LuaScript& script) override { script.getString("tag", &tag); }
    std::string tag;
};

class UILayout : public KXTest::UIFixture {
protected:
    // "setNumber" and "set text" take one argument each; the tests expect 0 from setNumber when no
    // usable argument is given. A name may hold a space, as "set text" does.
    void registerCallbacks(Target& target) {
        functions->registerFunction("onClick", new KX::LexBinder<Target>(new KX::Function<Target>(&target, &Target::onClick)));
        functions->registerFunction(
            "setNumber", new KX::LexBinder1<int, Target>(new KX::Function1<int, Target>(&target, &Target::setNumber, 0), 0));
        functions->registerFunction("set text", new KX::LexBinder1<std::string, Target>(
                                                    new KX::Function1<std::string, Target>(&target, &Target::setText, ""), ""));
    }
    // Runs each clicked handler directly, with no input. The type is asserted first so the cast to
    // UIButton is valid.
    void fire(UIWidget* button) {
        ASSERT_EQ(UIWidget::TypeButton, button->getType());
        for (KX::IFunction* handler : static_cast<KX::UIButton*>(button)->mClickedHandlers) {
            handler->invoke();
        }
    }
};

TEST_F(UILayout, ATreeIsBuiltWithItsClassesKeysAndInitialState) {
    UIWidget* window = load("window", R"({
        id = "window", class = "UIWidget", position = {100, 50}, modal = 0, initialState = "onIdle",
        hideStateDuration = 0.5, states = { idle("window") },
        childs = {
            { id = "ok", class = "UIButton", position = {10, 20}, size = {80, 30}, text = "OK",
              childs = { { id = "icon", class = "UIWidget" } } },
            { id = "check", class = "UICheckBox", thumb = "mark", captionOrder = 0,
              childs = { { id = "mark", class = "UIWidget" } } },
            { id = "bar", class = "UIProgressBar", bar = "fill", lrOffsets = {5, 6}, orientation = 1,
              kinetic = 1, kineticSpeed = 3, step = 0.5, locked = 1, enabled = 0 },
            { id = "box", class = "UIWidget", customClientRect = {1, 2, 3, 4}, notSelecting = 1,
              processMessageReturnValue = 7, hideWidgetOnOutsideClick = 1 },
        },
    })");
    ASSERT_NE(nullptr, window);
    EXPECT_EQ("window", window->mName);
    EXPECT_EQ(Vector2<float>(100, 50), window->mPosition);
    // "modal = 0" is read as false.
    EXPECT_FALSE(window->mModal);
    // Shown at once because the table names an initial state.
    EXPECT_TRUE(window->mShown);
    EXPECT_EQ(std::vector<UIWidget*>{window}, ui->getRootWidgets());
    EXPECT_EQ(std::vector<UIWidget*>{window}, ui->getShownWidgets());
    // The window's four listed children; captions go inside the buttons, not here.
    ASSERT_EQ(4u, window->mChildren.size());

    // A button gets a caption label as its last child, sized to its content,
    // centred, dressed by the button's own text keys.
    UIWidget* ok = window->mChildren[0];
    EXPECT_EQ(UIWidget::TypeButton, ok->getType());
    // The button declared one child, "icon"; its caption is appended after it.
    ASSERT_EQ(2u, ok->mChildren.size());
    auto* caption = static_cast<KX::UILabel*>(ok->mChildren[1]);
    EXPECT_EQ("caption", caption->mName);
    EXPECT_EQ(UIWidget::TypeLabel, caption->getType());
    EXPECT_EQ(L"OK", caption->mText);
    EXPECT_EQ(Vector2<float>(80, 30), caption->mSize);
    EXPECT_EQ(1, caption->mHAlign);
    EXPECT_EQ(1, caption->mVAlign);
    EXPECT_EQ("onIdle", caption->getCurrentStateName());
    EXPECT_EQ(1.0f, caption->mTransparency);
    // The hide duration reaches every widget of the tree.
    EXPECT_EQ(0.5f, caption->mHideStateDuration);

    auto* check = static_cast<KX::UICheckBox*>(window->mChildren[1]);
    EXPECT_EQ("mark", check->mMarkName);
    // captionOrder 0 puts the check box's caption first, before "mark".
    EXPECT_EQ("caption", check->mChildren[0]->mName);  // "captionOrder"

    auto* bar = static_cast<KX::UIProgressBar*>(window->mChildren[2]);
    EXPECT_EQ("fill", bar->mBarName);
    EXPECT_EQ(5.0f, bar->mEndOffsets[0]);
    EXPECT_EQ(6.0f, bar->mEndOffsets[1]);
    // "orientation" lands in mVertical, "locked" in mDragLocked, and "enabled = 0" leaves the bar
    // disabled.
    EXPECT_EQ(1, bar->mVertical);
    EXPECT_TRUE(bar->mKinetic);
    EXPECT_EQ(3.0f, bar->mKineticSpeed);
    EXPECT_EQ(0.5f, bar->mStep);
    EXPECT_TRUE(bar->mDragLocked);
    // Disabled: "onDisable" whatever the window's initial state says.
    EXPECT_FALSE(bar->mEnabled);

    UIWidget* box = window->mChildren[3];
    EXPECT_TRUE(box->mCustomRectEnabled);
    EXPECT_EQ(KX::Rect(1, 2, 3, 4), box->mCustomRect);
    EXPECT_TRUE(box->mNotSelecting);
    // processMessage answers with the table's processMessageReturnValue, 7, here for message 0.
    EXPECT_EQ(7, box->processMessage(0));
    EXPECT_TRUE(box->mHideOnOutsideClick);
}

// With no initial state both trees load hidden at transparency 0, and both hold a widget named
// "dup".
TEST_F(UILayout, WithoutInitialStateATreeLoadsHiddenAndShowsByName) {
    UIWidget* first = load("first", R"({ id = "first", class = "UIWidget", states = { idle("first") },
        childs = { { id = "dup", class = "UIWidget", states = { idle("dup") } } } })");
    UIWidget* second = load("second", R"({ id = "dup", class = "UIWidget", states = { idle("dup") } })");
    EXPECT_FALSE(first->mShown);
    EXPECT_EQ(0.0f, first->mTransparency);
    EXPECT_TRUE(ui->getShownWidgets().empty());
    EXPECT_EQ(2u, ui->getRootWidgets().size());

    // The earlier-loaded root wins a name both trees hold.
    ui->showForcibly("dup");
    EXPECT_TRUE(first->mChildren[0]->mShown);
    EXPECT_FALSE(second->mShown);
    ui->showForcibly("first");
    // Showing "first" again moves it to the end of the shown list, so the order is dup, second,
    // first, with the last one on top.
    second->showForcibly();
    ui->showForcibly("first");
    EXPECT_EQ((std::vector<UIWidget*>{first->mChildren[0], second, first}), ui->getShownWidgets());
    ui->hideForcibly("first");
    // Hidden windows keep their place; the top visible one is below.
    EXPECT_EQ(3u, ui->getShownWidgets().size());
    EXPECT_EQ(second, ui->getTopVisibleWidget());
    // A name no tree holds; the call only has to return.
    ui->show("nobody");
}

// Of the six changes in "onSelect", the unknown target and "scale" and "size" on a plain widget
// are logged and dropped, leaving three. A state left with no changes, like "onlyBad" or "empty",
// is not kept, while "scale" on a sprite ("grow") is.
TEST_F(UILayout, StatesAreReadWithTheirChangesAndBadOnesAreLogged) {
    UIWidget* window = load("states", R"({
        id = "states", class = "UIWidget", initialState = "onIdle",
        childs = { { id = "pic", class = "UISprite" }, { id = "plain", class = "UIWidget" } },
        states = {
            { id = "onSelect", propertyChanges = {
                { target = "states", property = "transparency", value = 0.5, duration = 0.5 },
                { target = "plain", property = "offset", value = {4, 6} },
                { target = "plain", property = "color", value = {1, 2, 3, 4}, duration = 1 },
                { target = "ghost", property = "transparency", value = 1 },
                { target = "plain", property = "scale", value = {2, 2} },
                { target = "plain", property = "size", value = {2, 2} },
            } },
            { id = "onlyBad", propertyChanges = { { target = "ghost", property = "offset" } } },
            { id = "empty", propertyChanges = {} },
            { id = "grow", propertyChanges = { { target = "pic", property = "scale", value = {2, 3} } } },
        },
    })");
    ASSERT_NE(nullptr, window);
    EXPECT_TRUE(log.contains("ERROR: UIManager::createState bad target widget specified 'ghost', widget 'states'"));
    EXPECT_TRUE(log.contains("ERROR: UIManager::createState bad property change specified 'scale', widget 'states'"));
    EXPECT_TRUE(log.contains("ERROR: UIManager::createState bad property change specified 'size', widget 'states'"));
    EXPECT_TRUE(log.contains("ERROR: UISprite 'pic' names no imagename or tablename; it has no sprite"));
    ASSERT_NE(nullptr, window->findState("onSelect"));
    EXPECT_EQ(3u, window->findState("onSelect")->getChanges().size());
    EXPECT_EQ(nullptr, window->findState("onlyBad"));
    EXPECT_EQ(nullptr, window->findState("empty"));
    ASSERT_NE(nullptr, window->findState("grow"));

    // Each state is entered as it is added; the default hide state came last.
    EXPECT_EQ("onHide", window->getCurrentStateName());
    EXPECT_EQ(0.0f, window->mTransparency);
    window->setState("onSelect");
    ui->updateWidgets(0.1f);
    // The expected value fits a step of 0.1 / (0.5 - 0.1) = 0.25 of the way from 0 to 0.5.
    EXPECT_NEAR(0.125f, window->mTransparency, 1e-5f);
    UIWidget* plain = window->findChild("plain");
    EXPECT_EQ(Vector2<float>(4, 6), plain->mOffset);
    window->setStateInstantly("grow");
    auto* pic = static_cast<KX::UISprite*>(window->findChild("pic"));
    EXPECT_EQ(Vector2<float>(2, 3), pic->mScale);
    EXPECT_EQ(nullptr, pic->mSprite);
    pic->render(false);  // no sprite: draws nothing, and does not crash
}

// The 0.5-second frame counts as 0.1, moving 0.1 / (0.5 - 0.1) = 0.25 of the way from 1 to 0,
// which gives 0.75; the next 0.05 frame has 0.35 left.
TEST_F(UILayout, FrameTimeReachesWidgetsCappedAtATenthOfASecond) {
    UIWidget* window = load("fade", R"({ id = "fade", class = "UIWidget", initialState = "onIdle",
        states = { { id = "out", propertyChanges = { { target = "fade", property = "transparency", value = 0, duration = 0.5 } } } } })");
    window->mTransparency = 1.0f;
    window->setState("out");
    ui->updateWidgets(0.5f);
    EXPECT_NEAR(0.75f, window->mTransparency, 1e-5f);
    ui->updateWidgets(0.05f);  // f = 0.05 / 0.35
    EXPECT_NEAR(0.75f - 0.75f * (0.05f / 0.35f), window->mTransparency, 1e-5f);
}

// The bad entries, an unknown command, a slot other than "clicked", an element that does not exist
// and a non-table entry, bind nothing and do not stop the load. The second "plain" entry passes an
// argument onClick does not take and is bound all the same.
TEST_F(UILayout, EventsBindCallbacksByNameWithTheirArguments) {
    Target target;
    registerCallbacks(target);
    UIWidget* window = load("events", R"({
        id = "events", class = "UIWidget",
        childs = {
            { id = "plain", class = "UIButton" }, { id = "number", class = "UIButton" },
            { id = "firstOnly", class = "UIButton" }, { id = "none", class = "UIButton" },
            { id = "spaced", class = "UIButton" }, { id = "show", class = "UIButton" },
            { id = "short", class = "UIButton" }, { id = "unknown", class = "UIButton" },
            { id = "notANumber", class = "UIButton" }, { id = "other", class = "UIButton" },
            { id = "target panel", class = "UIWidget", states = { idle("target panel") } },
            { id = "targetpanel", class = "UIWidget", states = { idle("targetpanel") } },
        },
        events = {
            { element = "plain", slot = "clicked", command = "onClick" },
            { element = "plain", slot = "clicked", command = "onClick:ignored" },
            { element = "number", slot = "clicked", command = "setNumber: 4 2" },
            { element = "firstOnly", slot = "clicked", command = "setNumber:17,99" },
            { element = "none", slot = "clicked", command = "setNumber:, ,," },
            { element = "spaced", slot = "clicked", command = "set text:a b" },
            { element = "show", slot = "clicked", command = "show:target panel" },
            { element = "short", slot = "clicked", command = "s:1" },
            { element = "unknown", slot = "clicked", command = "nobody" },
            { element = "notANumber", slot = "clicked", command = "setNumber:abc" },
            { element = "other", slot = "pressed", command = "onClick" },
            { element = "missing", slot = "clicked", command = "onClick" },
            "not a table",
        },
    })");
    // The names may go once the layout is built: the events keep their own binders.
    functions->unregisterFunction("onClick");
    functions->unregisterFunction("setNumber");
    functions->unregisterFunction("set text");

    // Counts the clicked handlers of the button with this name.
    auto handlers = [&](const char* name) {
        return static_cast<KX::UIButton*>(window->findChild(name))->mClickedHandlers.size();
    };
    EXPECT_EQ(2u, handlers("plain"));
    fire(window->findChild("plain"));
    EXPECT_EQ(2, target.clicks);
    fire(window->findChild("number"));
    // "setNumber: 4 2" loses its spaces, so the argument is "42".
    EXPECT_EQ(42, target.number);
    fire(window->findChild("firstOnly"));
    // Only the first of "17,99" is passed on.
    EXPECT_EQ(17, target.number);
    fire(window->findChild("none"));
    // ", ,," yields no argument, so setNumber gets 0.
    EXPECT_EQ(0, target.number);
    fire(window->findChild("notANumber"));
    EXPECT_EQ(0, target.number);
    fire(window->findChild("spaced"));
    EXPECT_EQ("ab", target.text);
    // "s:1" names no registered function, so nothing is bound.
    EXPECT_EQ(0u, handlers("short"));
    EXPECT_EQ(0u, handlers("unknown"));
    EXPECT_EQ(0u, handlers("other"));

    // The manager's own "show": the argument loses its spaces.
    fire(window->findChild("show"));
    // "show:target panel" becomes "targetpanel", so that widget is shown and "target panel" is
    // not.
    EXPECT_TRUE(window->findChild("targetpanel")->mShown);
    EXPECT_FALSE(window->findChild("target panel")->mShown);
}

// The name is everything before the first colon, spaces kept. The rest is split on commas with
// spaces removed and empty pieces dropped, so "a: 1 , 2 ,,3," gives 1, 2 and 3, and a later colon
// stays inside an argument ("b:c").
TEST_F(UILayout, CommandsSplitIntoANameAndSpaceFreeArguments) {
    struct Case {
        const char* command;
        const char* name;
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
        {"show", "show", {}},
        {"my name:x", "my name", {"x"}},
        {"a: 1 , 2 ,,3,", "a", {"1", "2", "3"}},
        {"a:", "a", {}},
        {":x", "", {"x"}},
        {"a:b:c", "a", {"b:c"}},
    };
    for (const Case& c : cases) {
        std::string name;
        std::vector<std::string> arguments;
        KX::UIManager::splitCommand(c.command, name, arguments);
        EXPECT_EQ(c.name, name) << c.command;
        EXPECT_EQ(c.arguments, arguments) << c.command;
    }
}

// Text starting with "#" is looked up in the loaded strings by the rest, so "#HELLO" takes the
// translation of HELLO; a lone "#" stays as it is.
TEST_F(UILayout, RelatedInstanceAndLocalisedLabels) {
    KX::TextManager texts;
    const std::string strings = "<root><s><text>HELLO</text><translate>Gr\xc3\xbc\xc3\x9f" "e</translate></s></root>";
    texts.loadFromMemory(strings.data(), strings.size());
    addScript("parts_ui", R"(
        popup = { id = "popup", class = "UIWidget", initialState = "onIdle", states = { idle("popup") } }
        row = { id = "row", class = "UIButton", position = {1, 1}, modal = 0,
                childs = { { id = "rowLabel", class = "UILabel", text = "row" } } }
    )");
    // Of the three related entries, only the one with a filename and an id adds a root; the one
    // without an id and the number 7 add none, as the root count of 2 shows.
    UIWidget* window = load("main", R"({
        id = "main", class = "UIWidget", initialState = "onIdle", states = { idle("main") },
        childs = {
            { id = "holder", class = "UIWidget",
              related = { { filename = "parts_ui", id = "popup" }, { filename = "parts_ui" }, 7 },
              childs = {
                { id = "first", class = "UIWidget", instance = "#parts_ui:row", position = {30, 40} },
                { id = "key", class = "UILabel", text = "#HELLO" },
                { id = "hash", class = "UILabel", text = "#" },
                { id = "bytes", class = "UILabel", text = "caf\195\169" },
              } },
        },
    })");
    // The related window is a root of its own, loaded before the widget naming it.
    ASSERT_EQ(2u, ui->getRootWidgets().size());
    EXPECT_EQ("popup", ui->getRootWidgets()[0]->mName);
    EXPECT_EQ(window, ui->getRootWidgets()[1]);

    UIWidget* holder = window->findChild("holder");
    UIWidget* first = holder->findChild("first");
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(holder, first->mParent);
    EXPECT_EQ(UIWidget::TypeButton, first->getType());  // keeps the instance's class
    // The instance brings class UIButton, modal 0 and its child from "row", while the position
    // given here replaces row's {1, 1}.
    EXPECT_EQ(Vector2<float>(30, 40), first->mPosition);  // the outer table's keys win
    EXPECT_FALSE(first->mModal);
    EXPECT_NE(nullptr, first->findChild("rowLabel"));
    // The instanced widget appears exactly once among the holder's children.
    EXPECT_EQ(1, std::count(holder->mChildren.begin(), holder->mChildren.end(), first));

    EXPECT_EQ(L"Gr\u00fc\u00dfe", static_cast<KX::UILabel*>(holder->findChild("key"))->mText);
    EXPECT_EQ(L"#", static_cast<KX::UILabel*>(holder->findChild("hash"))->mText);
    // Other text is widened byte by byte, each byte a signed char.
    const std::wstring bytes = {L'c', L'a', L'f', wchar_t(0xFFC3), wchar_t(0xFFA9)};
    EXPECT_EQ(bytes, static_cast<KX::UILabel*>(holder->findChild("bytes"))->mText);
}

// An instance used as a whole root keeps the outer name "alias" and is listed once among both the
// roots and the shown widgets.
TEST_F(UILayout, AnInstanceAtTheRootIsRegisteredOnce) {
    addScript("base_ui", R"(base = { id = "base", class = "UIButton", initialState = "onIdle", states = { idle("base") } })");
    UIWidget* window = load("alias", R"({ id = "alias", class = "UIWidget", instance = "#base_ui:base", initialState = "onIdle" })");
    EXPECT_EQ("alias", window->mName);
    EXPECT_EQ(std::vector<UIWidget*>{window}, ui->getRootWidgets());
    EXPECT_EQ(std::vector<UIWidget*>{window}, ui->getShownWidgets());
}

TEST_F(UILayout, ComponentsAreBuiltByRegisteredClassInListOrder) {
    // The name is registered twice; the second builder is refused (see the next test).
    ui->registerComponentBuilder("Recorder", new KX::UIWidgetComponentBuilder<Recorder>);
    ui->registerComponentBuilder("Recorder", new KX::UIWidgetComponentBuilder<Recorder>);
    UIWidget* window = load("comp", R"({ id = "comp", class = "UIWidget",
        components = { { class = "Recorder", tag = "one" }, { class = "Unknown" }, { tag = "noClass" },
                       { class = "Recorder", tag = "two" } } })");
    // Entries with an unknown class or no class build nothing; the other two are built in list
    // order, each pointing back to its widget.
    ASSERT_EQ(2u, window->mComponents.size());
    EXPECT_EQ("one", static_cast<Recorder*>(window->mComponents[0])->tag);
    EXPECT_EQ("two", static_cast<Recorder*>(window->mComponents[1])->tag);
    EXPECT_EQ(window, window->mComponents[0]->mWidget);
    ui->destroyWidget(window);
    // Destroying the widget destroys its components too, leaving `made` empty.
    EXPECT_TRUE(Recorder::made.empty());
}

// The registry owns what it is given: a builder refused for a name already
// taken is deleted at once, not lost.
TEST_F(UILayout, ARefusedComponentBuilderIsDeleted) {
    // Static so the local builder type can count its live instances.
    static int alive = 0;
    struct CountedBuilder : KX::UIWidgetComponentBuilder<Recorder> {
        CountedBuilder() { ++alive; }
        ~CountedBuilder() override { --alive; }
    };
    ui->registerComponentBuilder("Counted", new CountedBuilder);
    ui->registerComponentBuilder("Counted", new CountedBuilder);
    // The refused second builder was already deleted, so only the registered one lives.
    EXPECT_EQ(1, alive);
    // Destroying the manager deletes the kept builder; TearDown then resets a pointer that is
    // already null.
    ui.reset();
    EXPECT_EQ(0, alive);
}

// An unknown class is logged and built as a plain widget, and its children are still built.
TEST_F(UILayout, AnUnknownClassIsAnErrorAndBuildsAPlainWidget) {
    UIWidget* window = load("odd", R"({ id = "odd", class = "UIWidget", childs = { { id = "x", class = "UIFancy",
        childs = { { id = "y", class = "UIButton" } } } } })");
    EXPECT_TRUE(log.contains("ERROR: UIManager::createWidget unknown class 'UIFancy', widget 'x'; built as a plain UIWidget"));
    UIWidget* x = window->findChild("x");
    ASSERT_NE(nullptr, x);
    EXPECT_EQ(UIWidget::TypeWidget, x->getType());
    EXPECT_NE(nullptr, window->findChild("y"));
}

TEST_F(UILayout, OddCaptionsStayWithTheirButton) {
    // A "caption" child that is no label is left as it is, and a caption
    // asked for at a negative place is still the button's last child.
    UIWidget* window = load("captions", R"({ id = "captions", class = "UIWidget", childs = {
        { id = "odd", class = "UIButton", text = "x", childs = { { id = "caption", class = "UIWidget" } } },
        { id = "early", class = "UIButton", text = "y", captionOrder = -1,
          childs = { { id = "icon", class = "UIWidget" } } } } })");
    // The button's own "caption" child is kept as a plain widget, and no label is added, so it
    // still has one child.
    UIWidget* odd = window->findChild("odd");
    ASSERT_EQ(1u, odd->mChildren.size());
    EXPECT_EQ(UIWidget::TypeWidget, odd->mChildren[0]->getType());
    UIWidget* early = window->findChild("early");
    ASSERT_EQ(2u, early->mChildren.size());
    // captionOrder -1 still places the caption last, after "icon".
    EXPECT_EQ("caption", early->mChildren[1]->mName);
    EXPECT_EQ(UIWidget::TypeLabel, early->mChildren[1]->getType());
    EXPECT_EQ(early, early->mChildren[1]->mParent);
}

// tryLoadUI logs and returns null where loadUI is fatal; after a missing script, a missing table
// and a syntax error, no root has been added.
TEST_F(UILayout, TryLoadLogsMissingScriptsAndTables) {
    EXPECT_EQ(nullptr, ui->tryLoadUI("absent_ui", "t", "default"));
    EXPECT_TRUE(log.contains("Failed to load ui script absent_ui"));
    addScript("present_ui", "other = {}");
    EXPECT_EQ(nullptr, ui->tryLoadUI("present_ui", "t", "default"));
    EXPECT_TRUE(log.contains("Failed to load UI table t from present_ui"));
    addScript("broken_ui", "t = {");
    EXPECT_EQ(nullptr, ui->tryLoadUI("broken_ui", "t", "default"));
    EXPECT_TRUE(ui->getRootWidgets().empty());
}

TEST_F(UILayout, BrokenLayoutsAreFatal) {
    struct Case {
        const char* script;
        const char* table;
        const char* message;
    };
    // The first case must come first: "fatal_ui" is not registered until a later case writes it,
    // so only that case finds no script at all.
    const Case cases[] = {
        {nullptr, "t", "Failed to load ui script fatal_ui"},
        {"t = {", "t", "Failed to load ui script fatal_ui"},
        {"t = {}", "missing", "Failed to load UI table missing from fatal_ui"},
        {"t = { class = 'UIWidget' }", "t", "Failed to read UI identity"},
        {"t = { id = 'a' }", "t", "Failed to read UI class name"},
        {"t = { id = 'a', class = 'UIWidget', childs = { { id = 'b' } } }", "t", "Failed to read UI class name"},
        {"t = { id = 'a', class = 'UIWidget', instance = '#:x' }", "t", "Line:\n  180"},
        {"t = { id = 'a', class = 'UIWidget', instance = '#script' }", "t", "Line:\n  181"},
        {"t = { id = 'a', class = 'UIWidget', instance = '#script:' }", "t", "Line:\n  181"},
        {"t = { id = 'a', class = 'UIParticleFX' }", "t", "Failed to read filename for UIParticleFX"},
        // Tables that reach themselves again stop instead of nesting until the stack runs out.
        {"t = { id = 'a', class = 'UIWidget', instance = '#fatal_ui:t' }", "t", "UI tree nests too deeply"},
        {"t = { id = 'a', class = 'UIWidget' }; t.childs = { t }", "t", "UI tree nests too deeply"},
        {"t = { id = 'a', class = 'UIWidget', related = { { filename = 'fatal_ui', id = 't' } } }", "t",
         "UI tree nests too deeply"},
    };
    for (const Case& c : cases) {
        // Names the failing case by its script; the expected message alone repeats across cases.
        SCOPED_TRACE(c.script ? c.script : "no script");
        if (c.script) {
            addScript("fatal_ui", c.script);
        }
        // Each case runs in a child process that must end with code 255 and print the message.
        // exit(0) is reached only if loadUI returns, and that exit code fails the expectation. The
        // variable set inside affects only that child.
        EXPECT_EXIT(
            {
                setenv("GLINTMOOR_FATAL", "cancel", 1);
                ui->loadUI("fatal_ui", c.table, nullptr, "default");
                exit(0);
            },
            testing::ExitedWithCode(255), c.message);
    }
}

} // namespace
