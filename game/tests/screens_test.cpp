// The screens around the levels: the intro's stages, the credits' filling and
// close button, the how-to-play book, the main menu's buttons and first-start
// question, and the profile windows with the save files behind them. Layouts
// and scenes are small fixtures of groups and text nodes; state switches are
// read from the state manager's pending state.
#include "board_test_support.h"

#include "game/screens/authors_state.h"
#include "game/widgets/confirm_wnd.h"
#include "game/screens/how_to_play_wnd.h"
#include "game/screens/intro_state.h"
#include "game/screens/main_menu_state.h"
#include "game/widgets/message_wnd.h"
#include "game/screens/player_name_edit_wnd.h"
#include "game/screens/user_dialog.h"
#include "game/widgets/widget_component_helpers.h"
#include "game/shell/app_input_event.h"
#include "game/shell/app_state_manager.h"
#include "game/shell/save_file_codec.h"
#include "game/shell/tolvaro_profile_system.h"
#include "system/win32/main_window.h"

#include "animationeditor/scene_node_animation.h"
#include "file_system.h"
#include "scene/marker.h"
#include "scene/scene_node.h"
#include "scene/text_scene_node.h"
#include "test_support.h"
#include "ui/lex_binded_function_manager.h"
#include "ui/ui_label.h"
#include "ui/ui_list_view.h"
#include "ui/ui_manager.h"
#include "ui/ui_text_edit.h"
#include "ui/ui_widget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// ---------------------------------------------------------------- fixtures

std::string keyFrames(float x, float y) {
    // Two keyframes, at frames 0 and 30, carry the same position with neutral scale and full
    // colour, so a node animated by them stays where it was placed. std::to_string prints six
    // decimals; for example, keyFrames(10, 5) writes X="10.000000" Y="5.000000".
    const std::string at = "X=\"" + std::to_string(x) + "\" Y=\"" + std::to_string(y) + "\"";
    return "<frames loop=\"0\"><frame StartFrame=\"0\"><Attributes " + at +
           " scaleX=\"1\" scaleY=\"1\" R=\"1\" G=\"1\" B=\"1\" A=\"1\"/></frame><frame StartFrame=\"30\"><Attributes " +
           at + " scaleX=\"1\" scaleY=\"1\" R=\"1\" G=\"1\" B=\"1\" A=\"1\"/></frame></frames>";
}
// The static parameters for a node at (x, y): depth and angle 0, unit scale, full colour, and
// enabled.
std::string params(float x, float y) {
    return "<Parameters X=\"" + std::to_string(x) + "\" Y=\"" + std::to_string(y) +
           "\" Z=\"0\" angle=\"0\" scaleX=\"1\" scaleY=\"1\" R=\"1\" G=\"1\" B=\"1\" A=\"1\" Enable=\"1\"/>";
}
// The Childs element is written only when children is non-empty. Nested groups come from passing
// another group() string as children, as in group("back", group("roll", group("#content"))).
std::string group(const std::string& name, const std::string& children = "", float x = 0.0f, float y = 0.0f) {
    return "<Object type=\"Group\" name=\"" + name + "\">" + params(x, y) + keyFrames(x, y) +
           (children.empty() ? "" : "<Childs>" + children + "</Childs>") + "</Object>";
}
// A text node; without a text area in its keys it measures 64 by 64 units.
std::string text(const std::string& name, float x = 0.0f, float y = 0.0f) {
    // The Text attribute is empty, so the tests below read only what the screen code writes into
    // the node, and LocaleEnable is 0.
    return "<Object type=\"Text\" name=\"" + name + "\" filename=\"no_font\"><Parameters X=\"" + std::to_string(x) +
           "\" Y=\"" + std::to_string(y) +
           "\" Z=\"0\" angle=\"0\" scaleX=\"1\" scaleY=\"1\" R=\"1\" G=\"1\" B=\"1\" A=\"1\" Enable=\"1\" Text=\"\" "
           "LocaleEnable=\"0\" TextAreaX=\"100\" TextAreaY=\"20\" HAlign=\"1\" VAlign=\"1\" PixelPrec=\"1\" MaxChar=\"-1\"/>" + keyFrames(x, y) +
           "</Object>";
}
// Each marker plays exactly one node from frame 0 to frame 30. For example, {{"init", "title"}}
// yields one marker named init whose play list has a single entry for title.
std::string markers(const std::vector<std::pair<std::string, std::string>>& list) {
    std::string out = "<markers>";
    for (const auto& [name, node] : list) {
        out += "<marker name=\"" + name + "\"><playList><entry name=\"" + node +
               "\" from=\"0\" to=\"30\"/></playList></marker>";
    }
    return out + "</markers>";
}
// The markers section is appended after the body only when at least one marker is given, so a
// plain scene has none.
std::string sceneXml(const std::string& body, const std::vector<std::pair<std::string, std::string>>& marks = {}) {
    return "<?xml version=\"1.0\"?><Scene>" + body + (marks.empty() ? "" : markers(marks)) + "</Scene>";
}
// A Lua-style state table whose onIdle state sets the target's transparency to 1. Every window and
// child below gets it, so entering onIdle is what makes them visible.
std::string shown(const std::string& id) {
    return "states = { { id = 'onIdle', propertyChanges = { { target = '" + id +
           "', property = 'transparency', value = 1 } } } }";
}
// Produces one global table assignment whose id equals the table name, which is the name the
// screens look up. The default initial state onHide starts the window hidden. The trailing newline
// lets further statements, such as the credits' events line, be appended.
std::string sceneWindow(const std::string& table, const std::string& scene, const std::string& childs = "",
                        const std::string& initial = "onHide") {
    return table + " = { id = '" + table + "', class = 'UISceneNode', scene = '" + scene + "', initialState = '" +
           initial + "', " + shown(table) + (childs.empty() ? "" : ", childs = { " + childs + " }") + " }\n";
}
// Each child ends in a comma so that several can be concatenated inside "childs = { }". Any extra
// text must therefore begin with ", ".
std::string child(const std::string& id, const std::string& cls, const std::string& extra = "") {
    return "{ id = '" + id + "', class = '" + cls + "', initialState = 'onIdle', " + shown(id) + extra + " },";
}

// Each wide character is narrowed to char one by one, which fits the ASCII keys and names compared
// below. A node that is not a TextSceneNode, or a null node (dynamic_cast of null yields null),
// gives "<no text node>".
std::string nodeText(AE::ISceneNode* node) {
    auto* label = dynamic_cast<AE::TextSceneNode*>(node);
    return label ? std::string(label->mText.begin(), label->mText.end()) : "<no text node>";
}


// Only a name is supplied; the tests never run a stub, they only read which one the manager has
// been asked to switch to.
class StubState : public M3::IAppState {
public:
    explicit StubState(const char* name) : mName(name) {}
    // pending() compares against this name, so it must match the screen names the code under test
    // asks for.
    const char* getName() const override { return mName; }

private:
    const char* mName;
};

// Only the release flag is set: the intro expects a release to count as a click, while a press
// alone does not.
M3::AppInputEvent click() {
    M3::AppInputEvent event;
    event.mLeftReleased = 1;
    return event;
}

// The UI, the callback names, a content folder, a user folder and a state
// manager whose current state is a stub logo and whose other states are stubs
// named like the screens the tests leave for.
class ScreensTest : public testing::Test {
protected:
    // The main window state is reset both here and in the destructor, so no test sees what an
    // earlier one left. LogoState is added first, ahead of the four screens that the menu, intro
    // and credits switch to.
    ScreensTest() {
        mainWindowState() = MainWindowState();
        states.addState(new StubState("LogoState"));
        for (const char* name : {"MainMenuState", "IntroState", "MapState", "AuthorsState"}) {
            states.addState(new StubState(name));
        }
    }
    ~ScreensTest() override { mainWindowState() = MainWindowState(); }

    std::string pending() const {
        return states.getPendingState() ? states.getPendingState()->getName() : "<none>";
    }
    // The profile system, quietly: the save reader prints to standard output.
    void startProfiles() {
        // Output is captured and the returned text dropped, only to keep the save reader's prints
        // out of the test log.
        CaptureStdout();
        profiles = std::make_unique<M3::TolvaroProfileSystem>();
        GetCapturedStdout();
    }
    // Captured for the same reason: creating a profile writes files and prints.
    void createProfile(const std::wstring& name) {
        CaptureStdout();
        profiles->createProfile(name, false);
        GetCapturedStdout();
    }
    // The name is appended with no separator in between, giving the path the save files are
    // checked under.
    std::string userFile(const std::string& name) const {
        std::string folder;
        KX::FileSystem::checkInstance()->getUserDataFolder(folder);
        return folder + name;
    }
    // Goes to the real file system, so it sees exactly what the profile system wrote under the
    // user folder.
    bool userFileExists(const std::string& name) const { return std::filesystem::exists(userFile(name)); }

    // Members are built in this order and destroyed in reverse, so profiles goes first and the log
    // capture and user-data scope outlive everything that writes files or logs.
    KXTest::LogCapture logs;
    KXTest::UserDataScope user;
    BoardTest::Content content;
    KX::LexBindedFunctionManager functions;
    KX::UIManager uiManager;
    M3::AppStateManager states;
    // Null until startProfiles(); tests that reset it and call startProfiles() again read
    // everything back from disk.
    std::unique_ptr<M3::TolvaroProfileSystem> profiles;
};

// ---------------------------------------------------------------- intro

class IntroTest : public ScreensTest {
protected:
    // With stages = 2, the scene has the nodes title, story1 and story2, and the markers init,
    // stage1 and stage2, each marker playing its one node.
    void addIntro(int stages) {
        std::vector<std::pair<std::string, std::string>> marks = {{"init", "title"}};
        std::string body = group("title");
        // Stages are numbered from 1, matching mStage, which becomes 1 on the first click.
        for (int i = 1; i <= stages; ++i) {
            body += group("story" + std::to_string(i));
            marks.push_back({"stage" + std::to_string(i), "story" + std::to_string(i)});
        }
        content.add("intro_xml", sceneXml(body, marks));
    }
    // Every marker spans frames 0 to 30, so the span of stage1 is the length of any stage.
    float stageSpan(M3::IntroState& intro) { return intro.mScene->findMarker("stage1")->getSpanTime(); }
};

// A two-stage intro walked through click by click, including a second visit.
TEST_F(IntroTest, ClicksAdvanceStageByStageAndTheClickAfterTheLastGoesToTheMap) {
    addIntro(2);
    M3::IntroState intro;
    // The state asks to be loaded off the main thread.
    EXPECT_TRUE(intro.mLoadInThread);
    intro.load();
    ASSERT_NE(intro.mScene, nullptr);
    // Loading starts the init marker at once.
    EXPECT_EQ(intro.mScene->findMarker("init")->mState, AE::Marker::Playing);
    const float span = stageSpan(intro);
    ASSERT_GT(span, 0.0f);

    // The first click may come while "init" still runs: stage 1 starts at once.
    M3::AppInputEvent event = click();
    intro.onInput(event);
    EXPECT_EQ(intro.mStage, 1);
    EXPECT_TRUE(intro.mPlaying);
    EXPECT_EQ(intro.mScene->findMarker("stage1")->mState, AE::Marker::Playing);

    // Clicks during a stage are ignored.
    intro.update(span * 0.5f);
    intro.onInput(event);
    EXPECT_EQ(intro.mStage, 1);
    // A press without a release is no click.
    intro.update(span * 0.6f);
    M3::AppInputEvent press;
    press.mLeftPressed = 1;
    intro.onInput(press);
    EXPECT_EQ(intro.mStage, 1);
    EXPECT_FALSE(intro.mPlaying);

    // The stage has ended, so a real click now starts stage 2.
    intro.onInput(event);
    EXPECT_EQ(intro.mStage, 2);
    // Reaching the last stage does not leave the intro yet.
    EXPECT_EQ(pending(), "<none>");
    // Stage 2 runs to its end, so the next click is the one after the last stage.
    intro.update(span);
    intro.onInput(event);
    EXPECT_EQ(pending(), "MapState");

    // A second visit goes on after the stages already seen.
    intro.unload();
    // The manager never performs the switch itself, so the request is cleared by hand before the
    // second visit.
    states.mPendingState = nullptr;
    intro.load();
    intro.onInput(event);
    // The test expects mStage to carry over the unload: with two stages, 4 lies past every stage,
    // so this one click asks for the map again.
    EXPECT_EQ(intro.mStage, 4);
    EXPECT_EQ(pending(), "MapState");
}

// No intro_xml is registered, so loading leaves mScene null; update and render must still run
// without it.
TEST_F(IntroTest, WithoutItsSceneTheFirstClickGoesToTheMap) {
    M3::IntroState intro;
    intro.load();
    EXPECT_EQ(intro.mScene, nullptr);
    intro.update(0.1f);
    intro.render();
    M3::AppInputEvent event = click();
    intro.onInput(event);
    EXPECT_EQ(pending(), "MapState");
}

// ---------------------------------------------------------------- credits

class CreditsTest : public ScreensTest {
protected:
    // Icons 64 units high; the department title sits left of the names.
    void addCredits(bool withIcons = true) {
        // The department title sits at x 10 and the names at x 300. Both icons sit at y 0, and a
        // text node measures 64 units, which is the icon height the spacing below is built from.
        std::string templates = text("#department", 10.0f, 5.0f) + text("#specialist", 300.0f, 7.0f);
        if (withIcons) {
            templates += text("#DunmarkIcon", 200.0f, 0.0f) + text("#PextonIcon", 220.0f, 0.0f);
        }
        // The copies go into #content, three groups deep under back. #templates is a sibling group
        // that is hidden once loaded, and back_roll plays the back group.
        content.add("credits_scene_xml",
                    sceneXml(group("back", group("roll", group("#content"))) + group("#templates", templates),
                             {{"back_roll", "back"}}));
        // The events line binds the close button's clicked slot to btnCloseClick inside the
        // window's table.
        content.add("authors_wnd_ui",
                    sceneWindow("AuthorsWnd", "credits_scene_xml", child("btn_close", "UIButton"), "onIdle") +
                        "AuthorsWnd.events = { { element = 'btn_close', slot = 'clicked', command = 'btnCloseClick' } }\n");
    }
    // (text, y) of every line of the credits, in order; icons as "<icon>".
    std::vector<std::pair<std::string, float>> lines(M3::AuthorsState& credits) {
        // Walks the filled children of #content in order. A copy whose text stays empty is
        // reported as "<icon>", since the icon templates carry no key.
        std::vector<std::pair<std::string, float>> out;
        for (AE::ISceneNode* node : credits.mContent->getChildren()) {
            const std::string key = nodeText(node);
            out.push_back({key.empty() ? "<icon>" : key, node->mPosY});
        }
        return out;
    }
};

// Traces the layout: the icon sits at 0, and the first title and name share y 96, which is 1.5 ×
// 64. The next title comes at 96 + 192, one 64-unit line plus a 128 gap.
TEST_F(CreditsTest, LinesAreFilledDepartmentByDepartmentFromTheTemplates) {
    addCredits();
    M3::AuthorsState credits;
    EXPECT_TRUE(credits.mLoadInThread);
    credits.load();
    ASSERT_NE(credits.mContent, nullptr);
    EXPECT_FALSE(credits.mTemplates->mVisible);
    // The close callback is bound inside the window, so the shared function manager holds no entry
    // for it.
    EXPECT_EQ(functions.findFunction("btnCloseClick"), nullptr) << "the window keeps its own binding";

    const auto found = lines(credits);
    // 2 + 11 + 20 = 33 copies in all.
    ASSERT_EQ(found.size(), 2u + 11u + 20u) << "two icons, eleven titles, twenty names";
    EXPECT_EQ(found[0], (std::pair<std::string, float>("<icon>", 0.0f)));
    // The icon takes one and a half times its height.
    EXPECT_EQ(found[1], (std::pair<std::string, float>("WA_PROJECT_MANAGER", 96.0f)));
    EXPECT_EQ(found[2], (std::pair<std::string, float>("WA_AUTHOR_0", 96.0f)));
    EXPECT_EQ(found[3], (std::pair<std::string, float>("WA_LEAD_PROGRAMMER", 96.0f + 192.0f)));
    // The designers: four names, the title on the line of the first, then the gap.
    int designers = -1;
    for (size_t i = 0; i < found.size(); ++i) {
        // Keeps the index of the last WA_DESIGNERS line. The same pass checks that no line
        // anywhere uses the key WA_AUTHOR_1.
        designers = found[i].first == "WA_DESIGNERS" ? int(i) : designers;
        EXPECT_NE(found[i].first, "WA_AUTHOR_1");
    }
    ASSERT_GE(designers, 0);
    const float top = found[size_t(designers)].second;
    EXPECT_EQ(found[size_t(designers) + 1], (std::pair<std::string, float>("WA_AUTHOR_6", top)));
    // The fourth designer lies three lines below the first: top + 3 × 64 = top + 192.
    EXPECT_EQ(found[size_t(designers) + 4], (std::pair<std::string, float>("WA_AUTHOR_9", top + 192.0f)));
    EXPECT_EQ(found[size_t(designers) + 5].first, "WA_FX_ANIMATION");
    // The next title follows after four name lines and the 128 gap: top + 256 + 128.
    EXPECT_EQ(found[size_t(designers) + 5].second, top + 4 * 64.0f + 128.0f);
    // The publisher's block follows a wider gap.
    int publisher = -1;
    // Starts at index 1 to skip the first icon, so the last "<icon>" found is the publisher's.
    for (size_t i = 1; i < found.size(); ++i) {
        publisher = found[i].first == "<icon>" ? int(i) : publisher;
    }
    ASSERT_GT(publisher, 0);
    // The publisher's icon lies one line, the usual 128 gap and 256 more below the line before it:
    // previous y + 448.
    EXPECT_EQ(found[size_t(publisher)].second, found[size_t(publisher) - 1].second + 64.0f + 128.0f + 256.0f);
    EXPECT_EQ(found.back().first, "WA_PEXT_AUTHOR8");
    // Copies keep the template's x.
    EXPECT_EQ(credits.mContent->getChildren()[1]->mPosX, 10.0f);
    EXPECT_EQ(credits.mContent->getChildren()[2]->mPosX, 300.0f);

    // The lines stay where they were put while the roll animates them.
    const float last = found.back().second;
    // Plays the scene from time 0 and advances by half a unit, so the roll's keyframes are applied
    // at least once.
    credits.mScene->play(true);
    credits.mScene->update(0.0f);
    credits.mScene->update(0.5f);
    // The roll's keyframes move the groups, not the children of #content, so the last line keeps
    // its y.
    EXPECT_EQ(credits.mContent->getChildren().back()->mPosY, last);
}

TEST_F(CreditsTest, CloseReturnsToTheMenuOnceAndActivationReplaysTheBackground) {
    addCredits();
    M3::AuthorsState credits;
    credits.load();
    // The background is moved to time 0.5 first, so the check can see activation rewind it to 0.
    AE::ISceneNode* back = credits.mScene->findChild("back");
    back->setTime(0.5f, true);
    credits.onActivate();
    EXPECT_TRUE(back->mPlaying);
    EXPECT_FLOAT_EQ(back->mAnimation->mTime, 0.0f);

    credits.render();
    // The window is left for the UI manager to draw, not drawn by the state.
    EXPECT_FALSE(credits.mWindow->mDrawExplicitly) << "the UI manager draws it";
    KX::UIWidget* close = credits.mWindow->findChild("btn_close");
    ASSERT_NE(close, nullptr);
    credits.btnCloseClick();
    EXPECT_EQ(pending(), "MainMenuState");
    // A second press while the switch is pending changes nothing.
    states.mPendingState = states.findState("MapState");
    credits.btnCloseClick();
    EXPECT_EQ(pending(), "MapState");

    // Loading again builds a new window with a fresh list.
    EXPECT_NE(credits.mSceneAligment, nullptr);
    credits.unload();
    EXPECT_EQ(credits.mWindow, nullptr);
    // Unload clears both the window and the alignment helper, so a reload cannot reuse either.
    EXPECT_EQ(credits.mSceneAligment, nullptr);
    credits.load();
    // 33 lines, not 66: the reload starts from an empty #content rather than adding to the old
    // copies.
    EXPECT_EQ(lines(credits).size(), 33u);
}

TEST_F(CreditsTest, MissingPartsAreSkippedAndAMissingLayoutIsFatal) {
    // Without icon templates, 2 fewer copies give 31 lines.
    addCredits(false);
    {
        M3::AuthorsState credits;
        credits.load();
        const auto found = lines(credits);
        ASSERT_EQ(found.size(), 31u);
        // With no icon, the first title starts at y 0 instead of 96.
        EXPECT_EQ(found[0], (std::pair<std::string, float>("WA_PROJECT_MANAGER", 0.0f))) << "no icon, no space";
    }
    // A scene with only back has no #content, so mContent stays null and onActivate must cope with
    // that.
    content.add("credits_scene_xml", sceneXml(group("back")));
    {
        M3::AuthorsState credits;
        credits.load();
        EXPECT_EQ(credits.mContent, nullptr);
        credits.onActivate();
    }
    // The layout defines only a table named Other, so the AuthorsWnd table is missing and loading
    // must end in the fatal report.
    content.add("authors_wnd_ui", "Other = {}");
    KXTEST_EXPECT_FATAL(
        {
            M3::AuthorsState credits;
            credits.load();
        },
        "Failed to load UI table AuthorsWnd from authors_wnd_ui");
}

// ---------------------------------------------------------------- how to play

class HowToPlayTest : public ScreensTest {
protected:
    // Pages page0 to page(n-1) sit under content. Each arrow holder is a plain widget with one
    // button named btn, which is what the page code enables and disables.
    void addBook(int pages) {
        std::string list;
        for (int i = 0; i < pages; ++i) {
            list += group("page" + std::to_string(i));
        }
        // The holder text starts with "childs = ...", and child() puts ", " before it, so it nests
        // inside the holder's own table.
        const std::string holder = "childs = { " + child("btn", "UIButton") + " }";
        content.add("htp_scene_xml", sceneXml(group("content", list) + text("page_counter")));
        content.add("how_to_play_wnd_ui",
                    sceneWindow("HowToPlayWnd", "htp_scene_xml",
                                child("open_prev_page_btn", "UIWidget", ", " + holder) +
                                    child("open_next_page_btn", "UIWidget", ", " + holder)));
    }
    // Visibility of each page node, in scene order, read from the scene behind the window.
    std::vector<bool> visiblePages(M3::HowToPlayWnd& book) {
        std::vector<bool> out;
        for (AE::ISceneNode* page : M3::sceneOfWidget(book.mWindow)->findChild("content")->getChildren()) {
            out.push_back(page->mVisible);
        }
        return out;
    }
    // Reads the btn inside the given holder, not the holder itself.
    bool enabled(M3::HowToPlayWnd& book, const char* holder) {
        return book.mWindow->findChild(holder)->findChild("btn")->mEnabled;
    }
    std::string counter(M3::HowToPlayWnd& book) {
        return nodeText(M3::sceneOfWidget(book.mWindow)->findChild("page_counter"));
    }
};

// A three-page book: page 0 shows first with the counter at 1/3. Back is disabled on the first
// page and next is disabled on the last.
TEST_F(HowToPlayTest, PagesTurnWithinTheBookAndTheButtonsFollowTheEnds) {
    addBook(3);
    M3::HowToPlayWnd book(3, 0);
    ASSERT_NE(book.mWindow, nullptr);
    EXPECT_FALSE(book.mWindow->mShown);
    book.open();
    EXPECT_TRUE(book.mWindow->mShown);
    EXPECT_EQ(visiblePages(book), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(counter(book), "1/3");
    EXPECT_FALSE(enabled(book, "open_prev_page_btn"));
    EXPECT_TRUE(enabled(book, "open_next_page_btn"));

    // Turning back from page 0 is refused rather than wrapping around.
    book.openPrevPage();
    EXPECT_EQ(book.mPage, 0) << "nothing before the first page";
    book.openNextPage();
    book.openNextPage();
    EXPECT_EQ(visiblePages(book), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(counter(book), "3/3");
    EXPECT_TRUE(enabled(book, "open_prev_page_btn"));
    EXPECT_FALSE(enabled(book, "open_next_page_btn"));
    // Turning forward from the last page, index 2, is refused as well.
    book.openNextPage();
    EXPECT_EQ(book.mPage, 2) << "nothing after the last page";
    book.openPrevPage();
    EXPECT_EQ(counter(book), "2/3");
    EXPECT_TRUE(enabled(book, "open_next_page_btn"));

    // Reopening starts from the first page.
    book.btnCloseClick();
    book.open();
    EXPECT_EQ(book.mPage, 0);
    EXPECT_EQ(counter(book), "1/3");
}

TEST_F(HowToPlayTest, MissingPagesAreSkippedAndAMissingLayoutIsFatal) {
    addBook(2);
    // The book is built for 11 pages, but the scene holds only 2.
    M3::HowToPlayWnd book(11, 0);
    book.open();
    book.openNextPage();
    EXPECT_EQ(visiblePages(book), (std::vector<bool>{false, true}));
    // The counter's total comes from the constructor's count (11), not from the pages present in
    // the scene.
    EXPECT_EQ(counter(book), "2/11");
    content.add("how_to_play_wnd_ui", "Other = {}");
    // The HowToPlayWnd table is missing, so the fatal report comes during construction.
    KXTEST_EXPECT_FATAL(M3::HowToPlayWnd missing(11, 0), "Failed to load UI table HowToPlayWnd from how_to_play_wnd_ui");
}

// ---------------------------------------------------------------- main menu and profiles

class MenuTest : public ScreensTest {
protected:
    // Registers every layout and scene the menu builds. Both name windows share name_scene_xml,
    // whose text_trigger at (500, 300) anchors the text edit. The text edit limits input to 10
    // characters.
    MenuTest() {
        content.addPlainLayouts({{"options_wnd_ui", "OptionsWnd"}, {"info_wnd_ui", "InfoWnd"}});
        content.add("menu_scene_xml", sceneXml(text("profileName")));
        content.add("main_menu_ui", sceneWindow("MainMenu", "menu_scene_xml", "", "onIdle"));
        content.add("message_scene_xml", sceneXml(text("text_node")));
        content.add("message_wnd_ui", sceneWindow("MessageWnd", "message_scene_xml"));
        content.add("confirm_scene_xml", sceneXml(text("title") + text("text_node")));
        content.add("confirm_wnd_ui", sceneWindow("ConfirnWnd", "confirm_scene_xml"));
        content.add("htp_scene_xml", sceneXml(group("content", group("page0"))));
        content.add("how_to_play_wnd_ui", sceneWindow("HowToPlayWnd", "htp_scene_xml"));
        const std::string nameWindow = child("textedit", "UITextEdit", ", maxLength = 10");
        content.add("name_scene_xml", sceneXml(group("text_trigger", "", 500.0f, 300.0f)));
        content.add("first_profile_name_edit_wnd_ui",
                    sceneWindow("FirstProfileNameEditWindow", "name_scene_xml", nameWindow));
        content.add("profile_name_edit_wnd_ui", sceneWindow("ProfileNameEditWindow", "name_scene_xml", nameWindow));
        // The user dialog's scene has a scroll group played by the move marker and a scroll area
        // at (40, 50). Its list view is 200 by 320 with 32-unit rows.
        content.add("dialog_scene_xml",
                    sceneXml(group("scroll") + group("scroll_area", "", 40.0f, 50.0f), {{"move", "scroll"}}));
        content.add("user_dialog_ui",
                    sceneWindow("UserDialog", "dialog_scene_xml",
                                child("progressbar", "UIProgressBar") +
                                    child("userList", "UIListView", ", size = { 200, 320 }, lineHeight = 32")));
    }
    // The destructor body runs before any member is destroyed, so the menu is unloaded while the
    // UI and function managers it registered with still exist.
    ~MenuTest() override {
        if (menu) {
            menu->unload();
        }
    }
    // Load builds the windows and onActivate shows the menu. make_unique replaces any earlier menu
    // without calling its unload(), so tests unload first.
    void openMenu() {
        menu = std::make_unique<M3::MainMenuState>();
        menu->load();
        menu->onActivate();
    }
    std::string message() const { return nodeText(menu->mMessageWnd->mTextNode); }
    // True while the message window is on screen; the name checks below report through this
    // window.
    bool messageShown() const { return menu->mMessageWnd->mWindow->mShown; }
    // The menu's windows, as the player sees them come and go.
    KX::UIWidget* firstNameWindow() const { return menu->mFirstProfileNameWnd->mWindow; }
    KX::UIWidget* howToPlayWindow() const { return menu->mHowToPlay->mWindow; }
    KX::UIWidget* exitQuestion() const { return menu->mExitConfirmation->mWindow; }
    KX::UIWidget* deleteQuestion() const { return menu->mUserDialog->mDeleteConfirmation->mWindow; }
    KX::UIWidget* dialogNameWindow() const { return menu->mUserDialog->mNameWnd->mWindow; }
    // Names in the profile system's list order, which is also the dialog's row order.
    std::vector<std::wstring> names() const {
        std::vector<std::wstring> out;
        for (const M3::Profile& p : profiles->mProfilesList) {
            out.push_back(p.mName);
        }
        return out;
    }
    // Each row is expected to be a UILabel; the row texts are compared with names().
    std::vector<std::wstring> rows() const {
        std::vector<std::wstring> out;
        KX::UIListView* list = menu->mUserDialog->mList;
        for (int i = 0; i < list->getItemCount(); ++i) {
            out.push_back(static_cast<KX::UILabel*>(list->getItem(i))->mText);
        }
        return out;
    }
    // Types into a name window as the player would, key by key.
    void type(M3::PlayerNameEditWnd& window, const std::wstring& name) {
        for (wchar_t c : name) {
            window.mTextEdit->insertCharacter(c);
        }
    }
    // Shows the window first, as the player would see it, then types and presses OK. Stdout is
    // captured because OK may save profiles.
    void accept(M3::PlayerNameEditWnd& window, const std::wstring& name) {
        window.show();
        type(window, name);
        CaptureStdout();
        window.btnOKClick();
        GetCapturedStdout();
    }
    std::string readUserFile(const std::string& name) const { return KXTest::readFile(userFile(name)); }

    std::unique_ptr<M3::MainMenuState> menu;
};

// On a first start only the automatic profile, Player, exists, so the first-name window opens over
// the menu.
TEST_F(MenuTest, AFirstStartAsksForANameAndTheMenuShowsIt) {
    startProfiles();
    openMenu();
    ASSERT_NE(menu->mCurrentWidget, nullptr);
    EXPECT_TRUE(menu->mCurrentWidget->mShown);
    EXPECT_TRUE(menu->mCurrentWidget->mDrawExplicitly);
    M3::PlayerNameEditWnd& first = *menu->mFirstProfileNameWnd;
    ASSERT_NE(first.mTextEdit, nullptr);
    EXPECT_TRUE(first.mWindow->mShown) << "only the automatic profile exists";
    menu->update(0.1f);
    EXPECT_EQ(nodeText(menu->mPlayerName), "Player");

    // The automatic profile's name is free and that profile gives way.
    accept(first, L"Player");
    // Accepting the automatic profile's own name is allowed: that profile is replaced by a named
    // one with id 1, which is no longer default and has a settings file.
    EXPECT_FALSE(first.mWindow->mShown);
    ASSERT_EQ(profiles->mProfilesList.size(), 1u);
    EXPECT_FALSE(profiles->mProfilesList[0].mDefault);
    EXPECT_EQ(profiles->mProfilesList[0].mID, 1);
    EXPECT_TRUE(userFileExists("profile1_settings.dat"));
    // The text edit sits centred on its anchor.
    menu->update(0.1f);
    // The edit is centred horizontally on the anchor: x = 500 − width / 2, with y 300.
    EXPECT_FLOAT_EQ(first.mTextEdit->mPosition.x, 500.0f - first.mTextEdit->getSize().x * 0.5f);
    EXPECT_FLOAT_EQ(first.mTextEdit->mPosition.y, 300.0f);

    // A newly created profile becomes the current one, and the next update writes its name into
    // the menu.
    createProfile(L"Ann");
    menu->update(0.1f);
    EXPECT_EQ(nodeText(menu->mPlayerName), "Ann");
    // With named profiles the question is not asked again.
    menu->unload();
    openMenu();
    EXPECT_FALSE(firstNameWindow()->mShown);
}

// The menu is loaded again at each visit: what one visit built goes with it.
TEST_F(MenuTest, UnloadingTheMenuLeavesNoWindowBehind) {
    startProfiles();
    createProfile(L"Ann");
    openMenu();
    ASSERT_NE(menu->mHowToPlay, nullptr);
    // The open menu has registered at least one root widget, so the empty check after unload has
    // something to prove.
    EXPECT_FALSE(uiManager.getRootWidgets().empty());
    menu->unload();
    EXPECT_TRUE(uiManager.getRootWidgets().empty());
    EXPECT_EQ(menu->mHowToPlay, nullptr);
    EXPECT_EQ(menu->mSceneAligment, nullptr);
}

// Covers, in order, an empty name, a duplicate, a case-only difference and an over-long name.
TEST_F(MenuTest, NamesAreCheckedBeforeAProfileIsMade) {
    startProfiles();
    createProfile(L"Ann");
    openMenu();
    M3::PlayerNameEditWnd& window = *menu->mUserDialog->mNameWnd;
    ASSERT_NE(window.mTextEdit, nullptr);

    // An empty name is refused with a message and leaves the window open.
    accept(window, L"");
    EXPECT_EQ(message(), "WPEMPTY_INFO_TEXT");
    EXPECT_TRUE(messageShown());
    EXPECT_TRUE(window.mWindow->mShown) << "the player may type again";
    // "Ann" already exists, so the list stays as it was.
    accept(window, L"Ann");
    EXPECT_EQ(message(), "WPEXISTS_INFO_TEXT");
    EXPECT_EQ(names(), (std::vector<std::wstring>{L"Ann"}));

    // The comparison is exact; the field holds ten characters at most.
    accept(window, L"ann");
    accept(window, L"Bartholomew the Bold");
    // "ann" is accepted as a separate name. "Bartholomew the Bold" is cut to its first 10
    // characters, "Bartholome".
    EXPECT_EQ(names(), (std::vector<std::wstring>{L"Ann", L"ann", L"Bartholome"}));
    EXPECT_FALSE(window.mWindow->mShown);
    // The last accepted name becomes the current profile.
    EXPECT_EQ(profiles->getCurrentProfile()->mName, L"Bartholome");
    EXPECT_EQ(rows(), names()) << "the dialog's list follows";

    // The names on disk are the names typed, at full length.
    profiles.reset();
    startProfiles();
    EXPECT_EQ(names(), (std::vector<std::wstring>{L"Ann", L"ann", L"Bartholome"}));
    EXPECT_EQ(profiles->getCurrentProfile()->mName, L"Bartholome");
}

// With three profiles, the last created, Cy (id 3), is current and selected on row 2.
TEST_F(MenuTest, TheDialogCreatesDeletesAndChoosesProfiles) {
    startProfiles();
    for (const wchar_t* name : {L"Ann", L"Bo", L"Cy"}) {
        createProfile(name);
    }
    openMenu();
    M3::UserDialog& dialog = *menu->mUserDialog;
    ASSERT_NE(dialog.mList, nullptr);
    EXPECT_FALSE(dialog.mList->mShown) << "hidden with its dialog";
    menu->profilesPushed();
    EXPECT_TRUE(dialog.mWindow->mShown);
    EXPECT_TRUE(dialog.mList->mShown);
    const std::vector<KX::UIWidget*>& windows = uiManager.getShownWidgets();
    EXPECT_EQ(std::count(windows.begin(), windows.end(), dialog.mList), 0) << "the list is no window of its own";
    EXPECT_EQ(rows(), (std::vector<std::wstring>{L"Ann", L"Bo", L"Cy"}));
    EXPECT_EQ(dialog.mList->mSelectedIndex, 2) << "the current profile's row";

    // Choose Bo: Bo's settings become current; the list file waits for the
    // usual saves.
    profiles->mCurrentSettings.mMusicVolume = 0.25f;
    dialog.mList->mSelectedIndex = 1;
    CaptureStdout();
    dialog.btnOkClicked();
    GetCapturedStdout();
    EXPECT_FALSE(dialog.mWindow->mShown);
    EXPECT_EQ(profiles->getCurrentProfile()->mName, L"Bo");
    // Bo's own volume, 1.0, replaces Cy's 0.25, so the current settings are Bo's and not a copy of
    // Cy's.
    EXPECT_EQ(profiles->mCurrentSettings.mMusicVolume, 1.0f);
    CaptureStdout();
    // The list is saved explicitly before the restart, since choosing a profile does not write it.
    ASSERT_TRUE(profiles->saveProfilesList());
    GetCapturedStdout();
    profiles.reset();
    startProfiles();
    EXPECT_EQ(profiles->getCurrentProfile()->mName, L"Bo");
    CaptureStdout();
    // Switching back to Cy by id 3 loads the 0.25 saved at the earlier switch.
    profiles->selectProfile(3);
    GetCapturedStdout();
    EXPECT_EQ(profiles->mCurrentSettings.mMusicVolume, 0.25f) << "Cy's settings were saved when Bo was chosen";

    // Delete Ann after the question; Bo's and Cy's files stay as they were.
    const std::string boSettings = readUserFile("profile2_settings.dat");
    menu->profilesPushed();
    dialog.mList->mSelectedIndex = 0;
    // Delete only asks the question; the profile goes on the confirmation's onOk.
    dialog.btnDeleteClicked();
    EXPECT_TRUE(deleteQuestion()->mShown);
    EXPECT_EQ(nodeText(dialog.mDeleteConfirmation->mTextNode), "WDP_MSG_TEXT");
    EXPECT_EQ(nodeText(dialog.mDeleteConfirmation->mTitleNode), "WDP_TITLE");
    EXPECT_EQ(names().size(), 3u) << "nothing before the OK";
    CaptureStdout();
    dialog.mDeleteConfirmation->onOk();
    GetCapturedStdout();
    EXPECT_EQ(names(), (std::vector<std::wstring>{L"Bo", L"Cy"}));
    // The deleted profile's files go with it: Ann had id 1, so profile1_settings.dat is removed.
    EXPECT_FALSE(userFileExists("profile1_settings.dat"));
    EXPECT_EQ(readUserFile("profile2_settings.dat"), boSettings);
    EXPECT_TRUE(userFileExists("profile3_settings.dat"));
    // Ids no longer match rows: Cy (id 3) is the current one, on row 1.
    EXPECT_EQ(profiles->mCurrentProfileID, 3);
    menu->profilesPushed();
    // Selection follows the id, not the old row: Cy, id 3, is now on row 1.
    EXPECT_EQ(dialog.mList->mSelectedIndex, 1);

    // No row, or a row past the list: choose and delete do nothing.
    for (int row : {-1, 7}) {
        dialog.mList->mSelectedIndex = row;
        dialog.btnOkClicked();
        dialog.deleteConfirmed();
        EXPECT_EQ(names().size(), 2u) << row;
        EXPECT_EQ(profiles->mCurrentProfileID, 3) << row;
    }
}

// A list without a current profile gets its first one, whatever its id: the
// automatic profile (id 0) is gone once a player has typed a name.
TEST_F(MenuTest, TheDialogGivesAListWithoutCurrentProfileItsFirstOne) {
    // Two named profiles with ids 1 and 2, then the current id is cleared to −1.
    startProfiles();
    for (const wchar_t* name : {L"Ann", L"Bo"}) {
        createProfile(name);
    }
    profiles->mCurrentProfileID = -1;
    openMenu();
    CaptureStdout();
    menu->profilesPushed();
    GetCapturedStdout();
    ASSERT_NE(profiles->getCurrentProfile(), nullptr);
    EXPECT_EQ(profiles->getCurrentProfile()->mName, L"Ann");
    // Ann, the first in the list, becomes current, and her row, 0, is selected.
    EXPECT_EQ(menu->mUserDialog->mList->mSelectedIndex, 0);
}

// One profile cannot be deleted, and at kMaxProfiles profiles creating another is refused.
TEST_F(MenuTest, TheDialogKeepsOneToTenProfiles) {
    startProfiles();
    createProfile(L"Solo");
    openMenu();
    M3::UserDialog& dialog = *menu->mUserDialog;
    menu->profilesPushed();
    // With one profile, the delete is refused by a message, and the question never opens.
    dialog.btnDeleteClicked();
    EXPECT_EQ(message(), "WPLSTPRFLY_INFO_TEXT");
    EXPECT_FALSE(deleteQuestion()->mShown);
    EXPECT_EQ(names().size(), 1u);

    dialog.btnCreateClicked();
    EXPECT_TRUE(dialogNameWindow()->mShown) << "room for more";
    // The name window is closed before the list is filled from the test side.
    dialog.mNameWnd->btnCloseClick();
    // Starts from the one existing profile and adds kMaxProfiles − 1 more; the size check confirms
    // the total of 10.
    for (int i = 1; i < M3::UserDialog::kMaxProfiles; ++i) {
        createProfile(L"P" + std::to_wstring(i));
    }
    ASSERT_EQ(names().size(), 10u);
    // The earlier message is dismissed, and the name window is forced hidden, so the checks see
    // only what the next press shows.
    menu->mMessageWnd->onOk();
    dialogNameWindow()->hideForcibly();
    dialog.btnCreateClicked();
    EXPECT_EQ(message(), "WPTOOMANYPLAYERS_INFO_TEXT");
    // At the limit, the name window stays closed and a message explains why.
    EXPECT_FALSE(dialogNameWindow()->mShown);
}

TEST_F(MenuTest, ABrokenOrMissingProfileFileNeverCostsTheOthersTheirProgress) {
    startProfiles();
    for (const wchar_t* name : {L"Ann", L"Bo", L"Cy"}) {
        createProfile(name);
    }
    // The files of Ann and Cy are read up front, so any write to them would show as a difference.
    const std::string annSettings = readUserFile("profile1_settings.dat");
    const std::string cySettings = readUserFile("profile3_settings.dat");
    const std::string cyAchivments = readUserFile("profile3_achivments.dat");
    // Bo's settings are garbage and Bo's achievements are gone.
    {
        // Overwrites Bo's settings with bytes the codec cannot read.
        std::FILE* file = std::fopen(userFile("profile2_settings.dat").c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fputs("not a save file", file);
        std::fclose(file);
    }
    std::filesystem::remove(userFile("profile2_achivments.dat"));

    openMenu();
    M3::UserDialog& dialog = *menu->mUserDialog;
    menu->profilesPushed();
    dialog.mList->mSelectedIndex = 1;
    CaptureStdout();
    dialog.btnOkClicked();
    GetCapturedStdout();
    EXPECT_EQ(profiles->getCurrentProfile()->mName, L"Bo");
    // Bo's unreadable settings give way to defaults: volume 1.0.
    EXPECT_EQ(profiles->mCurrentSettings.mMusicVolume, 1.0f) << "Bo starts from the defaults";
    EXPECT_EQ(readUserFile("profile1_settings.dat"), annSettings);
    EXPECT_EQ(readUserFile("profile3_settings.dat"), cySettings);
    EXPECT_EQ(readUserFile("profile3_achivments.dat"), cyAchivments);
    // The unreadable file is renamed with a .broken suffix rather than overwritten in place.
    EXPECT_TRUE(userFileExists("profile2_settings.dat.broken")) << "the broken file is kept aside";

    // Choosing another profile saves Bo's files afresh; the others stay readable.
    dialog.mList->mSelectedIndex = 2;
    CaptureStdout();
    dialog.btnOkClicked();
    GetCapturedStdout();
    EXPECT_EQ(profiles->getCurrentProfile()->mName, L"Cy");
    std::string plain;
    // After leaving Bo, profile2_settings.dat is written again and now decodes with the codec's Ok
    // status.
    EXPECT_EQ(SaveFileCodec::decode(readUserFile("profile2_settings.dat"), 11, plain), SaveFileCodec::Status::Ok);
    EXPECT_EQ(readUserFile("profile1_settings.dat"), annSettings);
}

TEST_F(MenuTest, TheButtonsLeadToTheirScreens) {
    startProfiles();
    createProfile(L"Ann");
    openMenu();
    // A player who has never started sees the intro first.
    menu->playPushed();
    EXPECT_EQ(pending(), "IntroState");
    states.mPendingState = nullptr;
    // Once the flag is set on the current profile, play goes straight to the map.
    profiles->getCurrentProfile()->mGamePlayParams.mGameStarted = true;
    menu->playPushed();
    EXPECT_EQ(pending(), "MapState");
    states.mPendingState = nullptr;

    // Two presses while the loading screen comes in ask for the credits once.
    menu->authorsPushed();
    EXPECT_EQ(pending(), "AuthorsState");
    // A pending switch is simulated, as when the credits button is pressed twice; the second press
    // must not replace it.
    states.mPendingState = states.findState("MapState");
    menu->authorsPushed();
    EXPECT_EQ(pending(), "MapState");
    states.mPendingState = nullptr;

    menu->howToPlayPushed();
    EXPECT_TRUE(howToPlayWindow()->mShown);
    // The menu builds its book with 11 pages whatever the scene holds; its scene here has only
    // page0.
    EXPECT_EQ(menu->mHowToPlay->mPageCount, 11);

    // Exit asks first; OK writes the list and the current profile's files.
    menu->exitPushed();
    ASSERT_NE(exitQuestion(), nullptr);
    EXPECT_TRUE(exitQuestion()->mShown);
    EXPECT_EQ(nodeText(menu->mExitConfirmation->mTitleNode), "WEXT_TITLE");
    EXPECT_EQ(nodeText(menu->mExitConfirmation->mTextNode), "WEXT_INFO_TEXT");
    // Both files are removed, so their presence afterwards proves that the exit's OK wrote them.
    std::filesystem::remove(userFile("profiles_list.dat"));
    std::filesystem::remove(userFile("profile1_settings.dat"));
    CaptureStdout();
    menu->mExitConfirmation->onOk();
    GetCapturedStdout();
    EXPECT_TRUE(userFileExists("profiles_list.dat"));
    EXPECT_TRUE(userFileExists("profile1_settings.dat"));
    EXPECT_FALSE(exitQuestion()->mShown);

    // Without a current profile play does nothing.
    profiles->mCurrentProfileID = -1;
    menu->playPushed();
    EXPECT_EQ(pending(), "<none>");
}

// The menu's scene missing or damaged: the player would stand before a black
// screen with nothing to click. The game ends with the fatal report (exit
// code 255 when it is cancelled) naming what is missing.
TEST_F(MenuTest, AMenuWithoutItsSceneEndsTheGameNamingWhatIsMissing) {
    startProfiles();
    // Each case replaces one resource, then runs a menu update in a death test. The expected
    // report is a regular expression, so the parentheses are escaped.
    const struct {
        const char* name;
        const char* resource;
        const char* bytes;
        const char* report;
    } damages[] = {
        {"scene missing", "main_menu_ui", "MainMenu = { id = 'MainMenu', class = 'UISceneNode', scene = 'gone_xml' }",
         "its scene gone_xml \\(layout main_menu_ui\\) is missing or damaged"},
        {"scene not XML", "menu_scene_xml", "<?xml version=\"1.0\"?><Scene><Object",
         "its scene menu_scene_xml \\(layout main_menu_ui\\) is missing or damaged"},
    };
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.name);
        content.add(damage.resource, damage.bytes);
        // openMenu runs in this process and must not end it: the damage is reported on the first
        // update, not during load.
        openMenu();
        EXPECT_EXIT(
            {
                setenv("GLINTMOOR_FATAL", "cancel", 1);
                menu->update(0.1f);
                exit(0);
            },
            testing::ExitedWithCode(255), std::string("The main menu cannot be shown: ") + damage.report);
        // The broken menu is unloaded, and both resources are put back, so the next case damages
        // only its own part.
        menu->unload();
        menu.reset();
        content.add("menu_scene_xml", sceneXml(text("profileName")));
        content.add("main_menu_ui", sceneWindow("MainMenu", "menu_scene_xml", "", "onIdle"));
    }
}

TEST_F(MenuTest, MissingDialogLayoutsLeaveTheMenuWorkingAndAMissingMenuLayoutIsFatal) {
    startProfiles();
    // Each of the three dialog layouts defines only a table named Other, so none of their windows
    // can be built.
    for (const char* layout : {"user_dialog_ui", "first_profile_name_edit_wnd_ui", "profile_name_edit_wnd_ui"}) {
        content.add(layout, "Other = {}");
    }
    openMenu();
    EXPECT_NE(menu->mCurrentWidget, nullptr);
    // The dialog objects exist but have no windows, and each press below must do nothing harmful.
    EXPECT_EQ(menu->mUserDialog->mWindow, nullptr);
    EXPECT_EQ(menu->mUserDialog->mNameWnd->mWindow, nullptr);
    EXPECT_EQ(menu->mFirstProfileNameWnd->mWindow, nullptr);
    menu->update(0.1f);
    menu->render();
    menu->profilesPushed();
    M3::UserDialog& dialog = *menu->mUserDialog;
    dialog.btnCreateClicked();
    dialog.btnOkClicked();
    dialog.deleteConfirmed();
    dialog.mNameWnd->btnOKClick();
    // With no text field, OK sees an empty name and reports it.
    EXPECT_EQ(message(), "WPEMPTY_INFO_TEXT") << "an absent field holds no name";
    // Only the automatic profile remains: nothing was created, chosen or deleted.
    EXPECT_EQ(names(), (std::vector<std::wstring>{L"Player"}));
    // None of the windows' callback names stay behind.
    for (const char* name : {"playPushed", "exitPushed", "profilesPushed", "authorsPushed", "howToPlayPushed",
                             "userDialog_btnOkClicked", "profileNameEdit_btnOKClick", "btnCloseClick"}) {
        EXPECT_EQ(functions.findFunction(name), nullptr) << name;
    }
    menu->playPushed();
    // The automatic profile has not started a game, so play still leads to the intro.
    EXPECT_EQ(pending(), "IntroState");

    // The menu's own layout is not optional.
    content.add("main_menu_ui", "Other = {}");
    // openMenu replaces the working menu with one whose own layout lacks the MainMenu table.
    KXTEST_EXPECT_FATAL(openMenu(), "Failed to load UI table MainMenu from main_menu_ui");
}

} // namespace
