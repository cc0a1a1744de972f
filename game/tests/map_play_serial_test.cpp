// End to end: "StartMapState" opens the map of levels in the game's own
// window; a real SDL mouse click on the first level opens its start window,
// an SDL click on its play button starts the level in the game state, SDL
// clicks swap tokens until the level is won; back on the map the next level
// is open and the saved profile says so. The game must be the active window
// to run its frames, so this test runs alone.
#include "game/core/camera.h"
#include "game/core/game_field.h"
#include "game/core/game_field_token.h"
#include "game/level/game_state.h"
#include "game/level/finish_level_ui.h"
#include "game/level/ingame_interface.h"
#include "game/level/level_stats_ext.h"
#include "game/level/match3_game_extension.h"
#include "game/screens/lesson_mask.h"
#include "game/screens/level_selection_menu.h"
#include "game/screens/map_interface.h"
#include "game/screens/map_level.h"
#include "game/screens/map_state.h"
#include "game/screens/start_level_ui.h"
#include "game/screens/tutorial.h"
#include "game/shell/app_input_event.h"
#include "game/shell/app_state_manager.h"
#include "game/app/game_application.h"
#include "game/shell/profile.h"
#include "game/shell/tolvaro_profile_system.h"
#include "game/widgets/widget_component_helpers.h"
#include "job_manager.h"
#include "kx_platform.h"
#include "scene/scene_node.h"
#include "scene/text_scene_node.h"
#include "system/win32/main_window.h"
#include "played_game_fixture.h"
#include "shown_texts.h"
#include "test_support.h"
#include "ui/ui_widget.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <utility>
#include <vector>

namespace {

class MapPlay : public PlayedGame {
protected:
    const char* commandLine() const override { return "StartMapState"; }

    M3::MapState* map() const {
        return static_cast<M3::MapState*>(M3::AppStateManager::checkInstance()->findState("MapState"));
    }
    void clickCell(int x, int y) override {
        const KX::Vector2<float> screen = cellCentreOnScreen(x, y);
        click(static_cast<int>(screen.x), static_cast<int>(screen.y));
    }
    void clickLevelIcon(const std::string& name) {
        M3::MapLevel* level = map()->getLevelSelectionMenu()->findLevel(name);
        ASSERT_NE(level, nullptr) << name;
        AE::ISceneNode* icon = level->getClickNode();
        ASSERT_NE(icon, nullptr) << name;
        const KX::Vector2<float> size = AE::getNodeBoundsSize(icon);
        click(int(icon->mWorldPosition.x + size.x / 2.0f), int(icon->mWorldPosition.y + size.y / 2.0f));
    }
    M3::ProfileGameplayParams& progress() const {
        return M3::TolvaroProfileSystem::checkInstance()->getCurrentProfile()->mGamePlayParams;
    }

    // From the map, through the first level's start window, into its play.
    void startFirstLevel() {
        reachMapWithLessonsSeen();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_FALSE(map()->getLevelSelectionMenu()->findLevel("level_1_2_lvl")->mUnlocked);
        clickLevelIcon("level_1_1_lvl");
        M3::StartLevelUI* window = map()->getLevelSelectionMenu()->getStartLevelUI();
        ASSERT_TRUE(window->isVisible());
        passes(30);
        KX::UIWidget* play = window->getWidget()->findChild("btn_play");
        ASSERT_NE(play, nullptr);
        const KX::Vector2<float> corner = play->getAbsolutePosition();
        click(int(corner.x + (play->mCustomRect.left + play->mCustomRect.right) / 2.0f),
              int(corner.y + (play->mCustomRect.top + play->mCustomRect.bottom) / 2.0f));
        ASSERT_TRUE(waitForState("GameState"));
        ASSERT_TRUE(waitUntil([&] { return level()->getFlowState() == Flow::Playing; }));
    }
    // One pass after each move: the play stops as the goals are reached.
    void winTheLevel() {
        playMoves(40, [&] { return biggestMove(); }, [] { return false; }, 1);
        ASSERT_TRUE(level()->mLevelWon) << "the moves did not win the level: " << shownNow();
    }
    // Started again on the same saves, the map shows the first level won:
    // the second level opens, and the counter shows the player's crystals.
    void expectFirstLevelWonAfterRestart(int crystals) {
        ASSERT_TRUE(waitForState("MapState"));
        M3::LevelSelectionMenu* menu = map()->getLevelSelectionMenu();
        EXPECT_TRUE(menu->findLevel("level_1_2_lvl")->mUnlocked) << "the won level's win was lost";
        EXPECT_EQ(progress().mLastUnlockedLevel, 1);
        EXPECT_EQ(progress().mCrystalsCount, crystals) << "the level's crystals were lost";
        passes(60);
        const auto* counter = dynamic_cast<const AE::TextSceneNode*>(map()->getMapInterface()->findNode("cristals_text"));
        ASSERT_NE(counter, nullptr);
        EXPECT_EQ(std::string(counter->mText.begin(), counter->mText.end()), std::to_string(crystals));
        clickLevelIcon("level_1_2_lvl");
        EXPECT_TRUE(menu->getStartLevelUI()->isVisible()) << "the second level does not open: " << shownNow();
        EXPECT_EQ(map()->getSelectedLevel(), "level_1_2_lvl");
        // Handled once: the next start has nothing left to unlock.
        EXPECT_EQ(progress().mWonLevelToUnlock, "");
    }

    // Wins the first level from the map with real moves and closes the
    // game's window as its close button (or Alt+F4) does: during the end's
    // animation, or on the level-complete window. Started again, the map
    // shows the level won: the second level is open, and the level's
    // crystals are the player's.
    void winFirstLevelAndCloseTheWindow(bool duringTheEnd) {
        startFirstLevel();
        ASSERT_FALSE(HasFatalFailure());
        const int crystalsBefore = progress().mCrystalsCount;
        winTheLevel();
        ASSERT_FALSE(HasFatalFailure());
        if (duringTheEnd) {
            ASSERT_EQ(level()->getFlowState(), Flow::Ending) << "the end's animation has already played";
        } else {
            KX::UIWidget* complete = level()->mIngameInterface->mFinishLevel->mWidget;
            ASSERT_NE(complete, nullptr);
            ASSERT_TRUE(waitUntil([&] { return complete->mShown && complete->mTransparency >= 1.0f; }))
                << "no level-complete window";
        }
        const int crystalsWon = static_cast<const M3::LevelStatsExt*>(level()->mLevelStats)->mCrystalCount;

        SDL_Event close = {};
        close.type = SDL_WINDOWEVENT;
        close.window.windowID = windowId();
        close.window.event = SDL_WINDOWEVENT_CLOSE;
        SDL_PushEvent(&close);
        bool running = true;
        for (int i = 0; i < 50 && running; ++i) {
            running = runMainLoopPass();
        }
        ASSERT_FALSE(running) << "the close did not end the game";

        // Started again on the same saves.
        TearDown();
        SetUp();
        expectFirstLevelWonAfterRestart(crystalsBefore + crystalsWon);
    }

    // Set where the game is to be killed (as kill -9 does) after the first
    // pass that finds its level won; the file gets the crystals the player
    // then has, the level's own with those from before it.
    std::string mKillWhenWonNote;
    int mCrystalsBeforeLevel = 0;
    void afterPass() override {
        const M3::AppStateManager* states = M3::AppStateManager::instance();
        if (mKillWhenWonNote.empty() || !states || !states->findState("GameState") || !level() || !level()->mLevelWon) {
            return;
        }
        const int crystals = static_cast<const M3::LevelStatsExt*>(level()->mLevelStats)->mCrystalCount;
        std::ofstream(mKillWhenWonNote) << mCrystalsBeforeLevel + crystals;
        raise(SIGKILL);
    }
};

TEST_F(MapPlay, FromTheMapThroughTheStartWindowToAWonLevelAndBack) {
    ASSERT_TRUE(waitForState("MapState"));
    ASSERT_TRUE(mGame->isActive());
    M3::LevelSelectionMenu* menu = map()->getLevelSelectionMenu();
    ASSERT_NE(menu, nullptr);
    M3::MapLevel* first = menu->findLevel("level_1_1_lvl");
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->mUnlocked);
    EXPECT_FALSE(menu->findLevel("level_1_2_lvl")->mUnlocked);
    // A new player's first visit opens the map's first lesson, which leaves
    // only the first level clickable.
    M3::Tutorial* tutorial = M3::Tutorial::checkInstance();
    ASSERT_NE(tutorial->getCurrentLesson(), nullptr);
    EXPECT_EQ(tutorial->getCurrentLesson()->mId, 1001);
    passes(40);
    EXPECT_TRUE(tutorial->getCurrentLesson()->mShown);
    EXPECT_FALSE(menu->findLevel("level_1_2_lvl")->mEnabled);

    // The first level's icon, where the player sees it.
    AE::ISceneNode* icon = first->getClickNode();
    ASSERT_NE(icon, nullptr);
    const KX::Vector2<float> size = AE::getNodeBoundsSize(icon);
    click(int(icon->mWorldPosition.x + size.x / 2.0f), int(icon->mWorldPosition.y + size.y / 2.0f));
    M3::StartLevelUI* window = menu->getStartLevelUI();
    ASSERT_TRUE(window->isVisible());
    EXPECT_EQ(map()->getSelectedLevel(), "level_1_1_lvl");
    ASSERT_FALSE(window->getGoalLines().empty());
    EXPECT_EQ(window->getGoalLines()[0].mTextKey, "WLG_GOAL_TYPE3");
    EXPECT_EQ(window->getGoalLines()[0].mCount, 2000);
    passes(30);


    // Play: an SDL click in the middle of the layout's play button.
    ASSERT_NE(window->getWidget(), nullptr);
    EXPECT_TRUE(window->getWidget()->mShown);
    KX::UIWidget* play = window->getWidget()->findChild("btn_play");
    ASSERT_NE(play, nullptr);
    ASSERT_TRUE(play->mCustomRectEnabled);
    const KX::Vector2<float> corner = play->getAbsolutePosition();
    const KX::Vector2<float> centre(corner.x + (play->mCustomRect.left + play->mCustomRect.right) / 2.0f,
                                    corner.y + (play->mCustomRect.top + play->mCustomRect.bottom) / 2.0f);
    ASSERT_TRUE(window->getWidget()->hitTest(centre));
    click(int(centre.x), int(centre.y));
    EXPECT_FALSE(window->isVisible());
    ASSERT_TRUE(waitForState("GameState"));
    ASSERT_NE(level(), nullptr);
    EXPECT_EQ(level()->getLevelName(), "level_1_1_lvl");

    for (int i = 0; i < 200 && level()->getFlowState() != Flow::Playing; ++i) {
        pass();
    }
    ASSERT_EQ(level()->getFlowState(), Flow::Playing);
    EXPECT_TRUE(tutorial->findLesson(1001)->mFinished) << "the level click ended the map lesson";

    // The first level welcomes the player with a window; its OK button leads
    // on to the swap lesson, which the first move ends.
    for (int i = 0; i < 120 && !(tutorial->getCurrentLesson() && tutorial->getCurrentLesson()->mShown); ++i) {
        pass();
    }
    ASSERT_NE(tutorial->getCurrentLesson(), nullptr);
    ASSERT_EQ(tutorial->getCurrentLesson()->mId, 1101);
    ASSERT_NE(tutorial->getCurrentLesson()->mWindow, nullptr);
    KX::UIWidget* ok = tutorial->getCurrentLesson()->mWindow->findChild("btn_ok");
    ASSERT_NE(ok, nullptr);
    const KX::Vector2<float> okCorner = ok->getAbsolutePosition();
    click(int(okCorner.x + ok->getSize().x / 2.0f), int(okCorner.y + ok->getSize().y / 2.0f));
    ASSERT_NE(tutorial->getCurrentLesson(), nullptr);
    EXPECT_EQ(tutorial->getCurrentLesson()->mId, 1102);
    passes(30);
    // The swap lesson's hole frames the board where the player sees it,
    // whatever the board camera's zoom.
    {
        const M3::LessonMask* mask = tutorial->getCurrentLesson()->mMask;
        ASSERT_NE(mask, nullptr);
        const M3::LessonMask::Hole* hole = mask->findHole("BoardHole");
        ASSERT_NE(hole, nullptr);
        const M3::GameField* field = level()->mField;
        const M3::Camera* camera = field->getCamera();
        ASSERT_NE(camera, nullptr);
        const KX::Vector2<float> boardCorner = camera->mTransform.transformPoint(field->cellToWorld(0, 0));
        const KX::Vector2<float> boardFar =
            camera->mTransform.transformPoint(field->cellToWorld(field->getWidth(), field->getHeight()));
        EXPECT_NEAR(hole->mRect.left, boardCorner.x, 1.0f);
        EXPECT_NEAR(hole->mRect.top, boardCorner.y, 1.0f);
        EXPECT_NEAR(hole->mRect.right, boardFar.x, 1.0f);
        EXPECT_NEAR(hole->mRect.bottom, boardFar.y, 1.0f);
    }
    playBiggestMoves(20);
    for (int i = 0; i < 600 && level()->getFlowState() != Flow::Finished; ++i) {
        pass();
    }
    ASSERT_EQ(level()->getFlowState(), Flow::Finished);
    ASSERT_TRUE(level()->mLevelWon);

    // The level finished window's continue button is not built yet: the
    // player's way back to the map is asked for here.
    M3::AppStateManager::checkInstance()->requestState("MapState");
    ASSERT_TRUE(waitForState("MapState"));
    menu = map()->getLevelSelectionMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->findLevel("level_1_2_lvl")->mUnlocked);

    // The second level's icon answers a quick click, shorter than a frame.
    AE::ISceneNode* second = menu->findLevel("level_1_2_lvl")->getClickNode();
    ASSERT_NE(second, nullptr);
    const KX::Vector2<float> secondSize = AE::getNodeBoundsSize(second);
    const int sx = int(second->mWorldPosition.x + secondSize.x / 2.0f);
    const int sy = int(second->mWorldPosition.y + secondSize.y / 2.0f);
    mouse(SDL_MOUSEMOTION, sx, sy);
    mouse(SDL_MOUSEBUTTONDOWN, sx, sy);
    mouse(SDL_MOUSEBUTTONUP, sx, sy);
    passes(6);
    ASSERT_TRUE(menu->getStartLevelUI()->isVisible()) << "the start window of the second level";
    EXPECT_EQ(map()->getSelectedLevel(), "level_1_2_lvl");
    M3::TolvaroProfileSystem* profiles = M3::TolvaroProfileSystem::checkInstance();
    EXPECT_EQ(profiles->getCurrentProfile()->mGamePlayParams.mLastUnlockedLevel, 1);

    // What the disk holds, read back.
    profiles->getCurrentProfile()->mGamePlayParams.mLastUnlockedLevel = -1;
    ASSERT_TRUE(profiles->loadProfilesList());
    ASSERT_NE(profiles->getCurrentProfile(), nullptr);
    ASSERT_TRUE(profiles->loadProfileData(profiles->mCurrentProfileID));
    EXPECT_EQ(profiles->getCurrentProfile()->mGamePlayParams.mLastUnlockedLevel, 1);
    // The lessons seen are remembered with the profile.
    for (int id : {1001, 1101, 1102}) {
        EXPECT_TRUE(tutorial->findLesson(id)->mFinished) << "lesson " << id;
    }
    EXPECT_FALSE(tutorial->findLesson(1016)->mFinished);
}

// The first lesson darkens the map round the first level: the square its
// hole cuts from the shade must not show as a paler square round the icon.
TEST_F(MapPlay, TheFirstLessonsHoleDarkensIntoTheShadeWithoutAnEdge) {
    ASSERT_TRUE(waitForState("MapState"));
    M3::Tutorial* tutorial = M3::Tutorial::checkInstance();
    ASSERT_NE(tutorial->getCurrentLesson(), nullptr);
    ASSERT_EQ(tutorial->getCurrentLesson()->mId, 1001);
    const M3::LessonMask* mask = tutorial->getCurrentLesson()->mMask;
    ASSERT_NE(mask, nullptr);
    ASSERT_TRUE(waitUntil([&] { return tutorial->getCurrentLesson()->mShown && mask->getProgress() >= 1.0f; }));
    passes(5);
    const M3::LessonMask::Hole* hole = mask->findHole("LevelHole");
    ASSERT_NE(hole, nullptr);
    const std::vector<uint32_t> shown = frame();
    ASSERT_FALSE(shown.empty());
    // Mean brightness (the three channels summed) of a 6 x 6 block.
    auto block = [&](int left, int top) {
        int sum = 0;
        for (int y = top; y < top + 6; ++y) {
            for (int x = left; x < left + 6; ++x) {
                const uint32_t p = shown[size_t(y) * 1024 + size_t(x)];
                sum += int(p & 0xFF) + int((p >> 8) & 0xFF) + int((p >> 16) & 0xFF);
            }
        }
        return sum / 36;
    };
    const int l = int(hole->mRect.left), t = int(hole->mRect.top);
    const int r = int(hole->mRect.right), b = int(hole->mRect.bottom);
    ASSERT_TRUE(l >= 8 && t >= 8 && r <= 1016 && b <= 760) << "the hole lies on the screen";
    // Each corner of the square just inside it and, diagonally beside it,
    // the shade just outside.
    const int corners[4][4] = {{l + 1, t + 1, l - 7, t - 7}, {r - 7, t + 1, r + 1, t - 7},
                               {l + 1, b - 7, l - 7, b + 1}, {r - 7, b - 7, r + 1, b + 1}};
    for (const auto& c : corners) {
        const int inside = block(c[0], c[1]);
        const int outside = block(c[2], c[3]);
        EXPECT_LE(std::abs(inside - outside), std::max(12, outside / 5))
            << "at " << c[0] << ", " << c[1] << ": " << inside << " inside the hole's square, " << outside << " beside it";
    }
    // The icon itself shows through, brighter than the shade round it.
    const M3::MapLevel* first = map()->getLevelSelectionMenu()->findLevel("level_1_1_lvl");
    ASSERT_NE(first, nullptr);
    AE::ISceneNode* icon = first->getClickNode();
    const KX::Vector2<float> size = AE::getNodeBoundsSize(icon);
    const int middle = block(int(icon->mWorldPosition.x + size.x / 2.0f) - 3, int(icon->mWorldPosition.y + size.y / 2.0f) - 3);
    EXPECT_GT(middle, block(l + 1, t + 1) * 3 / 2) << "the level's icon is darkened";
}

TEST_F(MapPlay, AWonLevelIsKeptWhenTheWindowClosesDuringItsEnd) { winFirstLevelAndCloseTheWindow(true); }

TEST_F(MapPlay, AWonLevelIsKeptWhenTheWindowClosesOnTheLevelCompleteWindow) { winFirstLevelAndCloseTheWindow(false); }

// Killed in the frame its level is won, the game has already saved the win
// with the crystals gathered: started again, the map shows both.
TEST_F(MapPlay, AWonLevelIsKeptWhenTheGameIsKilledAsItIsWon) {
    // The killed game runs in a program started afresh, alone on the display.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Started again for the kill, the test finds this game's saves here.
    setenv("GLINTMOOR_TEST_KILLED_SAVES", getenv("XDG_DATA_HOME"), 0);
    const std::string saves = getenv("GLINTMOOR_TEST_KILLED_SAVES");
    const std::string note = saves + "/crystals-when-killed";
    TearDown();
    EXPECT_EXIT(
        {
            setenv("XDG_DATA_HOME", saves.c_str(), 1);
            SetUp();
            startFirstLevel();
            if (!HasFatalFailure()) {
                mCrystalsBeforeLevel = progress().mCrystalsCount;
                mKillWhenWonNote = note;
                winTheLevel();
            }
        },
        ::testing::KilledBySignal(SIGKILL), "");
    GTEST_FLAG_SET(death_test_style, style);
    unsetenv("GLINTMOOR_TEST_KILLED_SAVES");
    SetUp();
    const std::string crystals = KXTest::readFile(note);
    ASSERT_FALSE(crystals.empty()) << "the game was not killed at its win";
    expectFirstLevelWonAfterRestart(std::stoi(crystals));
}

// The start window's booster panel as the player meets it: the pointer over
// an unlocked booster brings up its popup with that booster's title, another
// booster changes it, and a locked one or the open window leaves it away.
TEST_F(MapPlay, PointingAtAnUnlockedBoosterShowsItsPopup) {
    reachMapWithLessonsSeen();
    if (HasFatalFailure()) {
        return;
    }
    M3::Profile* profile = M3::TolvaroProfileSystem::checkInstance()->getCurrentProfile();
    ASSERT_NE(profile, nullptr);
    M3::ProfileGameplayParams::Unlocks& unlocks = profile->mGamePlayParams.mUnlocks;
    unlocks.mRushModeBooster = false; // kind 0, "booster1"
    unlocks.mTimeBooster = true;      // kind 3, "booster4"
    unlocks.mBombBooster = true;      // kind 4, "booster5"

    M3::LevelSelectionMenu* menu = map()->getLevelSelectionMenu();
    AE::ISceneNode* icon = menu->findLevel("level_1_1_lvl")->getClickNode();
    ASSERT_NE(icon, nullptr);
    const KX::Vector2<float> size = AE::getNodeBoundsSize(icon);
    click(int(icon->mWorldPosition.x + size.x / 2.0f), int(icon->mWorldPosition.y + size.y / 2.0f));
    M3::StartLevelUI* window = menu->getStartLevelUI();
    ASSERT_TRUE(window->isVisible());
    passes(30);

    AE::ISceneNode* scene = M3::sceneOfWidget(window->getWidget());
    ASSERT_NE(scene, nullptr);
    AE::ISceneNode* panel = scene->findChild("booster_selection_panel");
    ASSERT_NE(panel, nullptr);
    // Where the player sees a booster's button: the middle of its node.
    auto pointAt = [&](int n) {
        AE::ISceneNode* booster = panel->findChild("booster" + std::to_string(n));
        AE::ISceneNode* button = booster ? booster->findChild("btn_select_booster") : nullptr;
        EXPECT_NE(button, nullptr) << n;
        if (!button) {
            return;
        }
        const KX::Vector2<float> extent = AE::getNodeBoundsSize(button);
        mouse(SDL_MOUSEMOTION, int(button->mWorldPosition.x + extent.x / 2.0f),
              int(button->mWorldPosition.y + extent.y / 2.0f));
        passes(40);
    };
    // The popup's title as shown, or "" when it is not on screen.
    auto shownTitle = [&]() {
        for (const GameTest::ShownText& t : GameTest::shownTexts(*KX::UIManager::checkInstance())) {
            if (t.node == "booster_title" && !t.text.empty()) {
                return GameTest::narrow(t.text);
            }
        }
        return std::string();
    };

    EXPECT_EQ(shownTitle(), "") << "no popup before the pointer is on a booster";
    pointAt(4);
    const std::string time = shownTitle();
    EXPECT_NE(time, "") << "the time booster's popup";
    EXPECT_EQ(time.find("!ERROR!"), std::string::npos) << time;
    pointAt(5);
    const std::string bomb = shownTitle();
    EXPECT_NE(bomb, "");
    EXPECT_NE(bomb, time) << "the bomb's own title";
    pointAt(1);
    EXPECT_EQ(shownTitle(), "") << "a locked booster shows no popup, and the shown one goes";
    pointAt(4);
    EXPECT_EQ(shownTitle(), time);
    mouse(SDL_MOUSEMOTION, 2, 2);
    passes(40);
    EXPECT_EQ(shownTitle(), "") << "the pointer off the boosters takes the popup away";
}

} // namespace
