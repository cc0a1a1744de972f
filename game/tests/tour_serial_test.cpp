// The player's tour: the whole game from its logo, driven by pushed SDL mouse
// and key events in its own window, through every screen a player meets and
// back out of it. At every stop the expected window must be shown and reach
// the pointer, and what the player sees must be readable: no "!ERROR!" text,
// no text outside its box or over another, none smaller than 14 virtual
// pixels, and no ERROR or WARNING line in the log. ctest runs it full screen
// on a 1920 by 1080 desktop, the most common one. With GLINTMOOR_TOUR_DIR
// set, every stop's picture is written there as a PNG (`make tour`).
#include "file_system.h"
#include "game/core/level_goal.h"
#include "game/core/level_goals_controller.h"
#include "game/core/level_stats.h"
#include "game/screens/level_selection_menu.h"
#include "game/screens/map_level.h"
#include "game/screens/map_state.h"
#include "game/screens/tutorial.h"
#include "game/shell/profile.h"
#include "image_fixtures.h"
#include "log_system.h"
#include "played_game_fixture.h"
#include "scene/scene_node.h"
#include "screen_fit.h"
#include "sdl_events.h"
#include "shown_texts.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

class Tour : public PlayedGame {
protected:
    const char* commandLine() const override { return ""; }
    bool startsFullScreen() const override { return true; }
    // The tour's stops read the log, and the sound system frees a voice when
    // its sound has played on the wall clock. Unpaced, frames run without
    // drawing took the game's clock thirty times past the wall clock, and a
    // loaded machine's restart window logged "Sound can not be queued"; at
    // most four times as fast as a player plays it, the sounds of a moment
    // stay well within the voices.
    double fastestPace() const override { return 4.0; }

    void SetUp() override {
        KX::LogSystem::attachOnCreate(new KXTest::CaptureLogSink(mLog));
        PlayedGame::SetUp();
        if (const char* dir = std::getenv("GLINTMOOR_TOUR_DIR")) {
            mPictures = dir;
        }
    }

    KX::UIManager* ui() const { return KX::UIManager::checkInstance(); }

    M3::IAppState* current() const { return M3::AppStateManager::checkInstance()->getCurrentState(); }
    // The named state reached, its loading screen gone and its windows
    // taking input.
    ::testing::AssertionResult waitForState(const char* name) { return reachState(name, 20); }

    static KX::UIWidget* window(const std::string& name) { return findWindow(name); }
    bool isShown(const std::string& name) const {
        const KX::UIWidget* w = window(name);
        return w && w->mShown && w->mVisible;
    }
    // Shown, and its show animation run: the window drawn fully opaque.
    ::testing::AssertionResult waitShown(const std::string& name) {
        return waitUntil([&] { return isShown(name) && window(name)->mTransparency >= 1.0f; }, 30.0);
    }
    ::testing::AssertionResult waitHidden(const std::string& name) {
        ::testing::AssertionResult hidden = waitUntil([&] { return !isShown(name); }, 30.0);
        if (hidden) {
            passes(10);
        }
        return hidden;
    }

    // A click where the player sees the virtual point: full screen fits the
    // virtual screen into the window, a window shows it as it is.
    void clickAt(int virtualX, int virtualY) {
        const auto [x, y] = shownPoint(float(virtualX) + 0.5f, float(virtualY) + 0.5f);
        mouse(SDL_MOUSEMOTION, x, y);
        passes(6);
        mouse(SDL_MOUSEBUTTONDOWN, x, y);
        passes(6);
        mouse(SDL_MOUSEBUTTONUP, x, y);
        passes(6);
    }
    // A click on the named button of the named window, where the player sees it.
    void click(const std::string& windowName, const std::string& button) {
        KX::UIWidget* w = window(windowName);
        ASSERT_NE(w, nullptr) << windowName;
        KX::UIWidget* b = w->findChild(button);
        ASSERT_NE(b, nullptr) << windowName << "/" << button;
        ASSERT_TRUE(ui()->isWidgetReachable(b)) << windowName << "/" << button << " does not reach the pointer";
        const KX::Vector2<float> c = widgetCentre(b);
        ASSERT_TRUE(w->hitTest(c) || b->hitTest(c)) << windowName << "/" << button;
        clickAt(int(c.x), int(c.y));
    }

    // What the player sees at a stop, checked; its picture kept on request.
    void stop(const std::string& name, const std::string& expected) {
        SCOPED_TRACE("stop " + name);
        ++mStops;
        passes(2);
        if (!mPictures.empty()) {
            savePicture(name);
        }
        if (!expected.empty()) {
            EXPECT_TRUE(isShown(expected)) << expected << " is not shown";
            KX::UIWidget* w = window(expected);
            if (w) {
                EXPECT_TRUE(ui()->isWidgetReachable(w)) << expected << " does not reach the pointer";
            }
        }
        for (const std::string& fault : GameTest::readabilityFaults(GameTest::shownTexts(*ui()))) {
            ADD_FAILURE() << fault;
        }
        expectLabelledCloseButtons();
        for (const std::string& line : mLog->lines()) {
            EXPECT_TRUE(line.find("ERROR") == std::string::npos && line.find("WARNING") == std::string::npos) << line;
        }
        mLog->clear();
    }
    // Every shown window's close button says what it does: a text lies on it.
    void expectLabelledCloseButtons() {
        for (KX::UIWidget* w : ui()->getShownWidgets()) {
            // A window kept loaded but faded out shows nothing.
            const bool drawn = w->mShown && w->mVisible && w->mTransparency > 0.0f;
            KX::UIWidget* close = drawn ? w->findChild("btn_close") : nullptr;
            if (!close || !close->mVisible) {
                continue;
            }
            // Where it takes a click: its own area, or that of its caption
            // (a button sized by its layout gets it through its caption).
            const KX::Vector2<float> corner = close->getAbsolutePosition();
            KX::Rect area(corner.x, corner.y, corner.x + close->getSize().x, corner.y + close->getSize().y);
            if (close->mCustomRectEnabled) {
                area = KX::Rect(corner.x + close->mCustomRect.left, corner.y + close->mCustomRect.top,
                                corner.x + close->mCustomRect.right, corner.y + close->mCustomRect.bottom);
            } else if (KX::UIWidget* caption = close->findChild("caption")) {
                const KX::Vector2<float> at = caption->getAbsolutePosition();
                area = KX::Rect(at.x, at.y, at.x + caption->getSize().x, at.y + caption->getSize().y);
            }
            std::vector<GameTest::ShownText> texts;
            GameTest::collectWindows(w, texts);
            const bool labelled = std::any_of(texts.begin(), texts.end(), [&](const GameTest::ShownText& t) {
                return GameTest::overlaps(area, t.glyphs) && t.glyphs.left >= area.left - GameTest::kSlack &&
                       t.glyphs.right <= area.right + GameTest::kSlack;
            });
            EXPECT_TRUE(labelled) << w->mName << "'s close button has no label at (" << area.left << ", " << area.top
                                  << ")-(" << area.right << ", " << area.bottom << "), " << texts.size() << " texts shown";
        }
    }
    void savePicture(const std::string& name) {
        // Each walk keeps its pictures in a folder named after it.
        const std::string folder = mPictures + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
        char number[8];
        std::snprintf(number, sizeof(number), "%02d_", mStops);
        writeFrame(folder + "/" + number + name + ".png");
    }

    // After a switch of modes: the picture fills the screen or the window as
    // the fit puts it, and a click lands on a menu button where it is drawn.
    void expectShownAndClickable(const std::string& where) {
        SCOPED_TRACE(where);
        if (mainWindowState().fullscreenFlag && desktopHasWindowManager()) {
            EXPECT_EQ(shownWindowSize(), desktopSize()) << "full screen does not cover the desktop";
        }
        EXPECT_EQ(shownPictureFault(), "");
        stop(where, "MainMenu");
        click("MainMenu", "btn_how_to_play");
        ASSERT_TRUE(waitShown("HowToPlayWnd")) << "a click on How to play did not land on it";
        click("HowToPlayWnd", "btn_close");
        ASSERT_TRUE(waitHidden("HowToPlayWnd"));
    }
    // Options, its full-screen box ticked or cleared, OK.
    void chooseFullScreenInOptions(bool fullScreen) {
        click("MainMenu", "btn_options");
        ASSERT_TRUE(waitShown("OptionsWnd"));
        KX::UIWidget* holder = window("OptionsWnd")->findChild("full_screen_checkbox");
        ASSERT_NE(holder, nullptr);
        KX::UIWidget* box = holder->findChild("btn");
        ASSERT_NE(box, nullptr);
        const KX::Vector2<float> c = widgetCentre(box);
        clickAt(int(c.x), int(c.y));
        click("OptionsWnd", "btn_ok");
        ASSERT_TRUE(waitHidden("OptionsWnd"));
        EXPECT_EQ(M3::TolvaroProfileSystem::checkInstance()->mCurrentSettings.mFullscreen, fullScreen);
    }
    // A new player starts full screen, goes to a window and back by
    // Alt+Enter, then by the options.
    void switchWindowModes() {
        ASSERT_TRUE(waitForMode(true)) << "no full screen for a new profile";
        expectShownAndClickable("menu_full_screen");
        pushAltEnter();
        ASSERT_TRUE(waitForMode(false)) << "Alt+Enter gave no window";
        expectShownAndClickable("menu_window_by_alt_enter");
        pushAltEnter();
        ASSERT_TRUE(waitForMode(true)) << "Alt+Enter gave no full screen";
        expectShownAndClickable("menu_full_screen_by_alt_enter");
        chooseFullScreenInOptions(false);
        ASSERT_TRUE(waitForMode(false)) << "the options gave no window";
        expectShownAndClickable("menu_window_by_options");
        chooseFullScreenInOptions(true);
        ASSERT_TRUE(waitForMode(true)) << "the options gave no full screen";
        expectShownAndClickable("menu_full_screen_by_options");
    }

    M3::MapState* map() const {
        return static_cast<M3::MapState*>(M3::AppStateManager::checkInstance()->findState("MapState"));
    }
    void clickLevelIcon(const char* level) {
        M3::MapLevel* icon = map()->getLevelSelectionMenu()->findLevel(level);
        ASSERT_NE(icon, nullptr);
        AE::ISceneNode* node = icon->getClickNode();
        ASSERT_NE(node, nullptr);
        const KX::Vector2<float> size = AE::getNodeBoundsSize(node);
        clickAt(int(node->mWorldPosition.x + size.x / 2.0f), int(node->mWorldPosition.y + size.y / 2.0f));
    }
    // The biggest open swap each time, as the level checker's player takes it,
    // until the level ends.
    void playUntilEnd(int most) { playBiggestMoves(most); }
    void clickCell(int x, int y) override {
        const KX::Vector2<float> screen = cellCentreOnScreen(x, y);
        clickAt(int(screen.x), int(screen.y));
    }
    // Starts the level from its icon through the start window's Play.
    void startLevel(const char* name) {
        clickLevelIcon(name);
        ASSERT_TRUE(waitShown("StartLevelWnd"));
        stop(std::string("start_window_") + name, "StartLevelWnd");
        click("StartLevelWnd", "btn_play");
        ASSERT_TRUE(waitForState("GameState"));
        // The start's own cascades can win a first level's small goal
        // before any move; the finished window then follows at once.
        ASSERT_TRUE(waitUntil(
            [&] {
                return level() &&
                       (level()->getFlowState() == Flow::Playing || level()->getFlowState() == Flow::Finished);
            }));
    }
    // Answers the lessons a level or a window opens with through their own
    // OK, as a player reads and closes each; a lesson comes a moment after
    // what starts it, or none does.
    void answerLessons() {
        M3::Tutorial* tutorial = M3::Tutorial::checkInstance();
        for (int round = 0; round < 4; ++round) {
            auto waiting = [&] {
                M3::Tutorial::Lesson* lesson = tutorial->getCurrentLesson();
                return lesson && lesson->mShown && lesson->mWindow && lesson->mWindow->mShown &&
                       lesson->mWindow->findChild("btn_ok");
            };
            for (int i = 0; i < 120 && !waiting(); ++i) {
                pass();
            }
            if (!waiting()) {
                return;
            }
            M3::Tutorial::Lesson* lesson = tutorial->getCurrentLesson();
            KX::UIWidget* box = lesson->mWindow;
            ASSERT_TRUE(waitUntil([&] { return box->mTransparency >= 1.0f; }, 30.0)) << box->mName;
            stop("lesson_" + std::to_string(lesson->mId), box->mName);
            click(box->mName, "btn_ok");
            // The OK may destroy the window: it is read only through a lesson
            // that is still current.
            ASSERT_TRUE(waitUntil(
                [&] {
                    return tutorial->getCurrentLesson() != lesson || !lesson->mWindow || !lesson->mWindow->mShown;
                },
                30.0))
                << "lesson " << lesson->mId << " stays after its OK";
            passes(10);
        }
    }
    void setGoals(int points, int moves) {
        for (M3::ILevelGoal* goal : level()->mGoals->getGoals()) {
            if (auto* score = dynamic_cast<M3::LevelGoalScoreNPoints*>(goal)) {
                score->mTarget = points;
            }
        }
        limitMoves(moves);
    }
    // A won level: the points goal lowered to what the first real move
    // scores, so that the walk does not hang on how the board falls.
    void winLevel() {
        const int score = level()->mLevelStats->mTotalScore;
        setGoals(score + 1, 20);
        playUntilEnd(20);
        ASSERT_TRUE(waitUntil([&] { return level()->getFlowState() == Flow::Finished; }))
            << "score " << level()->mLevelStats->mTotalScore << " of " << score + 1;
        ASSERT_TRUE(level()->mLevelWon) << "score " << level()->mLevelStats->mTotalScore << " of " << score + 1;
    }
    // A lost level: one real move against a goal it cannot reach.
    void loseLevel() {
        setGoals(1000000, 1);
        playUntilEnd(3);
        ASSERT_TRUE(waitUntil([&] { return level()->getFlowState() == Flow::Finished; }));
        ASSERT_FALSE(level()->mLevelWon);
        ASSERT_TRUE(waitShown("LevelFailedWnd"));
    }
    // A map window opened by its map button and closed by its own.
    void mapWindow(const char* button, const char* name, const char* close) {
        click("MapInterface", button);
        ASSERT_TRUE(waitShown(name)) << name;
        answerLessons();
        stop(std::string("map_") + name, name);
        click(name, close);
        ASSERT_TRUE(waitHidden(name)) << name << " stays after " << close;
        stop(std::string("map_after_") + name, "MapInterface");
    }

    // From the logo through the name entry, every main-menu window and the
    // story to the map; with switchModes also from full screen to a window
    // and back at the main menu.
    void walkToTheMap(bool switchModes) {
        // The logo, then a new player's name.
        ASSERT_TRUE(waitUntil([&] {
            return current() && std::string(current()->getName()) == "LogoState" && current()->isLoaded();
        }));
        passes(30);
        stop("logo", "");
        ASSERT_TRUE(waitForState("MainMenuState"));
        ASSERT_TRUE(waitShown("FirstProfileNameEditWindow")) << "at " << (current() ? current()->getName() : "no state");
        stop("name_entry", "FirstProfileNameEditWindow");
        type("tester");
        stop("name_typed", "FirstProfileNameEditWindow");
        click("FirstProfileNameEditWindow", "btn_ok");
        ASSERT_TRUE(waitHidden("FirstProfileNameEditWindow"));
        ASSERT_TRUE(waitShown("MainMenu"));
        stop("main_menu", "MainMenu");
        if (switchModes) {
            switchWindowModes();
            if (HasFatalFailure()) {
                return;
            }
        }

        // Every main-menu window and back.
        struct MenuWindow {
            const char* button;
            const char* name;
            const char* close;
            const char* state; // the credits are a state of their own
        };
        for (const MenuWindow& w : {MenuWindow{"btn_options", "OptionsWnd", "btn_ok", nullptr},
                                    MenuWindow{"btn_profiles", "UserDialog", "btn_close", nullptr},
                                    MenuWindow{"btn_how_to_play", "HowToPlayWnd", "btn_close", nullptr},
                                    MenuWindow{"btn_authors", "AuthorsWnd", "btn_close", "AuthorsState"}}) {
            const bool ownState = w.state != nullptr;
            click("MainMenu", w.button);
            if (ownState) {
                ASSERT_TRUE(waitForState(w.state)) << w.state;
            }
            ASSERT_TRUE(waitShown(w.name)) << w.name;
            stop(std::string("menu_") + w.name, w.name);
            click(w.name, w.close);
            if (ownState) {
                ASSERT_TRUE(waitForState("MainMenuState"));
            }
            ASSERT_TRUE(waitHidden(w.name)) << w.name;
            ASSERT_TRUE(waitShown("MainMenu"));
            stop(std::string("menu_after_") + w.name, "MainMenu");
        }

        // A new player sees the story first; each click leads on to the map.
        click("MainMenu", "btn_play");
        ASSERT_TRUE(waitForState("IntroState"));
        stop("intro", "");
        for (int i = 0; i < 12 && std::string(current()->getName()) == "IntroState"; ++i) {
            passes(150);
            clickAt(512, 384);
        }
        ASSERT_TRUE(waitForState("MapState"));
        passes(40);
        stop("map", "MapInterface");
        // Crystals gathered by the start's own cascades would win the first
        // level's small goal before play; at upgrade level 0 they add no points.
        M3::TolvaroProfileSystem::checkInstance()->getCurrentProfile()->mGamePlayParams.mEntitiesUpgrades
            .mEntityScoresPerCrystal = 0;
    }

    std::shared_ptr<KXTest::CapturedLines> mLog = std::make_shared<KXTest::CapturedLines>();
    std::string mPictures;
    int mStops = 0;
};

// From the logo through every main-menu window to the map, a level won and
// left through the finished window's own button, every map window, and out
// through the main menu's confirmation.
TEST_F(Tour, EveryScreenFromTheLogoToTheExitIsReachableReadableAndEscapable) {
    walkToTheMap(true);
    if (HasFatalFailure()) {
        return;
    }
    // A level's start window and a level won.
    ASSERT_NO_FATAL_FAILURE(startLevel("level_1_1_lvl"));
    stop("level_1_1", "");
    answerLessons();
    winLevel();
    ASSERT_TRUE(waitShown("FinishLevelWnd"));
    stop("level_won", "FinishLevelWnd");
    click("FinishLevelWnd", "btn_continue");
    ASSERT_TRUE(waitForState("MapState"));
    passes(40);
    stop("map_after_win", "MapInterface");

    // The map's own windows, each closed by its own button.
    mapWindow("btn_shop", "ShopWnd", "btn_close");
    mapWindow("btn_slot_machine", "SlotMachine", "btn_close");
    mapWindow("btn_achievements", "AchivWnd", "btn_close");
    mapWindow("btn_menu", "MapMenu", "btn_close");
    click("MapInterface", "btn_menu");
    ASSERT_TRUE(waitShown("MapMenu"));
    click("MapMenu", "btn_options");
    ASSERT_TRUE(waitShown("OptionsWnd"));
    stop("map_options", "OptionsWnd");
    click("OptionsWnd", "btn_close");
    ASSERT_TRUE(waitHidden("OptionsWnd"));
    stop("map_after_options", "");

    // Out through the main menu's confirmation.
    if (!isShown("MapMenu")) {
        click("MapInterface", "btn_menu");
        ASSERT_TRUE(waitShown("MapMenu"));
    }
    click("MapMenu", "btn_main_menu");
    ASSERT_TRUE(waitForState("MainMenuState"));
    ASSERT_TRUE(waitShown("MainMenu"));
    click("MainMenu", "btn_exit");
    ASSERT_TRUE(waitShown("ConfirnWnd"));
    stop("exit_question", "ConfirnWnd");
    click("ConfirnWnd", "btn_ok");
    EXPECT_TRUE(waitUntil([&] { return mGame->shouldQuit(); }, 30.0)) << "the game did not end";
}

// A level lost and left through the failed window's Map button, lost again
// and restarted from the window, lost once more and left through the Map
// button of the restarted level's failed window.
TEST_F(Tour, ALostLevelLeadsBackToTheMapAndRestartsFromItsFailedWindow) {
    walkToTheMap(false);
    if (HasFatalFailure()) {
        return;
    }
    ASSERT_NO_FATAL_FAILURE(startLevel("level_1_1_lvl"));
    answerLessons();
    loseLevel();
    stop("level_lost", "LevelFailedWnd");
    click("LevelFailedWnd", "btn_to_map");
    ASSERT_TRUE(waitForState("MapState"));
    stop("map_after_loss", "MapInterface");

    ASSERT_NO_FATAL_FAILURE(startLevel("level_1_1_lvl"));
    loseLevel();
    // Restart asks again through the level's start window.
    click("LevelFailedWnd", "btn_restart");
    ASSERT_TRUE(waitHidden("LevelFailedWnd"));
    ASSERT_TRUE(waitShown("StartLevelWnd"));
    stop("restart_window", "StartLevelWnd");
    click("StartLevelWnd", "btn_play");
    ASSERT_TRUE(waitUntil([&] { return level() && level()->getFlowState() == Flow::Playing; }));
    passes(30);
    stop("level_restarted", "");
    loseLevel();

    // The restarted level's failed window leads to the map as the first did.
    click("LevelFailedWnd", "btn_to_map");
    EXPECT_TRUE(reachState("MapState", 20, 30.0)) << "the restarted level's failed window does not answer";
}

} // namespace
