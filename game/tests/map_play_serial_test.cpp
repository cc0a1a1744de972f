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
#include "game/level/match3_game_extension.h"
#include "game/screens/level_selection_menu.h"
#include "game/screens/map_level.h"
#include "game/screens/map_state.h"
#include "game/screens/start_level_ui.h"
#include "game/shell/app_input_event.h"
#include "game/shell/app_state_manager.h"
#include "game/shell/game_application.h"
#include "game/shell/profile.h"
#include "game/shell/tolvaro_profile_system.h"
#include "job_manager.h"
#include "kx_platform.h"
#include "scene/scene_node.h"
#include "system/win32/main_window.h"
#include "test_support.h"
#include "ui/ui_widget.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

namespace {

using Flow = M3::Match3GameExtension;

struct Move {
    int ax, ay, bx, by;
};

class MapPlay : public ::testing::Test {
protected:
    void SetUp() override {
        if (!KXP::ensureVideo()) {
            GTEST_SKIP() << "no display";
        }
        mainWindowState() = MainWindowState();
        setenv("XDG_RUNTIME_DIR", mRuntime.path().c_str(), 1);
        mGame = new GameApplication;
        mGame->setCommandLine("StartMapState");
        mainWindowState().application = mGame;
        mGame->setInitialised(false);
        createMainWindow();
        mGame->startDevice();
        mGame->init();
        M3::TolvaroProfileSystem::checkInstance()->mCurrentSettings.mFullscreen = false;
        M3::TolvaroProfileSystem::checkInstance()->applySettings();
        mGame->setInitialised(true);
    }
    void TearDown() override {
        if (!mGame) {
            return;
        }
        if (HWND window = mGame->getWindow()->window) {
            DestroyWindow(window);
        }
        for (int i = 0; i < 50 && runMainLoopPass(); ++i) {
        }
        KX::JobManager::checkInstance()->stopAll();
        mGame->release();
        mGame->shutdownEngine();
        delete mGame;
        mainWindowState() = MainWindowState();
    }

    void pass() {
        mClock.advance(1.0 / 30.0);
        runMainLoopPass();
    }
    void passes(int count) {
        for (int i = 0; i < count; ++i) {
            pass();
        }
    }
    Uint32 windowId() const { return SDL_GetWindowID(KXP::sdlWindow(mGame->getWindow()->window)); }
    void mouse(Uint32 type, int x, int y) {
        SDL_Event event = {};
        event.type = type;
        if (type == SDL_MOUSEMOTION) {
            event.motion.windowID = windowId();
            event.motion.x = x;
            event.motion.y = y;
        } else {
            event.button.windowID = windowId();
            event.button.button = SDL_BUTTON_LEFT;
            event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            event.button.x = x;
            event.button.y = y;
        }
        SDL_PushEvent(&event);
    }
    // A pass handles one window message or runs one frame: a few passes
    // after each event let a frame see it.
    void click(int x, int y) {
        mouse(SDL_MOUSEMOTION, x, y);
        passes(3);
        mouse(SDL_MOUSEBUTTONDOWN, x, y);
        passes(3);
        mouse(SDL_MOUSEBUTTONUP, x, y);
        passes(3);
    }
    // Runs frames until the named state is current, loaded and the loading
    // screen has gone.
    bool waitForState(const char* name) {
        M3::AppStateManager* states = M3::AppStateManager::checkInstance();
        for (int i = 0; i < 600; ++i) {
            M3::IAppState* current = states->getCurrentState();
            if (current && std::string(current->getName()) == name && current->isLoaded() &&
                !states->isLoadingScreenMoving() && !states->getPendingState()) {
                // The finished loading job leaves the main loop in its
                // loading pass until the job manager lets it go; then the
                // loading screen hides (1.0 s), and input waits for it.
                KX::JobManager::checkInstance()->stopAll();
                passes(90);
                return !states->isLoadingScreenMoving();
            }
            pass();
        }
        return false;
    }

    M3::MapState* map() const {
        return static_cast<M3::MapState*>(M3::AppStateManager::checkInstance()->findState("MapState"));
    }
    M3::GameState* game() const {
        return static_cast<M3::GameState*>(M3::AppStateManager::checkInstance()->findState("GameState"));
    }
    Flow* level() const { return game()->getGame(); }

    void clickCell(int x, int y) {
        M3::GameField* field = level()->mField;
        const KX::Vector2<float> corner = field->cellToWorld(x, y);
        const KX::Vector2<float> centre(corner.x + field->mCellSize.x / 2.0f, corner.y + field->mCellSize.y / 2.0f);
        const KX::Vector2<float> screen = field->getCamera()->mTransform.transformPoint(centre);
        click(static_cast<int>(screen.x), static_cast<int>(screen.y));
    }
    int groupAt(const std::vector<int>& groups, int x, int y) const {
        const M3::GameField* field = level()->mField;
        if (x < 0 || y < 0 || x >= field->getWidth() || y >= field->getHeight()) {
            return -1;
        }
        return groups[size_t(y * field->getWidth() + x)];
    }
    bool makesLine(const std::vector<int>& groups, int x, int y) const {
        const int g = groupAt(groups, x, y);
        if (g < 0) {
            return false;
        }
        auto run = [&](int dx, int dy) {
            int n = 1;
            for (int s = 1; groupAt(groups, x + dx * s, y + dy * s) == g; ++s) {
                ++n;
            }
            for (int s = 1; groupAt(groups, x - dx * s, y - dy * s) == g; ++s) {
                ++n;
            }
            return n;
        };
        return run(1, 0) >= 3 || run(0, 1) >= 3;
    }
    std::optional<Move> findMove() const {
        const M3::GameField* field = level()->mField;
        const int w = field->getWidth();
        const int h = field->getHeight();
        std::vector<int> groups(size_t(w * h), -1);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                M3::GameFieldToken* token = field->getCell(x, y)->mToken;
                if (token && token->mState == M3::TokenResting) {
                    groups[size_t(y * w + x)] = M3::GameFieldToken::getGroup(token->mComponents, token->mComponentCount);
                }
            }
        }
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{0, 1}}) {
                    if (groupAt(groups, x, y) < 0 || groupAt(groups, x + dx, y + dy) < 0) {
                        continue;
                    }
                    std::vector<int> swapped = groups;
                    std::swap(swapped[size_t(y * w + x)], swapped[size_t((y + dy) * w + x + dx)]);
                    if (makesLine(swapped, x, y) || makesLine(swapped, x + dx, y + dy)) {
                        return Move{x, y, x + dx, y + dy};
                    }
                }
            }
        }
        return std::nullopt;
    }
    bool settled() const {
        Flow::TokenCensus census;
        level()->countTokens(census);
        return census.tokens > 0 && census.canFall == 0 && census.byState[M3::TokenResting] == census.tokens;
    }

    KXTest::TestClockScope mClock;
    KXTest::UserDataScope mUserData;
    KXTest::TempDir mRuntime;
    GameApplication* mGame = nullptr;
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
    EXPECT_EQ(window->getGoalLines()[0].mCount, 120);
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
    int moves = 0;
    while (level()->getFlowState() == Flow::Playing && moves < 20) {
        for (int i = 0; i < 300 && !settled(); ++i) {
            pass();
        }
        if (level()->getFlowState() != Flow::Playing) {
            break;
        }
        const std::optional<Move> move = findMove();
        if (!move) {
            passes(60);
            continue;
        }
        clickCell(move->ax, move->ay);
        clickCell(move->bx, move->by);
        passes(30);
        ++moves;
    }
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
    M3::TolvaroProfileSystem* profiles = M3::TolvaroProfileSystem::checkInstance();
    EXPECT_EQ(profiles->getCurrentProfile()->mGamePlayParams.mLastUnlockedLevel, 1);

    // What the disk holds, read back.
    profiles->getCurrentProfile()->mGamePlayParams.mLastUnlockedLevel = -1;
    ASSERT_TRUE(profiles->loadProfilesList());
    ASSERT_NE(profiles->getCurrentProfile(), nullptr);
    ASSERT_TRUE(profiles->loadProfileData(profiles->mCurrentProfileID));
    EXPECT_EQ(profiles->getCurrentProfile()->mGamePlayParams.mLastUnlockedLevel, 1);
}

} // namespace
