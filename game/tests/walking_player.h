// A player walking the campaign: the map and its windows, the start
// window, the lessons and the levels, each reached with real mouse clicks
// where the player sees them, on the fixture's test clock; and where each
// level of the campaign lies on the map.
#pragma once

#include "game/core/available_move.h"
#include "game/core/game_field_controller.h"
#include "game/core/level_goal.h"
#include "game/core/level_info.h"
#include "game/core/level_goals_controller.h"
#include "game/core/level_stats.h"
#include "game/core/game_field_level_loader.h"
#include "game/level/finish_level_ui.h"
#include "game/level/goal_slot_filler.h"
#include "game/level/in_game_ui.h"
#include "game/level/ingame_interface.h"
#include "game/level/level_failed_ui.h"
#include "game/core/level_mode.h"
#include "game/screens/level_selection_menu.h"
#include "game/screens/map_level.h"
#include "game/screens/map_scroller.h"
#include "game/screens/map_state.h"
#include "game/screens/start_level_ui.h"
#include "game/screens/tutorial.h"
#include "game/shell/achivments_system.h"
#include "game/shell/profile.h"
#include "game/shell/unlock_elements_manager.h"
#include "game/widgets/widget_component_helpers.h"
#include "played_game_fixture.h"
#include "shown_pictures.h"
#include "scene/scene_node.h"
#include "scene/text_scene_node.h"
#include "screen_fit.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace GameTest {

// Where a level of the campaign lies: rooms of 24, 24 and 22 levels, each
// room's levels numbered on from 60 times the room before it.
struct CampaignLevel {
    int number;
    std::string name() const { return "level_1_" + std::to_string(number) + "_lvl"; }
    int room() const { return number <= 24 ? 1 : number <= 48 ? 2 : 3; }
    int index() const { return (room() - 1) * 60 + number - (room() == 1 ? 1 : room() == 2 ? 25 : 49); }
    static const char* roomScene(int room) {
        return room == 1 ? "map_background_scene_xml" : room == 2 ? "map_2_scene_xml" : "map_3_scene_xml";
    }
};
constexpr int kCampaignLevels = 70;

// A player on the map and in the levels, clicking what they see.
class WalkingPlayer : public PlayedGame {
protected:
    const char* commandLine() const override { return "StartMapState"; }

    void SetUp() override {
        PlayedGame::SetUp();
        if (const char* dir = std::getenv("GLINTMOOR_WALK_DIR")) {
            mPictures = dir;
        }
        if (mGame) {
            mLog = std::make_unique<KXTest::LogCapture>();
        }
    }
    void TearDown() override {
        expectNoMissingContent("the walk's end");
        mLog.reset();
        PlayedGame::TearDown();
    }

    // The engine's lines of a resource or a marker the content lacks. A
    // staged element looks up the marker of the stage after the one it
    // plays to learn whether it survives; past stage 1 a missing one only
    // tells its last stage.
    static bool missingContent(const std::string& line) {
        static const char* const kMissing[] = {"ERROR: Can't find marker '", "WARNING: Failed to find '",
                                               "Failed to create sprite from ", "ERROR: Failed to load sprite "};
        const bool missing = std::any_of(std::begin(kMissing), std::end(kMissing),
                                         [&](const char* start) { return line.rfind(start, 0) == 0; });
        int stage = 0;
        return missing && !(std::sscanf(line.c_str(), "ERROR: Can't find marker 'destroy_stage%d'", &stage) == 1 &&
                            stage >= 2);
    }
    // Every such line heard since the last look, as a failure of `where`.
    void expectNoMissingContent(const std::string& where) {
        if (!mLog) {
            return;
        }
        for (const std::string& line : mLog->lines()) {
            EXPECT_FALSE(missingContent(line)) << where << ": " << line;
        }
        mLog->clear();
    }

    // The clock moves 1/20 s a frame, the most the board's integrator takes
    // in one frame: the walk plays as fast as the game lets it, frame by
    // frame, whatever the machine. Input goes first, through the main loop's
    // pass, as in the game's own loop.
    void step() override { pass(1.0 / 20.0); }
    // The walk looks at the screen only where it reads a window or takes a
    // picture, which draw a frame of their own.
    int framesPerDrawing() const override { return 64; }
    void steps(int count) {
        for (int i = 0; i < count; ++i) {
            step();
        }
    }

    KX::UIManager* ui() const { return KX::UIManager::checkInstance(); }
    M3::MapState* map() const {
        return static_cast<M3::MapState*>(M3::AppStateManager::checkInstance()->findState("MapState"));
    }
    M3::LevelSelectionMenu* menu() const { return map()->getLevelSelectionMenu(); }
    M3::ProfileGameplayParams& params() const {
        return M3::TolvaroProfileSystem::checkInstance()->getCurrentProfile()->mGamePlayParams;
    }
    std::string currentStateName() const {
        M3::IAppState* current = M3::AppStateManager::checkInstance()->getCurrentState();
        return current ? current->getName() : "no state";
    }

    // A point of the virtual screen in the window: a new profile plays full
    // screen, where the virtual screen is fitted into the window.
    void toWindow(int virtualX, int virtualY, int& x, int& y) const {
        int ax = 0, ay = 0, bx = 0, by = 0;
        KX::windowToVirtual(0, 0, ax, ay);
        KX::windowToVirtual(4096, 4096, bx, by);
        const float kx = float(bx - ax) / 4096.0f;
        const float ky = float(by - ay) / 4096.0f;
        x = int(std::lround((float(virtualX) - float(ax)) / kx));
        y = int(std::lround((float(virtualY) - float(ay)) / ky));
    }
    void moveTo(int virtualX, int virtualY) {
        int x = 0, y = 0;
        toWindow(virtualX, virtualY, x, y);
        mouse(SDL_MOUSEMOTION, x, y);
        steps(2);
    }
    void clickAt(int virtualX, int virtualY) {
        int x = 0, y = 0;
        toWindow(virtualX, virtualY, x, y);
        mouse(SDL_MOUSEMOTION, x, y);
        steps(2);
        mouse(SDL_MOUSEBUTTONDOWN, x, y);
        steps(2);
        mouse(SDL_MOUSEBUTTONUP, x, y);
        steps(2);
    }
    void clickCell(int x, int y) override {
        const KX::Vector2<float> screen = cellCentreOnScreen(x, y);
        clickAt(int(screen.x), int(screen.y));
    }
    void clickNode(AE::ISceneNode* node) {
        const KX::Vector2<float> size = AE::getNodeBoundsSize(node);
        clickAt(int(node->mWorldPosition.x + size.x / 2.0f), int(node->mWorldPosition.y + size.y / 2.0f));
    }

    static bool isShown(const KX::UIWidget* w) { return w && w->mShown && w->mVisible; }
    // The named window shown, its show animation run.
    bool waitShown(const std::string& name, double seconds = 60.0) {
        return waitUntil(
            [&] {
                const KX::UIWidget* w = findWindow(name);
                return isShown(w) && w->mTransparency >= 1.0f;
            },
            seconds);
    }
    // A click on a window's button where the player sees it; false when the
    // button is not there to be clicked.
    bool clickButton(KX::UIWidget* window, const char* button) {
        KX::UIWidget* b = window ? window->findChild(button) : nullptr;
        if (!b || !isShown(window) || !ui()->isWidgetReachable(b)) {
            return false;
        }
        const KX::Vector2<float> c = widgetCentre(b);
        clickAt(int(c.x), int(c.y));
        return true;
    }

    // How many pixels of the screen a window puts there: the frame with it,
    // against the frame with it hidden for a moment. The frames are drawn
    // with the clock standing still, so nothing else moves between.
    int drawnBy(KX::UIWidget* window) {
        runMainLoopPass();
        runMainLoopPass();
        const std::vector<uint32_t> with = frame();
        window->mVisible = false;
        runMainLoopPass();
        runMainLoopPass();
        const std::vector<uint32_t> without = frame();
        window->mVisible = true;
        runMainLoopPass();
        int changed = 0;
        for (size_t i = 0; i < with.size() && i < without.size(); ++i) {
            changed += pixelsNear(with[i], without[i], 24) ? 0 : 1;
        }
        return changed;
    }

    // The lesson on the screen, when it shows a window with its OK button.
    M3::Tutorial::Lesson* lessonWaitingForOk() const {
        M3::Tutorial::Lesson* lesson = M3::Tutorial::checkInstance()->getCurrentLesson();
        const bool waiting = lesson && lesson->mShown && !lesson->mFinished && lesson->mWindow &&
                             isShown(lesson->mWindow) && lesson->mWindow->findChild("btn_ok");
        return waiting ? lesson : nullptr;
    }
    // Reads and closes, through its OK, each lesson that comes up within a
    // moment, as a player does; a lesson shows a little after what starts it.
    void answerLessons(int waitSteps = 20) {
        M3::Tutorial* tutorial = M3::Tutorial::checkInstance();
        for (int round = 0; round < 4; ++round) {
            for (int i = 0; i < waitSteps && !lessonWaitingForOk(); ++i) {
                step();
            }
            M3::Tutorial::Lesson* lesson = lessonWaitingForOk();
            if (!lesson) {
                return;
            }
            KX::UIWidget* box = lesson->mWindow;
            ASSERT_TRUE(waitUntil([&] { return tutorial->getCurrentLesson() != lesson || box->mTransparency >= 1.0f; }));
            if (tutorial->getCurrentLesson() != lesson) {
                continue;
            }
            const int id = lesson->mId;
            ASSERT_GT(drawnBy(box), 2000) << "lesson " << id << "'s window is not seen; on screen: " << describeScreen();
            ASSERT_TRUE(clickButton(box, "btn_ok")) << "lesson " << id << "'s OK cannot be clicked";
            // The OK may destroy the window: it is read only through a
            // lesson that is still current.
            ASSERT_TRUE(waitUntil(
                [&] { return tutorial->getCurrentLesson() != lesson || !lesson->mWindow || !isShown(lesson->mWindow); },
                30.0))
                << "lesson " << id << " stays after its OK";
        }
    }

    // The windows the map brings up after a level (an unlocked booster or
    // totem, the keys, the game's end, their lessons), each closed by its
    // own button as a player closes it.
    void closeMapWindows() {
        for (int round = 0; round < 8; ++round) {
            steps(20);
            answerLessons(10);
            KX::UIWidget* top = nullptr;
            const std::vector<KX::UIWidget*>& shown = ui()->getShownWidgets();
            for (auto it = shown.rbegin(); it != shown.rend() && !top; ++it) {
                if (isShown(*it) && (*it)->mModal && (*it)->mTransparency > 0.0f) {
                    top = *it;
                }
            }
            if (!top) {
                return;
            }
            ASSERT_TRUE(waitUntil([&] { return top->mTransparency >= 1.0f || !isShown(top); }));
            const std::string name = top->mName;
            if (name == "EntityUnlockWnd") {
                expectPicturesInPlace(top, "the unlock window");
                expectNoEmptyBand(top, "the unlock window");
            }
            ASSERT_TRUE(clickButton(top, "btn_ok") || clickButton(top, "btn_close") ||
                        clickButton(top, "btn_continue"))
                << name << " is up on the map with no button to close it";
            // The button may destroy its window: it is read only while the
            // UI manager still has it.
            auto gone = [&] {
                const std::vector<KX::UIWidget*>& now = ui()->getShownWidgets();
                return std::find(now.begin(), now.end(), top) == now.end() || !isShown(top) ||
                       top->mTransparency <= 0.0f;
            };
            ASSERT_TRUE(waitUntil(gone, 30.0)) << name << " stays after its button";
        }
        FAIL() << "windows keep coming up on the map";
    }

    // A new player's way to the map: a name, Play, the story.
    void newPlayerToTheMap() {
        ASSERT_TRUE(reachState("MainMenuState"));
        ASSERT_TRUE(waitShown("FirstProfileNameEditWindow")) << "on screen: " << describeScreen();
        type("walker");
        ASSERT_TRUE(clickButton(findWindow("FirstProfileNameEditWindow"), "btn_ok"));
        ASSERT_TRUE(waitShown("MainMenu")) << "on screen: " << describeScreen();
        // The new player's settings are the defaults (full screen); the walk
        // keeps its window, once the switch has settled.
        ASSERT_TRUE(waitUntil([&] { return !isShown(findWindow("FirstProfileNameEditWindow")); }, 30.0));
        keepWindowMode();
        ASSERT_TRUE(waitForMode(startsFullScreen())) << "on screen: " << describeScreen();
        ASSERT_TRUE(clickButton(findWindow("MainMenu"), "btn_play"));
        ASSERT_TRUE(reachState("IntroState"));
        for (int i = 0; i < 20 && currentStateName() == "IntroState"; ++i) {
            steps(100);
            clickAt(512, 384);
        }
        ASSERT_TRUE(reachState("MapState")) << "on screen: " << describeScreen();
    }

    // The saved game of a player who has won every level before `first`
    // and read their lessons, the map opened again on it.
    void savedPlayerBefore(const CampaignLevel& first) {
        ASSERT_TRUE(reachState("MapState"));
        M3::Tutorial* tutorial = M3::Tutorial::checkInstance();
        tutorial->finishCurrentLessonIf({1001});
        M3::UnlockElementsManager* unlocks = M3::UnlockElementsManager::checkInstance();
        std::vector<std::string> before;
        for (int n = 1; n < first.number; ++n) {
            before.push_back(CampaignLevel{n}.name());
            uint8_t flags[M3::UnlockElementsManager::kFlagCount] = {};
            unlocks->unlockUpgradesForLevel(flags, before.back());
            unlocks->unlockElementsForLevel(before.back(), flags);
        }
        for (M3::Tutorial::Lesson* lesson : tutorial->getLessons()) {
            // The map's and the first levels' lessons, and those of every
            // level before.
            if (lesson->mLevelName.empty() ||
                std::find(before.begin(), before.end(), lesson->mLevelName) != before.end() ||
                lesson->mId == 1001 || lesson->mId == 1007) {
                lesson->mFinished = true;
            }
        }
        params().mGameStarted = true;
        params().mLastUnlockedLevel = first.index();
        M3::TolvaroProfileSystem* profiles = M3::TolvaroProfileSystem::checkInstance();
        profiles->saveProfilesList();
        profiles->saveProfileData(profiles->mCurrentProfileID);
        M3::AppStateManager::checkInstance()->requestState("MainMenuState");
        ASSERT_TRUE(reachState("MainMenuState"));
        M3::AppStateManager::checkInstance()->requestState("MapState");
        ASSERT_TRUE(reachState("MapState"));
    }

    // Into the level's room by the room buttons, one room at a time, when
    // the map shows another.
    void walkToRoom(int target) {
        // A won room's last level brings the player into the next room.
        waitUntil([&] { return !menu()->isChangingRoom(); });
        while (menu()->getRoom() != target && !HasFatalFailure()) {
            walkToNextRoom(menu()->getRoom() < target ? menu()->getRoom() + 1 : menu()->getRoom() - 1);
        }
    }
    void walkToNextRoom(int room) {
        AE::ISceneNode* buttons = menu()->getMapScene()->findChild("buttons");
        ASSERT_NE(buttons, nullptr);
        AE::ISceneNode* button = buttons->findChild(CampaignLevel::roomScene(room));
        ASSERT_NE(button, nullptr) << "room " << menu()->getRoom() << " has no button to room " << room;
        // The button stands still on the screen, where its picture is.
        const KX::Vector2<float> size = button->getSize();
        clickAt(int(button->mWorldPosition.x + size.x / 2.0f), int(button->mWorldPosition.y + size.y / 2.0f));
        ASSERT_TRUE(waitUntil([&] { return !menu()->isLoadingRoom() && menu()->getRoom() == room; }))
            << "room " << room << " does not open";
        ASSERT_TRUE(reachState("MapState"));
    }
    // The part of the virtual screen the window shows, less the edge arrows'
    // columns, where a click reaches the map.
    void clickableSpan(float& left, float& right) const {
        const auto [width, height] = shownWindowSize();
        int x0 = 0, x1 = 0, y = 0;
        KX::windowToVirtual(0, height / 2, x0, y);
        KX::windowToVirtual(width, height / 2, x1, y);
        const KX::UIWidget* arrow = findWindow("RightScrollButton");
        const float arrowWidth = arrow ? arrow->mSize.x : 0.0f;
        left = float(x0) + arrowWidth;
        right = float(x1) - arrowWidth;
    }
    // Drags the map, in steps short enough not to fling it, until the node
    // lies whole on the screen, clear of the edge arrows; false, with a
    // failure, when the map cannot bring it there.
    bool dragUntilClickable(AE::ISceneNode* node) {
        EXPECT_NE(node, nullptr);
        if (!node) {
            return false;
        }
        const M3::MapScroller* scroller = menu()->getScroller();
        float left = 0.0f, right = 0.0f;
        clickableSpan(left, right);
        const float width = AE::getNodeBoundsSize(node).x;
        for (int drags = 0; drags < 20; ++drags) {
            // A drag past either end springs back before the map rests.
            waitUntil([&] {
                return !scroller || (scroller->getVelocity() == 0.0f && scroller->getPosition() >= 0.0f &&
                                     scroller->getPosition() <= 1.0f);
            });
            const float x = node->mWorldPosition.x;
            if (x >= left && x + width <= right) {
                return true;
            }
            const float centre = (left + right) / 2.0f;
            const int distance = std::max(-480, std::min(480, int(centre - (x + width / 2.0f))));
            const int stride = distance > 0 ? 8 : -8;
            int at = distance > 0 ? 260 : 760;
            int wx = 0, wy = 0;
            toWindow(at, 250, wx, wy);
            mouse(SDL_MOUSEMOTION, wx, wy);
            steps(2);
            mouse(SDL_MOUSEBUTTONDOWN, wx, wy);
            steps(2);
            for (int moved = 0; std::abs(moved) < std::abs(distance); moved += stride) {
                at += stride;
                toWindow(at, 250, wx, wy);
                mouse(SDL_MOUSEMOTION, wx, wy);
                // A pass for the motion, then a frame that sees the
                // button held there.
                steps(2);
            }
            mouse(SDL_MOUSEBUTTONUP, wx, wy);
            steps(3);
        }
        ADD_FAILURE() << node->getParent()->mName << " cannot be dragged clear of the map's edges: it rests at x "
                      << node->mWorldPosition.x << " to " << node->mWorldPosition.x + width
                      << ", the map takes clicks from " << left << " to " << right;
        return false;
    }

    // What every achievement has reached, to see that none moves.
    static std::vector<int> achievementProgress() {
        std::vector<int> progress;
        M3::AchivmentsSystem* achievements = M3::AchivmentsSystem::checkInstance();
        for (const auto& entry : achievements->mAchivmentsList) {
            progress.push_back(entry.mAchivment ? entry.mAchivment->mCurrentPartID : -1);
        }
        return progress;
    }
    static bool treeVisible(const AE::ISceneNode* node) {
        for (const AE::ISceneNode* n = node; n; n = n->getParent()) {
            if (!n->mVisible) {
                return false;
            }
        }
        return node != nullptr;
    }
    // Whether the level's finished window shows its key goal as met: the
    // tick beside the key points.
    bool shownKeyGoalMet() const {
        M3::FinishLevelUI* finished = level()->mIngameInterface ? level()->mIngameInterface->mFinishLevel : nullptr;
        AE::ISceneNode* panel = finished && finished->mScene ? finished->mScene->findChild("additional_goal_panel") : nullptr;
        AE::ISceneNode* tick = panel ? panel->findChild("check_icon") : nullptr;
        return tick && treeVisible(tick);
    }
    // The score the level's panel shows.
    std::wstring shownScore() const {
        M3::InGameUI* panel = level()->mIngameInterface ? level()->mIngameInterface->mPanel : nullptr;
        auto* text = panel ? dynamic_cast<AE::TextSceneNode*>(panel->mScoreNode) : nullptr;
        return text ? text->mDisplayText : L"(no score shown)";
    }

    // What the start window of a level shows: its pictures in place, no
    // picture of the map peeking from under its frame, every goal that can
    // end the level and no goal of another level, and its numbers.
    void expectStartWindowShowsTheLevel(M3::StartLevelUI& startWindow, const std::string& name) {
        M3::StartLevelUI* start = &startWindow;
        expectPicturesInPlace(findWindow("StartLevelWnd"), name);
        expectNoEmptyBand(findWindow("StartLevelWnd"), name);
        expectNoSliverBeyondTheFrame(findWindow("StartLevelWnd"), menu()->getMapScene(), name);
        // The goals the start window names (or the mode's own panel).
        // A goal the window has a line for is named; a mode with a panel of
        // its own shows that instead, and a goal of another class (the path's)
        // has no line.
        const M3::LevelStartInfo& info = start->getStartInfo();
        const std::string& mode = info.mLevelModeName;
        const bool modePanel =
            mode == "LinesLevelMode" || mode == "QueueLevelMode" || mode == "TolvaroClassicLevelMode";
        static const std::vector<std::string> kNamedGoals = {"LevelGoalDestroyGameElementsByType",
                                                             "LevelGoalDestroyGameElementsByName",
                                                             "LevelGoalDestroyTokens",
                                                             "LevelGoalDestroyFireflys",
                                                             "LevelGoalDestroyTokenComponents",
                                                             "LevelGoalGatherCrystals",
                                                             "LevelGoalScoreNPoints"};
        const bool named = std::any_of(info.mGoalDefs.begin(), info.mGoalDefs.end(), [](const M3::LevelGoalDef& def) {
            return std::find(kNamedGoals.begin(), kNamedGoals.end(), def.mName) != kNamedGoals.end();
        });
        EXPECT_TRUE(modePanel || !named || !start->getGoalLines().empty()) << name << "'s start window names no goal";
        // A mode's own panel says what that mode asks of the player.
        static const std::map<std::string, const char*> kModeTexts = {{"LinesLevelMode", "WLG_MODE_LINES"},
                                                                      {"QueueLevelMode", "WLG_MODE_QUEUE"},
                                                                      {"TolvaroClassicLevelMode", "WLG_MODE_CLASSIC"}};
        // Every goal that can end the level is named: by the line the window
        // shows for its class, or by the mode's own panel, which stands for
        // the mode's end. A limit of moves has a line nowhere.
        for (const M3::LevelGoalDef& def : info.mGoalDefs) {
            EXPECT_TRUE(goalShownAtStart(def.mName, modePanel, *start))
                << name << "'s start window does not show its goal " << def.mName
                << "; on screen: " << describeScreen();
        }
        expectStartNumbers(*start, name);
        const auto modeText = kModeTexts.find(mode);
        if (modeText != kModeTexts.end()) {
            EXPECT_TRUE(showsTextOfKey(start->getWidget(), modeText->second))
                << name << "'s start window does not say " << modeText->second << "; on screen: " << describeScreen();
        }
        // Every goal picture the panel shows stands for a goal of this level.
        AE::ISceneNode* panel = shownGoalPanel(*start);
        AE::ISceneNode* goalsPanel = panel ? panel->findChild("goals_panel") : nullptr;
        AE::ISceneNode* icons = goalsPanel ? goalsPanel->findChild("icon") : nullptr;
        std::vector<ShownPicture> goalPictures;
        collectPictures(icons ? icons : panel, goalPictures);
        for (const ShownPicture& picture : goalPictures) {
            const bool ofTheLevel = std::any_of(start->getGoalLines().begin(), start->getGoalLines().end(),
                                                [&](const auto& l) {
                                                    return l.mIconName == picture.node || l.mGoalClass == picture.node;
                                                }) ||
                                    std::any_of(info.mGoalDefs.begin(), info.mGoalDefs.end(),
                                                [&](const M3::LevelGoalDef& def) { return def.mName == picture.node; });
            EXPECT_TRUE(ofTheLevel) << name << "'s start window pictures " << picture.node
                                    << ", no goal of the level; on screen: " << describeScreen();
        }
    }

    // From the map through the level's icon, its start window and Play,
    // until the level is played; true when it is.
    bool openLevel(const CampaignLevel& walked) {
        const std::string name = walked.name();
        walkToRoom(walked.room());
        if (HasFatalFailure()) {
            return false;
        }
        M3::MapLevel* icon = menu()->findLevel(name);
        EXPECT_NE(icon, nullptr) << name << " is not on the map of room " << walked.room();
        if (!icon || !icon->getClickNode()) {
            return false;
        }
        EXPECT_EQ(icon->getIndex(), walked.index()) << name;
        EXPECT_TRUE(icon->mUnlocked) << name << " is locked";
        if (!dragUntilClickable(icon->getClickNode())) {
            return false;
        }
        const KX::Vector2<float> clickedAt = icon->getClickNode()->mWorldPosition;
        clickNode(icon->getClickNode());
        // Where the interface saw the pointer of that click.
        const KX::Vector2<float> seenAt = ui()->getPCController()->mMousePosition;
        M3::StartLevelUI* start = menu()->getStartLevelUI();
        if (!waitShown("StartLevelWnd", 30.0)) {
            const M3::MapScroller* scroller = menu()->getScroller();
            std::ostringstream seen;
            seen << "which is now at (" << icon->getClickNode()->mWorldPosition.x << ", "
                 << icon->getClickNode()->mWorldPosition.y << "), " << AE::getNodeBoundsSize(icon->getClickNode()).x
                 << " by " << AE::getNodeBoundsSize(icon->getClickNode()).y << "; the map at "
                 << (scroller ? scroller->getPosition() : -1.0f)
                 << (scroller && scroller->isMoved() ? ", dragged" : "") << ", the level last unlocked "
                 << params().mLastUnlockedLevel << " (this one " << icon->getIndex() << "), the game "
                 << (mGame->isActive() ? "active" : "not active") << "; on screen: " << describeScreen();
            // A second click, once the state above is read, tells a click
            // lost on its way from one the map turns away.
            clickNode(icon->getClickNode());
            const bool secondOpens = static_cast<bool>(waitShown("StartLevelWnd", 30.0));
            ADD_FAILURE() << "the start window of " << name << " does not show after a click on its icon at ("
                          << clickedAt.x << ", " << clickedAt.y << ") (the pointer seen at (" << seenAt.x << ", "
                          << seenAt.y << "), the icon " << (icon->mEnabled ? "enabled" : "not enabled")
                          << "; a second click " << (secondOpens ? "opens it" : "does not") << "), " << seen.str();
            return false;
        }
        EXPECT_EQ(map()->getSelectedLevel(), name);
        expectStartWindowShowsTheLevel(*start, name);
        answerLessons();
        if (HasFatalFailure()) {
            return false;
        }
        mAchievementsBefore = achievementProgress();
        if (!clickButton(start->getWidget(), "btn_play")) {
            ADD_FAILURE() << "Play of " << name << "'s start window cannot be clicked; on screen: " << describeScreen();
            return false;
        }
        if (!reachState("GameState") || !level()) {
            ADD_FAILURE() << "Play on " << name << "'s start window opens no level; on screen: " << describeScreen();
            return false;
        }
        EXPECT_EQ(level()->getLevelName(), name);
        if (!waitUntil([&] { return level()->getFlowState() >= Flow::Playing; })) {
            ADD_FAILURE() << name << " does not start; flow state " << int(level()->getFlowState());
            return false;
        }
        return true;
    }

    // The simple player of the level checker: the open move that lines up
    // the most tokens, ties drawn at random, within the cells a lesson
    // leaves open.
    std::optional<Move> simpleMove(std::mt19937& random) const {
        auto* swaps = static_cast<M3::GameFieldControllerSwap*>(level()->mSwapController);
        M3::AvailableMoveList moves;
        swaps->findAvailableMoves(level()->mField, moves, level()->mField->mGravityDirection);
        const M3::IGameFieldController* controller = level()->mCurrentController;
        auto open = [&](int x, int y) {
            if (!controller || !controller->mRestricted) {
                return true;
            }
            for (const M3::CellArea& area : controller->mAllowedAreas) {
                if (x >= area.x0 && x <= area.x1 && y >= area.y0 && y <= area.y1) {
                    return true;
                }
            }
            return false;
        };
        int best = 0;
        std::vector<int> ties;
        for (int i = 0; i < moves.mCount; ++i) {
            const M3::AvailableMove& m = moves.mMoves[i];
            if (!open(m.mCell.x, m.mCell.y) || !open(m.mCell.x + m.mDirection.x, m.mCell.y + m.mDirection.y)) {
                continue;
            }
            if (m.mGroup.mCount > best) {
                best = m.mGroup.mCount;
                ties.clear();
            }
            if (m.mGroup.mCount == best) {
                ties.push_back(i);
            }
        }
        if (ties.empty()) {
            return std::nullopt;
        }
        const M3::AvailableMove& m = moves.mMoves[ties[random() % ties.size()]];
        return Move{m.mCell.x, m.mCell.y, m.mCell.x + m.mDirection.x, m.mCell.y + m.mDirection.y};
    }
    bool quiet() const {
        Flow::TokenCensus census;
        level()->countTokens(census);
        auto* swaps = static_cast<M3::GameFieldControllerSwap*>(level()->mSwapController);
        return census.tokens > 0 && census.canFall == 0 && census.byState[M3::TokenResting] == census.tokens &&
               swaps->mPendingSwapCount == 0;
    }
    // Frames until the board has rested a moment or the level ends; a board
    // that never rests (a creature walking, a queue rolling) is played on.
    void waitQuiet() {
        int still = 0;
        for (int frame = 0; frame < 120 && still < 6 && level()->getFlowState() == Flow::Playing; ++frame) {
            step();
            still = quiet() ? still + 1 : 0;
        }
    }

    // Plays the level with real clicks until it ends; the moves made.
    int playToEnd(const CampaignLevel& walked, int attempt) {
        std::mt19937 random(unsigned(walked.number * 7919 + attempt));
        int moves = 0;
        bool checkedStart = false;
        double gameSeconds = 0.0;
        // A path level ends only when its creature is home: the level
        // checker's simple player needs up to some 200 moves for it.
        while (level()->getFlowState() == Flow::Playing && moves < 1000 && gameSeconds < 3000.0) {
            answerLessons(2);
            if (HasFatalFailure()) {
                return moves;
            }
            waitQuiet();
            gameSeconds += 1.0;
            if (level()->getFlowState() != Flow::Playing) {
                break;
            }
            if (!checkedStart) {
                checkedStart = true;
                checkLevelStart(walked);
            }
            const std::optional<Move> move = simpleMove(random);
            if (!move || !level()->mIngameInterface->isFieldEnabled()) {
                steps(20);
                gameSeconds += 1.0;
                continue;
            }
            clickCell(move->ax, move->ay);
            clickCell(move->bx, move->by);
            ++moves;
        }
        // Out of moves a timed level runs its clock down; then the ending.
        EXPECT_TRUE(waitUntil([&] { return level()->getFlowState() == Flow::Finished; }, 600.0))
            << walked.name() << " does not end after " << moves << " moves; flow state "
            << int(level()->getFlowState()) << "; on screen: " << describeScreen();
        return moves;
    }

    // Whether the start window shows a goal of this class: its line is the
    // one the goals panel shows (the panel has room for one), or the level
    // has a mode panel, which says what ends the mode.
    bool goalShownAtStart(const std::string& goalClass, bool modePanel, const M3::StartLevelUI& start) const {
        static const std::vector<std::string> kTimes = {"LevelGoalFinishInNSeconds", "LevelGoalPlayNSeconds"};
        const auto& lines = start.getGoalLines();
        const auto line = std::find_if(lines.begin(), lines.end(),
                                       [&](const auto& l) { return l.mGoalClass == goalClass; });
        if (line == lines.end()) {
            // A mode's own panel shows a time limit by its clock; a goal
            // line says that its goal must be met before the time runs out.
            const bool time = std::find(kTimes.begin(), kTimes.end(), goalClass) != kTimes.end();
            if (time && !modePanel && !lines.empty()) {
                const std::wstring& said = KX::TextManager::checkInstance()->getText(lines.back().mTextKey.c_str());
                return showsTextOfKey(start.getWidget(), lines.back().mTextKey.c_str()) &&
                       said.find(L"before the time runs out") != std::wstring::npos;
            }
            AE::ISceneNode* panel = shownGoalPanel(start);
            return modePanel && time && panel && treeVisible(panel->findChild(goalClass.c_str()));
        }
        return modePanel || showsTextOfKey(start.getWidget(), line->mTextKey.c_str());
    }
    static AE::ISceneNode* shownGoalPanel(const M3::StartLevelUI& start) {
        AE::ISceneNode* scene = start.getWidget() ? M3::sceneOfWidget(start.getWidget()) : nullptr;
        AE::ISceneNode* panel = scene ? scene->findChild(start.getShownGoalPanel().c_str()) : nullptr;
        return treeVisible(panel) ? panel : nullptr;
    }
    // Whether the panel in play shows a goal that can end the level: a slot
    // for what it counts, the clock for a time, the score for points, the
    // creature walking its path for the path's end.
    bool goalShownInPlay(const M3::ILevelGoal* goal, const M3::InGameUI& panel) const {
        const std::string type = goal->getTypeName();
        M3::GoalSlotFiller::GoalView view;
        if (M3::GoalSlotFiller::describe(goal, view)) {
            return true;  // the slots are counted on their own
        }
        if (type == "LevelGoalFinishInNSeconds" || type == "LevelGoalPlayNSeconds") {
            return panel.mTimerNode && treeVisible(panel.mTimerNode) && panel.mTimerNode->findChild("label") &&
                   treeVisible(panel.mTimerNode->findChild("label"));
        }
        if (type == "LevelGoalScoreNPoints") {
            return panel.mScoreNode && treeVisible(panel.mScoreNode);
        }
        return type == "PathGoal";
    }

    static std::wstring shownText(const AE::ISceneNode* node) {
        const auto* text = dynamic_cast<const AE::TextSceneNode*>(node);
        return text && treeVisible(node) ? text->mDisplayText : L"(not shown)";
    }
    static std::wstring number(int value) { return std::to_wstring(value); }
    // The points a panel's short form stands for: "2K" is 2000; -1 for
    // anything that is not a number.
    static int pointsOf(const std::wstring& shown) {
        int value = 0;
        wchar_t unit[4] = {};
        const int read = std::swscanf(shown.c_str(), L"%d%3ls", &value, unit);
        if (read == 1) {
            return value;
        }
        return read == 2 && std::wstring(unit) == L"K" ? value * 1000 : -1;
    }
    bool keyLevelDone(const std::string& name) const {
        const auto& done = params().mCompletedKeyLevelsList;
        return std::find(done.begin(), done.end(), name) != done.end();
    }

    // The numbers the start window gives: the score to reach and the extra
    // goal's points, each exactly, under captions that tell them apart.
    void expectStartNumbers(M3::StartLevelUI& start, const std::string& name) const {
        const M3::LevelStartInfo& info = start.getStartInfo();
        AE::ISceneNode* scene = start.getWidget() ? M3::sceneOfWidget(start.getWidget()) : nullptr;
        AE::ISceneNode* two = scene ? scene->findChild("two_goal") : nullptr;
        AE::ISceneNode* one = scene ? scene->findChild("one_goal") : nullptr;
        AE::ISceneNode* panel = treeVisible(two) ? two : treeVisible(one) ? one : nullptr;
        if (!panel) {
            return;  // a mode's own panel
        }
        AE::ISceneNode* goals = panel->findChild("goals_panel");
        const auto& lines = start.getGoalLines();
        if (!lines.empty() && lines.back().mGoalClass == "LevelGoalScoreNPoints") {
            for (const M3::LevelGoalDef& def : info.mGoalDefs) {
                if (def.mName == "LevelGoalScoreNPoints") {
                    EXPECT_EQ(shownText(goals ? goals->findChild("count_text") : nullptr), number(lines.back().mCount))
                        << name << "'s start window does not give its score to reach";
                }
            }
        }
        const bool extra = info.mAdditionalGoalPoints > 0 && !keyLevelDone(name);
        AE::ISceneNode* additional = two ? two->findChild("additional_goals_panel") : nullptr;
        EXPECT_EQ(treeVisible(additional), extra) << name << "'s start window and its extra goal";
        if (extra && additional) {
            EXPECT_EQ(shownText(additional->findChild("count_text")), number(info.mAdditionalGoalPoints))
                << name << "'s start window does not give the extra goal's exact points";
            const std::wstring caption = shownText(additional->findChild("title"));
            EXPECT_NE(caption, shownText(goals ? goals->findChild("text") : nullptr))
                << name << "'s start window names its goal and its extra goal alike";
            EXPECT_EQ(caption, KX::TextManager::checkInstance()->getText("WLG_ADDITIONAL_GOAL"))
                << name << "'s extra goal has no caption of its own";
        }
    }
    // The numbers the panel gives in play: the score to reach in the slot
    // after the counted goals, the extra goal's points exactly.
    void expectPanelNumbers(const M3::InGameUI& panel) const {
        if (level()->mGoals) {
            for (const M3::ILevelGoal* goal : level()->mGoals->getGoals()) {
                const auto* score = dynamic_cast<const M3::LevelGoalScoreNPoints*>(goal);
                if (!score || !panel.mGoalsNode) {
                    continue;
                }
                bool named = false;
                for (AE::ISceneNode* slot : panel.mGoalsNode->getChildren()) {
                    named = named || (treeVisible(slot->findChild("LevelGoalScoreNPoints")) &&
                                      shownText(slot->findChild("value")) == number(score->mTarget));
                }
                EXPECT_TRUE(named) << "the score to reach, " << score->mTarget << ", is not shown in play";
            }
        }
        AE::ISceneNode* scene = M3::sceneOfWidget(panel.mPanel);
        AE::ISceneNode* extra = scene ? scene->findChild("additional_goal") : nullptr;
        const int points = additionalGoalPoints();
        const bool expected = points > 0 && !keyLevelDone(level()->getLevelName());
        EXPECT_EQ(treeVisible(extra), expected) << "the extra goal in play";
        if (expected && extra) {
            EXPECT_EQ(pointsOf(shownText(extra->findChild("agoal_text"))), points)
                << "the extra goal shows " << narrow(shownText(extra->findChild("agoal_text"))) << " for " << points;
        }
    }

    // What the player sees when the level is open to the first move.
    void checkLevelStart(const CampaignLevel& walked) {
        SCOPED_TRACE(walked.name() + " before its first move");
        picture(walked, "start");
        EXPECT_GT(level()->mField->getWidth() * level()->mField->getHeight(), 0);
        Flow::TokenCensus census;
        level()->countTokens(census);
        EXPECT_GT(census.tokens, 0) << "no tokens on the board";
        M3::InGameUI* panel = level()->mIngameInterface->mPanel;
        ASSERT_NE(panel, nullptr);
        if (!level()->mLevelMode->mUnlimited && level()->mGoals) {
            // Every goal that counts things on the board has a slot the
            // player sees.
            size_t counted = 0;
            bool score = false;
            for (const M3::ILevelGoal* goal : level()->mGoals->getGoals()) {
                M3::GoalSlotFiller::GoalView view;
                counted += M3::GoalSlotFiller::describe(goal, view) ? 1 : 0;
                score = score || dynamic_cast<const M3::LevelGoalScoreNPoints*>(goal);
            }
            // The score to reach follows them in a slot of its own.
            counted += score ? 1 : 0;
            size_t shown = 0;
            if (treeVisible(panel->mGoalsNode)) {
                for (const AE::ISceneNode* slot : panel->mGoalsNode->getChildren()) {
                    const auto& parts = slot->getChildren();
                    shown += std::any_of(parts.begin(), parts.end(), [](const AE::ISceneNode* part) {
                        return treeVisible(part);
                    }) ? 1 : 0;
                }
            }
            const size_t slots = panel->mGoalsNode ? panel->mGoalsNode->getChildren().size() : 0;
            EXPECT_EQ(shown, std::min(counted, slots)) << "goals shown in the panel";
        }
        if (level()->mGoals) {
            for (const M3::ILevelGoal* goal : level()->mGoals->getGoals()) {
                EXPECT_TRUE(goalShownInPlay(goal, *panel)) << "the goal " << goal->getTypeName()
                                                           << " ends the level and is not shown in play";
            }
        }
        expectPanelNumbers(*panel);
        EXPECT_EQ(level()->mLevelStats->mTotalScore, 0) << "points before the first move";
        EXPECT_EQ(shownScore(), L"0") << "the panel's score before the first move";
        EXPECT_EQ(achievementProgress(), mAchievementsBefore) << "an achievement before the first move";
    }

    // The level's end window, read and left to the map; whether it was won.
    bool leaveThroughEndWindow(const CampaignLevel& walked) {
        const bool won = level()->mLevelWon;
        const bool unlimited = level()->mLevelMode->mUnlimited;
        const char* expected = won && !unlimited ? "FinishLevelWnd"
                               : unlimited       ? "UnlimitedLevelFailedWnd"
                                                 : "LevelFailedWnd";
        if (!waitShown(expected, 60.0)) {
            ADD_FAILURE() << walked.name() << (won ? " won" : " lost") << " without " << expected
                          << "; on screen: " << describeScreen();
            return won;
        }
        picture(walked, won ? "won" : "lost");
        // The window's score is the panel's: the level ended once its last
        // cascade had scored.
        const M3::IngameInterface* in = level()->mIngameInterface;
        AE::ISceneNode* endScene = won && !unlimited ? (in->mFinishLevel ? in->mFinishLevel->mScene : nullptr)
                                                     : (in->mLevelFailed ? in->mLevelFailed->mScene : nullptr);
        EXPECT_EQ(shownText(endScene ? endScene->findChild("score_value") : nullptr), shownScore())
            << expected << " of " << walked.name() << " and the panel beside it";
        EXPECT_EQ(shownScore(), number(level()->mLevelStats->mTotalScore)) << "the panel under " << expected;
        expectPicturesInPlace(findWindow(expected), walked.name());
        expectNoEmptyBand(findWindow(expected), walked.name());
        // An endless mode's level ends, won or not, in the failed window's
        // variant that says the level is over, not lost.
        const char* title = won && !unlimited ? "FINISH_LEVEL_TITLE" : unlimited ? "LEVEL_OVER_TITLE" : "LEVEL_FAILED_TITLE";
        EXPECT_TRUE(showsTextOfKey(findWindow(expected), title))
            << expected << " of " << walked.name() << " does not say " << title << "; on screen: " << describeScreen();
        if (won && !unlimited) {
            // The key goes with the tick the window shows beside the key
            // points, decided by the score when the level was won; tokens
            // still falling may add points to the score shown after it.
            const int points = additionalGoalPoints();
            const auto& keys = params().mCompletedKeyLevelsList;
            const bool keyed = std::find(keys.begin(), keys.end(), walked.name()) != keys.end();
            if (points > 0 && shownKeyGoalMet()) {
                EXPECT_TRUE(keyed) << walked.name() << " shows its " << points
                                   << " key points reached, and no key is in the profile";
            }
        }
        KX::UIWidget* window = findWindow(expected);
        EXPECT_TRUE(clickButton(window, won && !unlimited ? "btn_continue" : "btn_to_map"))
            << expected << " has no way to the map";
        if (!reachState("MapState")) {
            ADD_FAILURE() << expected << " does not lead to the map; on screen: " << describeScreen();
        }
        return won;
    }

    // Plays the level from the map until it ends, and once more when it was
    // lost, as a player tries again. A lost level is an end as good as a won
    // one (its failed window leads back to the map); the walk then goes on as
    // a player who has won it, since winning is the level checker's to show.
    void walkLevel(const CampaignLevel& walked) {
        SCOPED_TRACE(walked.name());
        // What the map and the levels before needed is told apart from this
        // level's own.
        expectNoMissingContent("before " + walked.name());
        struct Checked {
            WalkingPlayer* walker;
            std::string where;
            ~Checked() { walker->expectNoMissingContent(where); }
        } checked{this, walked.name()};
        constexpr int kTries = 2;
        for (int attempt = 0; attempt < kTries; ++attempt) {
            if (!openLevel(walked) || HasFatalFailure()) {
                return;
            }
            if (level()->getFlowState() == Flow::Playing) {
                playToEnd(walked, attempt);
            }
            if (HasFatalFailure() || level()->getFlowState() != Flow::Finished) {
                return;
            }
            const bool won = leaveThroughEndWindow(walked);
            closeMapWindows();
            if (HasFatalFailure()) {
                return;
            }
            if (won || params().mLastUnlockedLevel > walked.index()) {
                return;
            }
        }
        std::printf("%s was lost in %d tries; the walk goes on as a player who won it\n", walked.name().c_str(),
                    kTries);
        std::fflush(stdout);
        CampaignLevel next{walked.number + 1};
        if (next.number <= kCampaignLevels) {
            savedPlayerBefore(next);
        }
    }

    // What the player has on the screen, for a failure message.
    std::string describeScreen() const {
        std::string text = "state " + currentStateName();
        for (KX::UIWidget* w : ui()->getShownWidgets()) {
            if (isShown(w)) {
                text += ", window " + w->mName;
            }
        }
        if (const M3::Tutorial::Lesson* lesson = M3::Tutorial::checkInstance()->getCurrentLesson()) {
            text += ", lesson " + std::to_string(lesson->mId) + (lesson->mShown ? " shown" : " waiting");
        }
        if (ui()->getPCController()->mUseInputRect) {
            const int32_t* r = ui()->getPCController()->mInputRect;
            text += ", input held to (" + std::to_string(r[0]) + ", " + std::to_string(r[1]) + ")-(" +
                    std::to_string(r[2]) + ", " + std::to_string(r[3]) + ")";
        }
        return text;
    }

    void picture(const CampaignLevel& walked, const char* moment) const {
        if (mPictures.empty()) {
            return;
        }
        char number[8];
        std::snprintf(number, sizeof(number), "%02d", walked.number);
        writeFrame(mPictures + "/level_" + number + "_" + moment + ".png");
    }

    std::string mPictures;
    std::unique_ptr<KXTest::LogCapture> mLog;
    std::vector<int> mAchievementsBefore;
};

} // namespace GameTest
