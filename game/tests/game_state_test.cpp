// The level's application state: queued and debug start-up levels, the
// builders it registers, its controller's life and the suspend that opens
// the in-game menu.
#include "level_test_support.h"

#include "engine_notification_dispatcher.h"
#include "game/core/game_field_token_manager.h"
#include "game/core/level_mode.h"
#include "game/level/game_state.h"
#include "game/level/ingame_interface.h"
#include "game/screens/tutorial.h"
#include "game/widgets/modal_ui_shader.h"
#include "ui/lex_binded_function_manager.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"

#include <gtest/gtest.h>

namespace {

using Flow = M3::Match3GameExtension;

// A one-million-point score goal, far beyond what these tests play, so the goal never ends a level
// here.
std::string unreachable() { return LevelTest::goalXml("LevelGoalScoreNPoints", "mTargetPoints", 1000000); }

// The level name is pasted into the v attribute as is, with no escaping.
std::string debugXml(const std::string& level) {
    return "<root><GameStateDebug><mStartupLevel v=\"" + level + "\"/></GameStateDebug></root>";
}

// The level test content with the game state's singletons; the state is
// loaded as the state manager does it (load, activate, mark loaded).
class GameStateTest : public testing::Test {
protected:
    GameStateTest() {
        // Three levels with different modes and board sizes; loaded() tells them apart by name.
        level.mContent.add("first_xml", LevelTest::levelXml("ClassicLevelMode", 6, 6, unreachable()));
        level.mContent.add("second_xml", LevelTest::levelXml("StackLevelMode", 7, 7, unreachable()));
        level.mContent.add("debug_level_xml", LevelTest::levelXml("ExplorationLevelMode", 8, 8, unreachable()));
    }
    // Load, activate, then mark loaded, in that order; setLoaded comes last.
    void loadState(M3::GameState& state) {
        state.load();
        state.onActivate();
        state.setLoaded(true);
    }
    std::string loaded(M3::GameState& state) {
        // A marker string instead of a null dereference, so a missing controller fails a
        // comparison readably.
        return state.getGame() ? state.getGame()->getLevelName() : std::string("<no controller>");
    }

    LevelTest::Level level;
    KX::EngineNotificationDispatcher engineEvents;
    M3::ModalUIShader shader;
};

// The state hears engine events while it lives and leaves the dispatcher with
// its end: a later event reaches no deleted state.
TEST_F(GameStateTest, TheStateLeavesTheEngineDispatcherWithItsEnd) {
    // Counting relative to before makes the test independent of other listeners on this
    // dispatcher.
    const size_t before = engineEvents.listeners().size();
    {
        M3::GameState state;
        EXPECT_EQ(before + 1, engineEvents.listeners().size());
    }
    EXPECT_EQ(before, engineEvents.listeners().size());
}

TEST_F(GameStateTest, WithoutTheDebugResourceTheLevelStaysIdle) {
    M3::GameState state;
    EXPECT_STREQ(state.getName(), "GameState");
    // By default the state is expected to load on a job thread (mLoadInThread).
    EXPECT_TRUE(state.mLoadInThread);
    loadState(state);
    ASSERT_NE(state.getGame(), nullptr);
    EXPECT_EQ(state.getGame()->getFlowState(), Flow::Idle);
    EXPECT_EQ(level.mLog.count(M3::LevelStarted), 0);
    // Without the debug resource, nothing starts the level, even after an update.
    state.update(0.1f);
    EXPECT_EQ(state.getGame()->getFlowState(), Flow::Idle);
}

TEST_F(GameStateTest, TheDebugResourceNamesTheStartUpLevelUnlessOneIsQueued) {
    level.mContent.add("game_state_debug_xml", debugXml("debug_level_xml"));
    {
        M3::GameState state;
        loadState(state);
        EXPECT_EQ(loaded(state), "debug_level_xml");
        EXPECT_EQ(state.getGame()->getFlowState(), Flow::Intro);
        EXPECT_EQ(level.mLog.count(M3::LevelStarted), 1);
    }
    level.mLog.clear();
    {
        M3::GameState state;
        // Two requests before loading: only the last stays queued, and loading starts it once.
        state.startLevel("first_xml");
        state.startLevel("second_xml");
        EXPECT_TRUE(state.isLevelQueued());
        EXPECT_EQ(state.getGame(), nullptr);
        loadState(state);
        EXPECT_EQ(loaded(state), "second_xml");
        EXPECT_EQ(level.mLog.count(M3::LevelStarted), 1);
        EXPECT_FALSE(state.isLevelQueued());
        EXPECT_TRUE(state.getQueuedLevelName().empty());
        // Once loaded, a request loads at once.
        state.startLevel("first_xml");
        EXPECT_EQ(loaded(state), "first_xml");
        EXPECT_EQ(level.mLog.count(M3::LevelStarted), 2);
    }
    // A broken debug resource reads no name: the loader refuses the empty one.
    level.mContent.add("game_state_debug_xml", "<root><Other/></root>");
    level.mLog.clear();
    M3::GameState state;
    loadState(state);
    // Here the level stays idle with no LevelStarted, as when no debug resource is present.
    EXPECT_EQ(state.getGame()->getFlowState(), Flow::Idle);
    EXPECT_EQ(level.mLog.count(M3::LevelStarted), 0);
}

TEST_F(GameStateTest, ASecondLoadMakesAFreshControllerAndRegistersNoBuilderTwice) {
    M3::GameState state;
    loadState(state);
    // Recorded after the first load, so the second load must leave the builder count unchanged.
    const size_t builders = M3::GameFieldTokenManager::builderCount();
    // Teardown runs in reverse of loadState: deactivate, unload, then clear the loaded mark.
    state.onDeactivate();
    state.unload();
    state.setLoaded(false);
    EXPECT_EQ(state.getGame(), nullptr);
    loadState(state);
    ASSERT_NE(state.getGame(), nullptr);
    EXPECT_TRUE(state.getGame()->isInitialised());
    EXPECT_EQ(state.getGame()->getFlowState(), Flow::Idle);
    EXPECT_EQ(M3::GameFieldTokenManager::builderCount(), builders);
    // Unloading twice is harmless.
    state.unload();
    state.unload();
    EXPECT_EQ(state.getGame(), nullptr);
}

TEST_F(GameStateTest, ASuspendDuringPlayOpensTheMenuButNotDuringTheIntroOrUnderAModalWindow) {
    KX::LexBindedFunctionManager functions;
    KX::UIManager ui;
    level.mContent.add("ingame_ui", "InGameUI = { id = 'InGameUI', class = 'UIWidget', modal = 0 }");
    LevelTest::addWindowLayouts(level.mContent);
    M3::GameState state;
    state.startLevel("first_xml");
    loadState(state);
    Flow* game = state.getGame();
    ASSERT_NE(game->mIngameInterface->mPanel, nullptr);
    ASSERT_NE(game->mLevelMode, nullptr);

    // Sent while still in the intro; the menu must not open.
    KX::sendEngineEvent(M3::GameState::kEngineEventSuspend);
    EXPECT_EQ(game->mLevelMode->mPaused, 0) << "still in the intro";
    // Thirty steps of 0.1 s on both the clock and the state, three seconds in all, bring the flow
    // to Playing, which is asserted next.
    for (int i = 0; i < 30; ++i) {
        level.mClock.advance(0.1);
        state.update(0.1f);
    }
    ASSERT_EQ(game->getFlowState(), Flow::Playing);
    // Engine events 1 and 2 are expected not to pause the level.
    KX::sendEngineEvent(1);
    KX::sendEngineEvent(2);
    EXPECT_EQ(game->mLevelMode->mPaused, 0);
    level.mContent.add("modal_ui", "Dialog = { id = 'Dialog', class = 'UIWidget', states = { { id = 'onIdle', propertyChanges = { { target = 'Dialog', property = 'transparency', value = 1 } } } } }");
    KX::UIWidget* dialog = ui.loadUI("modal_ui", "Dialog", nullptr, "default");
    // Shown forcibly so the dialog becomes the top visible widget at once.
    dialog->showForcibly();
    ASSERT_EQ(ui.getTopVisibleWidget(), dialog);
    KX::sendEngineEvent(M3::GameState::kEngineEventSuspend);
    EXPECT_EQ(game->mLevelMode->mPaused, 0) << "a modal window is on top";
    // Hidden so the lesson block below tests the lesson on its own.
    dialog->hideForcibly();
    {
        // Any current lesson holds the menu back, not only one that locks the board.
        M3::Tutorial tutorial;
        const std::string lessons = "<root><Lessons><Lesson id=\"1011\"/></Lessons></root>";
        tutorial.loadLessonsFromText(lessons.data(), lessons.size());
        tutorial.startLessonById(1011);
        ASSERT_TRUE(tutorial.isLessonActive());
        ASSERT_EQ(game->mLessonActive, 0);
        KX::sendEngineEvent(M3::GameState::kEngineEventSuspend);
        EXPECT_EQ(game->mLevelMode->mPaused, 0) << "a lesson is current";
    }
    // The tutorial is gone with its block, nothing holds the menu back, and this suspend pauses
    // the level.
    KX::sendEngineEvent(M3::GameState::kEngineEventSuspend);
    EXPECT_EQ(game->mLevelMode->mPaused, 1);
}

} // namespace
