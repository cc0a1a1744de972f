// End to end through the game's own window and real SDL mouse events: a
// player near the end of the first room wins its last level, is brought
// into the second room and opens its first level; a player at the
// campaign's last level wins it and the game-complete window comes up on the
// map; a player who left a level of an earlier room comes back to that room.
// The profile is set up as a saved game of that player would be. The
// game must be the active window to run its frames, so this test runs alone.
#include "game/core/game_element.h"
#include "game/core/game_field_cell.h"
#include "game/core/game_field_token_component.h"
#include "game/core/game_field_token_component_def.h"
#include "game/core/level_mode.h"
#include "game/level/bottle_level_mode.h"
#include "game/level/firefly.h"
#include "game/level/firefly_level_mode.h"
#include "game/level/lines_level_mode.h"
#include "game/level/path_level_mode.h"
#include "game/level/queue_ball.h"
#include "game/level/queue_level_mode.h"
#include "game/level/tolvaro_classic_level_mode.h"
#include "game/screens/entity_unlock_wnd.h"
#include "game/screens/level_selection_menu.h"
#include "game/screens/map_level.h"
#include "game/screens/map_player_icon.h"
#include "game/screens/map_scroll_button.h"
#include "game/screens/map_scroller.h"
#include "game/screens/map_state.h"
#include "game/widgets/message_wnd.h"
#include "game/screens/start_level_ui.h"
#include "game/screens/tutorial.h"
#include "game/shell/profile.h"
#include "played_game_fixture.h"
#include "scene/marker.h"
#include "scene/scene_node.h"
#include "ui/ui_widget.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

class MapRooms : public PlayedGame {
protected:
    const char* commandLine() const override { return "StartMapState"; }

    M3::MapState* map() const {
        return static_cast<M3::MapState*>(M3::AppStateManager::checkInstance()->findState("MapState"));
    }
    M3::LevelSelectionMenu* menu() const { return map()->getLevelSelectionMenu(); }
    M3::ProfileGameplayParams& params() const {
        return M3::TolvaroProfileSystem::checkInstance()->getCurrentProfile()->mGamePlayParams;
    }

    // The saved game of a player whose furthest open level has this index,
    // who has seen every lesson; the map is opened again on it.
    void savedPlayerAt(int lastUnlockedLevel) {
        ASSERT_TRUE(waitForState("MapState"));
        M3::Tutorial* tutorial = M3::Tutorial::checkInstance();
        tutorial->finishCurrentLessonIf({1001});
        for (M3::Tutorial::Lesson* lesson : tutorial->getLessons()) {
            lesson->mFinished = true;
        }
        params().mLastUnlockedLevel = lastUnlockedLevel;
        M3::TolvaroProfileSystem* profiles = M3::TolvaroProfileSystem::checkInstance();
        profiles->saveProfilesList();
        profiles->saveProfileData(profiles->mCurrentProfileID);
        // The player comes back to the map from the main menu.
        M3::AppStateManager::checkInstance()->requestState("MainMenuState");
        passes(2);
        ASSERT_TRUE(waitForState("MainMenuState"));
        M3::AppStateManager::checkInstance()->requestState("MapState");
        passes(2);
        ASSERT_TRUE(waitForState("MapState"));
    }

    void clickNode(AE::ISceneNode* node) {
        const KX::Vector2<float> size = AE::getNodeBoundsSize(node);
        click(int(node->mWorldPosition.x + size.x / 2.0f), int(node->mWorldPosition.y + size.y / 2.0f));
    }
    void clickWidget(KX::UIWidget* widget) {
        ASSERT_NE(widget, nullptr);
        const KX::Vector2<float> corner = widget->getAbsolutePosition();
        KX::Vector2<float> centre(corner.x + widget->getSize().x / 2.0f, corner.y + widget->getSize().y / 2.0f);
        if (widget->mCustomRectEnabled) {
            centre = KX::Vector2<float>(corner.x + (widget->mCustomRect.left + widget->mCustomRect.right) / 2.0f,
                                        corner.y + (widget->mCustomRect.top + widget->mCustomRect.bottom) / 2.0f);
        }
        click(int(centre.x), int(centre.y));
    }

    // From the map: the map dragged until the level's icon is well on the
    // screen, a click on it and Play in its start window; true once the
    // level is being played.
    bool openFromMap(M3::MapLevel* level) {
        const std::string name = level->mName;
        for (int drags = 0; drags < 20; ++drags) {
            const float x = level->getClickNode()->mWorldPosition.x + 32.0f;
            if (x > 150.0f && x < 850.0f) {
                break;
            }
            // Steps short enough that the map follows the mouse without a
            // fling, far from the icons, the buttons and the edges.
            const int distance = std::max(-480, std::min(480, int(500.0f - x)));
            const int step = distance > 0 ? 8 : -8;
            int at = distance > 0 ? 260 : 760;
            mouse(SDL_MOUSEMOTION, at, 250);
            passes(2);
            mouse(SDL_MOUSEBUTTONDOWN, at, 250);
            passes(2);
            for (int moved = 0; std::abs(moved) < std::abs(distance); moved += step) {
                at += step;
                mouse(SDL_MOUSEMOTION, at, 250);
                pass();
            }
            mouse(SDL_MOUSEBUTTONUP, at, 250);
            passes(3);
        }
        // An icon under an edge's scroll arrow is brought in by holding
        // the arrow, as a player does: a click there scrolls the map.
        for (bool right : {true, false}) {
            M3::MapScrollButton* arrow = menu()->getScrollButton(right);
            const M3::MapScrollButton::Box& hover = arrow->getHoverBox();
            auto underArrow = [&] {
                AE::ISceneNode* icon = level->getClickNode();
                const float x = icon->mWorldPosition.x + AE::getNodeBoundsSize(icon).x / 2.0f;
                return x >= hover.left - 40.0f && x <= hover.right + 40.0f;
            };
            if (!underArrow()) {
                continue;
            }
            const M3::MapScrollButton::Box& box = arrow->getArrowBox();
            const int ax = int((box.left + box.right) / 2.0f);
            const int ay = int((box.top + box.bottom) / 2.0f);
            mouse(SDL_MOUSEMOTION, ax, ay);
            passes(10);
            mouse(SDL_MOUSEBUTTONDOWN, ax, ay);
            for (int held = 0; held < 300 && underArrow(); ++held) {
                pass();
            }
            mouse(SDL_MOUSEBUTTONUP, ax, ay);
            mouse(SDL_MOUSEMOTION, 500, 250);
            passes(10);
        }
        clickNode(level->getClickNode());
        M3::StartLevelUI* window = menu()->getStartLevelUI();
        EXPECT_TRUE(window->isVisible()) << name;
        EXPECT_EQ(map()->getSelectedLevel(), name);
        passes(30);
        clickWidget(window->getWidget()->findChild("btn_play"));
        const ::testing::AssertionResult opened = waitForState("GameState");
        if (!opened || !this->level()) {
            ADD_FAILURE() << "no level state for " << name << ": " << opened.message();
            return false;
        }
        EXPECT_EQ(this->level()->getLevelName(), name);
        for (int i = 0; i < 300 && this->level()->getFlowState() != Flow::Playing; ++i) {
            pass();
        }
        return this->level()->getFlowState() == Flow::Playing;
    }
    // Into the room whose scene is named, by its button on the map.
    void walkToRoom(const std::string& scene, int room) {
        AE::ISceneNode* buttons = menu()->getMapScene()->findChild("buttons");
        ASSERT_NE(buttons, nullptr);
        AE::ISceneNode* button = buttons->findChild(scene);
        ASSERT_NE(button, nullptr) << scene;
        const KX::Vector2<float> size = button->getSize();
        click(int(button->mWorldPosition.x + size.x / 2.0f), int(button->mWorldPosition.y + size.y / 2.0f));
        // The room loads on a job, which holds the test clock: its time is
        // the machine's.
        ASSERT_TRUE(this->waitOn([&] { return !menu()->isLoadingRoom() && menu()->getRoom() == room; }, 20.0,
                                 [this] { this->pass(); }, false))
            << "room " << room;
        passes(5);
    }
    // How many pixels of two frames differ clearly.
    static int changedPixels(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
        int changed = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
            for (int shift : {0, 8, 16}) {
                if (std::abs(int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF)) > 24) {
                    ++changed;
                    break;
                }
            }
        }
        return changed;
    }
    // The tokens of the board whose top component passes the test.
    std::vector<M3::GameFieldToken*> tokens(const std::function<bool(const char*)>& wanted) const {
        std::vector<M3::GameFieldToken*> found;
        M3::GameField* field = level()->mField;
        for (int y = 0; y < field->getHeight(); ++y) {
            for (int x = 0; x < field->getWidth(); ++x) {
                M3::GameFieldCell* cell = field->getCell(x, y);
                M3::GameFieldToken* token = cell ? cell->mToken : nullptr;
                M3::GameFieldTokenComponent* top =
                    token && token->mComponentCount > 0 ? token->mComponents[token->mComponentCount - 1] : nullptr;
                if (top && top->mDef && wanted(top->mDef->mName.c_str())) {
                    found.push_back(token);
                }
            }
        }
        return found;
    }
    // The scenes of the board's game elements.
    std::vector<AE::ISceneNode*> elementScenes() const {
        std::vector<AE::ISceneNode*> scenes;
        for (M3::IGameElement* element : level()->mField->getElements()) {
            if (element->mScene) {
                scenes.push_back(element->mScene);
            }
        }
        return scenes;
    }
    // The pixels a level's own pieces put on the screen: the frame with
    // them, against the frame with them hidden for a moment. The frames are
    // drawn with the clock standing still, so nothing else moves between.
    int drawnBy(const std::vector<AE::ISceneNode*>& scenes, const std::vector<M3::GameFieldToken*>& pieces) {
        runMainLoopPass();
        runMainLoopPass();
        const std::vector<uint32_t> with = frame();
        std::vector<float> scales;
        for (AE::ISceneNode* scene : scenes) {
            scene->setVisible(false);
        }
        for (M3::GameFieldToken* token : pieces) {
            scales.push_back(token->mDrawScale);
            token->mDrawScale = 0.0f;
        }
        runMainLoopPass();
        runMainLoopPass();
        const std::vector<uint32_t> without = frame();
        for (AE::ISceneNode* scene : scenes) {
            scene->setVisible(true);
        }
        for (size_t i = 0; i < pieces.size(); ++i) {
            pieces[i]->mDrawScale = scales[i];
        }
        return changedPixels(with, without);
    }

    // From the map: a click on the level's icon, Play in its start window,
    // then the biggest move until the level ends. Back on the map after it.
    // Returns whether the level was won.
    bool playFromMap(const std::string& name) {
        M3::MapLevel* level = menu()->findLevel(name);
        EXPECT_NE(level, nullptr) << name;
        if (!level || !level->getClickNode()) {
            return false;
        }
        if (!openFromMap(level)) {
            return false;
        }
        playBiggestMoves(80);
        for (int i = 0; i < 900 && this->level()->getFlowState() != Flow::Finished; ++i) {
            pass();
        }
        const bool won = this->level()->getFlowState() == Flow::Finished && this->level()->mLevelWon;
        M3::AppStateManager::checkInstance()->requestState("MapState");
        passes(2);
        EXPECT_TRUE(waitForState("MapState"));
        return won;
    }
    // The simple player loses now and then: a lost level is played again,
    // as a player would.
    void winFromMap(const std::string& name) {
        bool won = false;
        for (int attempt = 0; attempt < 4 && !won && !HasFatalFailure(); ++attempt) {
            won = playFromMap(name);
        }
        ASSERT_TRUE(won) << name;
    }

    // Mean colour distance between two frames over a rectangle.
    static double difference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int x0, int y0, int x1,
                             int y1) {
        double sum = 0.0;
        int count = 0;
        for (int y = std::max(0, y0); y < std::min(768, y1); ++y) {
            for (int x = std::max(0, x0); x < std::min(1024, x1); ++x) {
                const uint32_t p = a[size_t(y * 1024 + x)];
                const uint32_t q = b[size_t(y * 1024 + x)];
                for (int shift : {0, 8, 16}) {
                    sum += std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF));
                }
                ++count;
            }
        }
        return count ? sum / count : 0.0;
    }
    // The box of the screen a node of the map draws: the pixels that change
    // when it is hidden for a frame.
    struct Drawn {
        int left = 1024, top = 768, right = -1, bottom = -1;
    };
    Drawn drawnBox(AE::ISceneNode* node) {
        passes(3);
        const std::vector<uint32_t> with = frame();
        node->setVisible(false);
        passes(3);
        const std::vector<uint32_t> without = frame();
        node->setVisible(true);
        passes(3);
        Drawn box;
        for (int y = 0; y < 768; ++y) {
            for (int x = 0; x < 1024; ++x) {
                if (difference(with, without, x, y, x + 1, y + 1) > 30.0) {
                    box = Drawn{std::min(box.left, x), std::min(box.top, y), std::max(box.right, x),
                                std::max(box.bottom, y)};
                }
            }
        }
        return box;
    }
};

TEST_F(MapRooms, WinningTheLastLevelOfTheFirstRoomBringsThePlayerIntoTheSecond) {
    savedPlayerAt(23);
    ASSERT_EQ(menu()->getRoom(), 1);
    ASSERT_NE(menu()->findLevel("level_1_24_lvl"), nullptr);
    EXPECT_EQ(menu()->findLevel("level_1_25_lvl"), nullptr) << "the first room ends with level 24";
    passes(10);
    const std::vector<uint32_t> firstRoom = frame();
    winFromMap("level_1_24_lvl");

    EXPECT_EQ(params().mLastUnlockedLevel, 60) << "the second room's first level";
    // The level brought a booster: its window is read in the room where
    // the level was won, and closed first.
    M3::EntityUnlockWnd* unlocked = menu()->getEntityUnlockWnd();
    ASSERT_TRUE(unlocked->mWindow->mShown);
    passes(30);
    EXPECT_EQ(menu()->getRoom(), 1) << "the map left while the unlock window was up";
    clickWidget(unlocked->mWindow->findChild("btn_ok"));
    // No click more: the map goes into the second room by itself. The room
    // loads on a job, which holds the test clock: its time is the machine's.
    ASSERT_TRUE(this->waitOn([&] { return !menu()->isChangingRoom() && menu()->getRoom() == 2; }, 20.0,
                             [this] { this->pass(); }, false))
        << "the map stays in room " << menu()->getRoom();
    ASSERT_FALSE(unlocked->mWindow->mShown);
    EXPECT_EQ(unlocked->mWindow->mTransparency, 0.0f) << "the unlock window still fades over the new room";
    M3::MapLevel* first = menu()->findLevel("level_1_25_lvl");
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->mUnlocked);
    EXPECT_FALSE(menu()->findLevel("level_1_26_lvl")->mUnlocked);
    // The player sees it open: its unlock plays as the room comes up.
    AE::Marker* unlock = first->mIcon->getMarker("unlock");
    ASSERT_NE(unlock, nullptr);
    EXPECT_EQ(unlock->mState, AE::Marker::Playing);
    passes(30);
    // The second room looks like another place: its ground is drawn in
    // other colours along the bottom of the map.
    const std::vector<uint32_t> secondRoom = frame();
    EXPECT_GT(difference(firstRoom, secondRoom, 0, 600, 1024, 700), 10.0);
    // The opened level shows its open gem; the next, still locked, its lock.
    for (const auto& [name, open] : {std::pair{"level_1_25_lvl", true}, std::pair{"level_1_26_lvl", false}}) {
        const M3::MapLevel* level = menu()->findLevel(name);
        ASSERT_NE(level, nullptr);
        EXPECT_EQ(level->mIcon->findChild("unlocked")->mWorldColor.a(), open ? 255 : 0) << name;
        EXPECT_EQ(level->mIcon->findChild("locked")->mWorldColor.a(), open ? 0 : 255) << name;
    }
    // The open level is drawn on the screen, with the player standing on it.
    const KX::Vector2<float> centre = menu()->getLevelIconCentre("level_1_25_lvl");
    EXPECT_GT(centre.x, 0.0f);
    EXPECT_LT(centre.x, 1024.0f);
    const Drawn icon = drawnBox(first->mIcon);
    EXPECT_TRUE(icon.left <= centre.x && centre.x <= icon.right && icon.top <= centre.y && centre.y <= icon.bottom)
        << "the opened level is not seen";
    M3::MapPlayerIcon* player = menu()->getPlayerIcon();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->getCurrentLevel(), "level_1_25_lvl");
    // The figure follows its level a frame behind while the map still scrolls
    // to it: it is looked at once the two have come to rest together.
    Drawn figure = drawnBox(player->getIconScene());
    KX::Vector2<float> standing = centre;
    const auto standsOnTheLevel = [&] {
        figure = drawnBox(player->getIconScene());
        standing = menu()->getLevelIconCentre("level_1_25_lvl");
        return figure.right - figure.left > 10 &&
               std::abs(float(figure.left + figure.right) / 2.0f - standing.x) < 32.0f;
    };
    EXPECT_TRUE(this->waitOn(standsOnTheLevel, 5.0, [this] { this->pass(); }, false))
        << "the player's figure, at " << figure.left << " to " << figure.right << ", stands away from the level at "
        << standing.x;
    EXPECT_LT(float(figure.top), standing.y) << "the player's figure is not over the level";

    clickNode(first->getClickNode());
    EXPECT_TRUE(menu()->getStartLevelUI()->isVisible());
    EXPECT_EQ(map()->getSelectedLevel(), "level_1_25_lvl");
}

// A room button takes its room from a click anywhere on what it draws: each
// button is clicked near two opposite corners of its picture, one click in
// each visit to its room.
TEST_F(MapRooms, EveryRoomButtonAnswersAllOverItsPicture) {
    savedPlayerAt(120);
    ASSERT_EQ(menu()->getRoom(), 3);
    struct Click {
        const char* button;
        bool nearTopLeft;
        int room;
    };
    const Click kWalk[] = {{"map_2_scene_xml", false, 2},           {"map_background_scene_xml", true, 1},
                           {"map_2_scene_xml", false, 2},           {"map_3_scene_xml", true, 3},
                           {"map_2_scene_xml", true, 2},            {"map_background_scene_xml", false, 1},
                           {"map_2_scene_xml", true, 2},            {"map_3_scene_xml", false, 3}};
    for (const Click& step : kWalk) {
        const int from = menu()->getRoom();
        SCOPED_TRACE(std::string("room ") + std::to_string(from) + "'s button " + step.button +
                     (step.nearTopLeft ? " near its top left" : " near its bottom right"));
        AE::ISceneNode* buttons = menu()->getMapScene()->findChild("buttons");
        ASSERT_NE(buttons, nullptr);
        AE::ISceneNode* button = buttons->findChild(step.button);
        ASSERT_NE(button, nullptr);
        const Drawn box = drawnBox(button);
        ASSERT_GT(box.right - box.left, 20) << "the button draws nothing";
        ASSERT_GT(box.bottom - box.top, 20) << "the button draws nothing";
        if (step.nearTopLeft) {
            click(box.left + 4, box.top + 4);
        } else {
            click(box.right - 4, box.bottom - 4);
        }
        ASSERT_TRUE(this->waitOn([&] { return !menu()->isLoadingRoom() && menu()->getRoom() == step.room; }, 20.0,
                                 [this] { this->pass(); }, false))
            << "the click at the button's picture (" << box.left << ", " << box.top << ") to (" << box.right << ", "
            << box.bottom << ") leaves the map in room " << menu()->getRoom();
        passes(5);
    }
}

// Each room's ground reaches the right edge of the screen when the map is
// dragged to its end: no strip of empty screen past the room's picture.
TEST_F(MapRooms, EveryRoomsGroundReachesTheScreensEdgeAtTheEndOfTheMap) {
    savedPlayerAt(120);
    const struct {
        const char* button;
        int room;
        const char* ground;
        const char* last;
    } kRooms[] = {{nullptr, 3, "backdrop_temple_grounds", "level_1_70_lvl"},
                  {"map_2_scene_xml", 2, "backdrop_quarry", "level_1_48_lvl"},
                  {"map_background_scene_xml", 1, "backdrop_moor", "level_1_24_lvl"}};
    for (const auto& room : kRooms) {
        SCOPED_TRACE("room " + std::to_string(room.room));
        if (room.button) {
            walkToRoom(room.button, room.room);
        }
        ASSERT_EQ(menu()->getRoom(), room.room);
        // The map brought to the room's last level, as it opens on the
        // furthest open level: the end of its scroll range.
        menu()->getScroller()->jumpToLevel(room.last);
        passes(10);
        ASSERT_GE(menu()->getScroller()->getPosition(), 1.0f) << "the map does not reach its end";
        AE::ISceneNode* ground = menu()->getMapScene()->findChild(room.ground);
        ASSERT_NE(ground, nullptr);
        const std::vector<uint32_t> shown = frame();
        ground->setVisible(false);
        passes(3);
        const std::vector<uint32_t> without = frame();
        ground->setVisible(true);
        passes(3);
        // The last columns of the screen below the sky, where the ground is.
        EXPECT_GT(difference(shown, without, 1016, 460, 1024, 740), 10.0)
            << "past the room's ground the screen is empty at the map's end";
    }
}

TEST_F(MapRooms, LeavingALevelOfAnEarlierRoomComesBackToTheFurthestLevelInView) {
    savedPlayerAt(71);
    ASSERT_EQ(menu()->getRoom(), 2) << "the map opens in the room of the furthest open level";
    walkToRoom("map_background_scene_xml", 1);
    M3::MapLevel* played = menu()->findLevel("level_1_4_lvl");
    ASSERT_NE(played, nullptr);
    ASSERT_TRUE(openFromMap(played));
    M3::AppStateManager::checkInstance()->requestState("MapState");
    passes(2);
    ASSERT_TRUE(waitForState("MapState"));
    EXPECT_EQ(menu()->getRoom(), 2) << "whichever level the player left, the map opens where the way goes on";
    M3::MapLevel* furthest = menu()->findLevelByIndex(71);
    ASSERT_NE(furthest, nullptr);
    AE::ISceneNode* icon = furthest->getClickNode();
    ASSERT_NE(icon, nullptr);
    const KX::Vector2<float> size = AE::getNodeBoundsSize(icon);
    EXPECT_GE(icon->mWorldPosition.x, 0.0f);
    EXPECT_LE(icon->mWorldPosition.x + size.x, 1024.0f) << "the furthest open level is off the screen";
}

TEST_F(MapRooms, WinningTheLastLevelShowsTheGameCompleteWindow) {
    savedPlayerAt(141);
    ASSERT_EQ(menu()->getRoom(), 3) << "the map opens in the room of the furthest open level";
    M3::MessageWnd* complete = map()->getGameCompleteWnd();
    ASSERT_NE(complete, nullptr);
    ASSERT_NE(complete->mWindow, nullptr);
    passes(10);
    const std::vector<uint32_t> before = frame();
    EXPECT_FALSE(complete->mWindow->mShown);

    winFromMap("level_1_70_lvl");
    EXPECT_TRUE(params().mGameCompleted);
    complete = map()->getGameCompleteWnd();
    ASSERT_TRUE(complete->mWindow->mShown);
    passes(30);
    // The window is drawn over the map where its layout puts it.
    const KX::Vector2<float> corner = complete->mWindow->getAbsolutePosition();
    const KX::Vector2<float> size = complete->mWindow->getSize();
    const std::vector<uint32_t> shown = frame();
    EXPECT_GT(difference(before, shown, int(corner.x), int(corner.y), int(corner.x + size.x), int(corner.y + size.y)),
              15.0);

    clickWidget(complete->mWindow->findChild("btn_ok"));
    passes(30);
    EXPECT_FALSE(complete->mWindow->mShown);
}

// Each mode's first levels of the first two rooms, opened from the map as a
// player does, and what each draws of its own.
TEST_F(MapRooms, ALevelOfEachModeOpensFromTheMapAndDrawsItsOwnPieces) {
    auto anyToken = [](const char*) { return true; };
    struct Case {
        const char* level;
        const char* mode;
        int room;
        // The pieces that make the mode: scenes and tokens.
        std::function<std::vector<AE::ISceneNode*>()> scenes;
        std::function<bool(const char*)> tokens;
    };
    auto none = [] { return std::vector<AE::ISceneNode*>(); };
    auto elements = [this] { return elementScenes(); };
    const std::vector<Case> cases = {
        {"level_1_28_lvl", "MiningLevelMode", 2, elements, nullptr},
        {"level_1_26_lvl", "LinesLevelMode", 2,
         [this] {
             std::vector<AE::ISceneNode*> scenes;
             for (auto& pair : level()->mLinesMode->mLineScenes) {
                 for (AE::ISceneNode* scene : pair) {
                     if (scene) {
                         scenes.push_back(scene);
                     }
                 }
             }
             return scenes;
         },
         nullptr},
        {"level_1_31_lvl", "QueueLevelMode", 2,
         [this] {
             std::vector<AE::ISceneNode*> scenes;
             for (M3::QueueBall* ball : level()->mQueueMode->mBalls) {
                 scenes.push_back(ball->mScene);
             }
             return scenes;
         },
         nullptr},
        {"level_1_33_lvl", "PathLevelMode", 2,
         [this] {
             std::vector<AE::ISceneNode*> scenes = elementScenes();
             scenes.push_back(level()->mPathMode->mCreature);
             return scenes;
         },
         nullptr},
        {"level_1_36_lvl", "RoomsLevelMode", 2, elements, nullptr},
        {"level_1_1_lvl", "ClassicLevelMode", 1, none, anyToken},
        {"level_1_11_lvl", "ExplorationLevelMode", 1, none, anyToken},
        {"level_1_13_lvl", "TolvaroClassicLevelMode", 1,
         [this] { return std::vector<AE::ISceneNode*>{level()->mTolvaroClassicMode->mPanel}; }, nullptr},
        {"level_1_16_lvl", "StackLevelMode", 1, none, anyToken},
        {"level_1_18_lvl", "FireflyLevelMode", 1,
         [this] {
             std::vector<AE::ISceneNode*> scenes;
             for (M3::Firefly* firefly : level()->mFireflyMode->mFireflies) {
                 scenes.push_back(firefly->mScene);
             }
             return scenes;
         },
         nullptr},
        {"level_1_21_lvl", "StackAltLevelMode", 1, none, anyToken},
        {"level_1_23_lvl", "BottleLevelMode", 1, none, &M3::BottleLevelMode::isBottle},
    };
    // Every level up to the rooms mode's first is open.
    savedPlayerAt(71);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        if (menu()->getRoom() != c.room) {
            walkToRoom(c.room == 1 ? "map_background_scene_xml" : "map_2_scene_xml", c.room);
        }
        M3::MapLevel* icon = menu()->findLevel(c.level);
        ASSERT_NE(icon, nullptr);
        ASSERT_TRUE(icon->mUnlocked);
        ASSERT_TRUE(openFromMap(icon));
        ASSERT_STREQ(level()->mLevelMode->getName(), c.mode);
        passes(20);
        std::vector<AE::ISceneNode*> scenes = c.scenes();
        for (AE::ISceneNode* scene : scenes) {
            ASSERT_NE(scene, nullptr);
        }
        const std::vector<M3::GameFieldToken*> pieces = c.tokens ? tokens(c.tokens) : std::vector<M3::GameFieldToken*>();
        ASSERT_FALSE(scenes.empty() && pieces.empty());
        EXPECT_GT(drawnBy(scenes, pieces), 300);
        M3::AppStateManager::checkInstance()->requestState("MapState");
        passes(2);
        ASSERT_TRUE(waitForState("MapState"));
    }
}

} // namespace

namespace {

// Full screen, as a new player's game starts: the map is clicked where the
// player sees it.
class MapRoomsFullScreen : public MapRooms {
protected:
    bool startsFullScreen() const override { return true; }
    // A player's click at a point of the game's screen: the mouse comes to
    // it, goes down, slips a pixel and comes up.
    void clickShown(float vx, float vy) {
        const auto [x, y] = shownPoint(vx, vy);
        mouse(SDL_MOUSEMOTION, x, y);
        passes(3);
        mouse(SDL_MOUSEBUTTONDOWN, x, y);
        passes(2);
        mouse(SDL_MOUSEMOTION, x + 1, y);
        passes(2);
        mouse(SDL_MOUSEBUTTONUP, x + 1, y);
        passes(3);
    }
    void clickBox(AE::ISceneNode* node, const KX::Vector2<float>& size) {
        clickShown(node->mWorldPosition.x + size.x / 2.0f, node->mWorldPosition.y + size.y / 2.0f);
    }
    // A quick drag to the left by whole screen steps, which flings the map on.
    void dragLeft() {
        auto [x, y] = shownPoint(700.0f, 300.0f);
        mouse(SDL_MOUSEMOTION, x, y);
        passes(2);
        mouse(SDL_MOUSEBUTTONDOWN, x, y);
        passes(2);
        for (int i = 0; i < 10; ++i) {
            x -= 30;
            mouse(SDL_MOUSEMOTION, x, y);
            passes(2);
        }
        mouse(SDL_MOUSEBUTTONUP, x, y);
        passes(60);
    }
};

// The first click on a level after the player walked back through the rooms
// opens it, and so does the first one after a drag brought a level in.
TEST_F(MapRoomsFullScreen, TheFirstClickOnALevelAfterARoomChangeOpensIt) {
    ASSERT_TRUE(waitForMode(true));
    savedPlayerAt(141);
    ASSERT_EQ(menu()->getRoom(), 3);
    for (const auto& [button, room] : {std::pair{"map_2_scene_xml", 2}, std::pair{"map_background_scene_xml", 1}}) {
        AE::ISceneNode* node = menu()->getMapScene()->findChild("buttons")->findChild(button);
        ASSERT_NE(node, nullptr) << button;
        clickBox(node, node->getSize());
        ASSERT_TRUE(this->waitOn([&] { return !menu()->isLoadingRoom() && menu()->getRoom() == room; }, 20.0,
                                 [this] { this->pass(); }, false))
            << "room " << room;
        passes(5);
    }
    M3::StartLevelUI* start = menu()->getStartLevelUI();
    AE::ISceneNode* third = menu()->findLevel("level_1_3_lvl")->getClickNode();
    clickBox(third, AE::getNodeBoundsSize(third));
    ASSERT_TRUE(start->isVisible()) << "the first click after the room change";
    EXPECT_EQ(map()->getSelectedLevel(), "level_1_3_lvl");
    passes(30);
    const KX::Vector2<float> close = widgetCentre(start->getWidget()->findChild("btn_close"));
    clickShown(close.x, close.y);
    passes(30);
    ASSERT_FALSE(start->isVisible());

    AE::ISceneNode* thirteenth = menu()->findLevel("level_1_13_lvl")->getClickNode();
    for (int drag = 0; drag < 8 && thirteenth->mWorldPosition.x > 800.0f; ++drag) {
        dragLeft();
    }
    ASSERT_GT(thirteenth->mWorldPosition.x, 150.0f);
    ASSERT_LT(thirteenth->mWorldPosition.x, 800.0f) << "the drags do not bring level 13 in";
    clickBox(thirteenth, AE::getNodeBoundsSize(thirteenth));
    EXPECT_TRUE(start->isVisible()) << "the first click on level 13";
    EXPECT_EQ(map()->getSelectedLevel(), "level_1_13_lvl");
}

} // namespace
