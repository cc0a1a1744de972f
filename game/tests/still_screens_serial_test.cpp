// Screens and windows left alone show no new frame: the window keeps its
// picture until something on it changes. Each screen is reached and each
// window opened as a player does, with real clicks in the game's window; once
// it has come fully in and its opening animation has run, the frames the game
// presents over two seconds are counted. The name window's caret blinks, and
// its window is presented only when it does. (The finished window leaves the
// board's top rows in sight, whose tokens play their idle animations.)
#include "played_game_fixture.h"

#include "game/core/level_goal.h"
#include "game/core/level_goals_controller.h"
#include "game/level/finish_level_ui.h"
#include "game/level/ingame_interface.h"
#include "game/level/level_failed_ui.h"
#include "game/screens/level_selection_menu.h"
#include "game/screens/map_interface.h"
#include "game/screens/map_state.h"
#include "game/shell/achivments_system.h"
#include "game/shell/profile.h"
#include "game/shell/tolvaro_profile_system.h"
#include "scene/scene_node.h"
#include "scene/text_scene_node.h"
#include "game/screens/tutorial.h"
#include "kx_d3d8.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Two seconds of the test clock: a window at rest shows nothing new in them;
// a blinking caret changes four times.
constexpr int kWatchedPasses = 60;
// A window's opening animation is over after a second and a half.
constexpr int kOpeningPasses = 45;

class StillScreens : public PlayedGame {
protected:
    // Every frame is drawn and presented, as the game's own loop does.
    int framesPerDrawing() const override { return 1; }
    // The presents made while the game runs `count` passes.
    uint64_t presentsOver(int count) {
        const uint64_t before = KXP::frameStatistics().presents;
        passes(count);
        return KXP::frameStatistics().presents - before;
    }
    void close(const std::string& name) {
        press(name, "btn_close");
        ASSERT_TRUE(waitUntil([&] {
            KX::UIWidget* w = findWindow(name);
            return !w || !w->mShown;
        }, 30.0)) << name << " stays open";
        passes(30);
    }
    // Opens a window from a button of another, watches it at rest and closes it.
    void expectStillWindow(const std::string& from, const char* button, const std::string& name) {
        SCOPED_TRACE(name);
        press(from, button);
        open(name, kOpeningPasses);
        if (HasFatalFailure()) {
            return;
        }
        EXPECT_EQ(presentsOver(kWatchedPasses), 0u) << name << " at rest presented new frames";
        close(name);
    }
};

class StillMainMenu : public StillScreens {
protected:
    const char* commandLine() const override { return ""; }
};

TEST_F(StillMainMenu, TheNameWindowPresentsOnlyForItsCaretAndTheMenuAndItsWindowsPresentNothingAtRest) {
    ASSERT_TRUE(reachState("MainMenuState", 30));
    // A new player is asked for a name; only the caret moves.
    open("FirstProfileNameEditWindow", kOpeningPasses);
    const uint64_t blinking = presentsOver(kWatchedPasses);
    EXPECT_GE(blinking, 3u) << "the caret does not blink";
    EXPECT_LE(blinking, 5u) << "the name window presents more than its caret's blinks";
    close("FirstProfileNameEditWindow");
    if (HasFatalFailure()) {
        return;
    }
    EXPECT_EQ(presentsOver(kWatchedPasses), 0u) << "the main menu at rest presented new frames";
    expectStillWindow("MainMenu", "btn_options", "OptionsWnd");
    expectStillWindow("MainMenu", "btn_how_to_play", "HowToPlayWnd");
    expectStillWindow("MainMenu", "btn_profiles", "UserDialog");
    expectStillWindow("MainMenu", "btn_exit", "ConfirnWnd");
}

class StillMap : public StillScreens {
protected:
    const char* commandLine() const override { return "StartMapState"; }
};

TEST_F(StillMap, TheMapAndItsWindowsPresentNothingAtRest) {
    reachMapWithLessonsSeen();
    if (HasFatalFailure()) {
        return;
    }
    passes(60);
    EXPECT_EQ(presentsOver(kWatchedPasses), 0u) << "the map at rest presented new frames";
    expectStillWindow("MapInterface", "btn_menu", "MapMenu");
    expectStillWindow("MapInterface", "btn_shop", "ShopWnd");
    expectStillWindow("MapInterface", "btn_slot_machine", "SlotMachine");
    expectStillWindow("MapInterface", "btn_achievements", "AchivWnd");
}

// Each room of the map, reached through the room buttons by a player who
// has opened every level and every temple, shows nothing new at rest once
// its temples have risen and the player's icon has landed.
TEST_F(StillMap, EveryRoomOfTheMapPresentsNothingAtRest) {
    reachMapWithLessonsSeen();
    if (HasFatalFailure()) {
        return;
    }
    M3::TolvaroProfileSystem* profiles = M3::TolvaroProfileSystem::checkInstance();
    M3::ProfileGameplayParams& params = profiles->getCurrentProfile()->mGamePlayParams;
    params.mLastUnlockedLevel = 120 + 21;
    params.mEntitiesUpgrades.mTotemRed = params.mEntitiesUpgrades.mTotemGreen = params.mEntitiesUpgrades.mTotemBlue =
        params.mEntitiesUpgrades.mTotemOrange = params.mEntitiesUpgrades.mTotemYellow = params.mEntitiesUpgrades.mTotemPurple =
            params.mEntitiesUpgrades.mTotemWhite = params.mEntitiesUpgrades.mBonusDynamite = params.mEntitiesUpgrades.mBonusCoins =
                params.mEntitiesUpgrades.mBonusAvailableMoves = params.mEntitiesUpgrades.mBonusLightning =
                    params.mEntitiesUpgrades.mBonusTime = params.mEntitiesUpgrades.mBonusColorBomb = 1;
    params.mGameCompleted = true;
    profiles->saveProfileData(profiles->mCurrentProfileID);
    M3::AppStateManager::checkInstance()->requestState("MainMenuState");
    ASSERT_TRUE(reachState("MainMenuState"));
    M3::AppStateManager::checkInstance()->requestState("MapState");
    ASSERT_TRUE(reachState("MapState"));
    auto* map = static_cast<M3::MapState*>(M3::AppStateManager::checkInstance()->findState("MapState"));
    M3::LevelSelectionMenu* menu = map->getLevelSelectionMenu();
    ASSERT_EQ(menu->getRoom(), 3) << "the map opens in the room of the furthest open level";
    const struct {
        const char* button;
        int room;
    } kWalk[] = {{nullptr, 3}, {"map_2_scene_xml", 2}, {"map_background_scene_xml", 1}};
    for (const auto& step : kWalk) {
        if (step.button) {
            AE::ISceneNode* button = menu->getMapScene()->findChild("buttons")->findChild(step.button);
            ASSERT_NE(button, nullptr) << step.button;
            const KX::Vector2<float> size = button->getSize();
            click(int(button->mWorldPosition.x + size.x / 2.0f), int(button->mWorldPosition.y + size.y / 2.0f));
            ASSERT_TRUE(waitUntil([&] { return !menu->isLoadingRoom() && menu->getRoom() == step.room; }, 60.0))
                << "room " << step.room << " does not open";
            ASSERT_TRUE(reachState("MapState"));
        }
        // The temples' rise takes 2.5 seconds, a level icon's hop less.
        passes(120);
        EXPECT_EQ(presentsOver(kWatchedPasses), 0u) << "room " << step.room << " of the map at rest presented new frames";
    }
}

class StillLevelEnd : public StillScreens {
protected:
    const char* commandLine() const override { return "StartGameState"; }

    // Plays the first level with its score goal at `points`, so that one move
    // wins it (1) or no move can (a score beyond reach with no moves left).
    KX::UIWidget* endWindow(bool won) {
        for (M3::Tutorial::Lesson* lesson : M3::Tutorial::checkInstance()->getLessons()) {
            lesson->mFinished = true;
        }
        playInPlaceOfTheStartupLevel("level_1_1_lvl");
        if (HasFatalFailure()) {
            return nullptr;
        }
        for (M3::ILevelGoal* goal : level()->mGoals->getGoals()) {
            if (auto* score = dynamic_cast<M3::LevelGoalScoreNPoints*>(goal)) {
                score->mTarget = won ? 1 : 1000000;
            }
        }
        if (!won) {
            limitMoves(0);
        }
        for (int i = 0; i < 300 && !settled(); ++i) {
            pass();
        }
        const std::optional<Move> move = findMove();
        if (!move) {
            ADD_FAILURE() << "no move on the board";
            return nullptr;
        }
        clickCell(move->ax, move->ay);
        clickCell(move->bx, move->by);
        M3::IngameInterface* windows = level()->mIngameInterface;
        KX::UIWidget* shown = nullptr;
        waitUntil([&] {
            KX::UIWidget* w = won ? windows->mFinishLevel->mWidget : windows->mLevelFailed->mWidget;
            shown = w && w->mShown && w->mVisible && w->mTransparency >= 1.0f ? w : nullptr;
            return shown != nullptr;
        });
        return shown;
    }

    void expectStillEndWindow(bool won) {
        KX::UIWidget* window = endWindow(won);
        ASSERT_NE(window, nullptr) << "the window never showed";
        // Its show animation and the counters' roll come to an end.
        for (int second = 0; second < 20 && presentsOver(30) != 0; ++second) {
        }
        EXPECT_EQ(presentsOver(kWatchedPasses), 0u) << window->mName << " at rest presented new frames";
    }
};

TEST_F(StillLevelEnd, TheFailedWindowPresentsNothingAtRest) { expectStillEndWindow(false); }

// The first win earns an achievement, whose strip slides down over the
// level-complete window and back up out of sight. Back on the map, once the
// strip has gone and the map has settled, nothing is presented any more: the
// map costs what it costs on a fresh start.
TEST_F(StillLevelEnd, TheMapPresentsNothingAtRestOnceAnAchievementHasBeenAnnounced) {
    ASSERT_NE(endWindow(true), nullptr) << "the level-complete window never showed";
    M3::AchivmentsSystem* achivments = M3::AchivmentsSystem::checkInstance();
    ASSERT_NE(achivments->mPopup, nullptr);
    AE::ISceneNode* strip = achivments->mPopup->findChild("popup");
    ASSERT_NE(strip, nullptr);
    const auto* title = dynamic_cast<const AE::TextSceneNode*>(achivments->mPopup->findChild("title"));
    ASSERT_NE(title, nullptr);
    // The strip comes into sight with the achievement's title.
    ASSERT_TRUE(waitUntil([&] { return strip->mVisible && strip->mWorldPosition.y >= 0.0f; }))
        << "no achievement strip came down";
    EXPECT_EQ(title->mDisplayText, L"First Steps");
    press("FinishLevelWnd", "btn_continue");
    ASSERT_TRUE(reachState("MapState"));
    ASSERT_TRUE(waitUntil([&] { return achivments->mPopupQueue.empty() && strip->mWorldPosition.y < -60.0f; }))
        << "the achievement strip stays in sight";
    // The next level's icon opens and the player's icon hops to it.
    for (int second = 0; second < 20 && presentsOver(30) != 0; ++second) {
    }
    EXPECT_EQ(presentsOver(kWatchedPasses), 0u) << "the map at rest after an achievement presented new frames";
}

} // namespace
