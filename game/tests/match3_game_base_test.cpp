/*
 * Drives the board owner through its lifecycle and its per-frame step using fakes. A fake
 * controller counts its own deletions. A recording mode and a recording task push their names into
 * one shared call list, so the order of one update can be compared as strings. Each fixture
 * subscribes its own listener to the bus before any board exists and clears the call list. The
 * order and count of the bus's listeners then show exactly what init adds and what shutdown or
 * destruction removes.
 */
#include "board_messages.h"
#include "board_test_support.h"
#include "game/core/camera.h"
#include "game/core/game_field.h"
#include "game/core/game_field_controller.h"
#include "game/core/game_field_renderer.h"
#include "game/core/game_task_queue.h"
#include "game/core/level_goals_controller.h"
#include "game/core/level_info.h"
#include "game/core/level_mode.h"
#include "game/core/level_stats.h"
#include "game/shell/app_input_event.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using BoardTest::MessageLog;
using M3::GameMessageType;

// A function-local static gives every fake and every test the same list. The fixture constructor
// clears it, so each test starts empty.
std::vector<std::string>& calls() {
    static std::vector<std::string> list;
    return list;
}

// Also a message listener, so the test can find it among the bus's listeners through dynamic_cast.
class FakeController : public M3::IGameFieldController, public M3::IGameMessageListener {
public:
    explicit FakeController(M3::Match3GameBase* owner, int* deleted) : IGameFieldController(owner), mDeleted(deleted) {}
    // Counts through a pointer, so the test sees when the board deletes it. The pointed-to int
    // must outlive the controller.
    ~FakeController() override { ++*mDeleted; }
    void update(float) override { calls().push_back("controller"); }
    int onInput(const M3::AppInputEvent&) override { return 0; }
    int* mDeleted;
};

class RecordingMode : public M3::ILevelMode {
public:
    const char* getName() const override { return "recording"; }
    void update(float) override { calls().push_back("mode"); }
};

class RecordingTask : public M3::IGameTask {
public:
    void run(M3::Match3GameBase*) override { calls().push_back("task"); }
};

class BoardOwner : public testing::Test {
protected:
    // Subscribing first puts this listener at the front of the bus. A count of one after shutdown
    // means the board left nothing behind.
    BoardOwner() {
        bus.subscribe(&early);
        content.add("game_field_config_xml", BoardTest::fieldConfigXml(BoardTest::FieldConfig()));
        content.add("token_prototypes_xml", BoardTest::colourPrototypesXml());
        calls().clear();
    }

    KXTest::LogCapture logCapture;
    M3::GameMessageDispatcher bus;
    MessageLog early;
    BoardTest::Content content;
};

TEST_F(BoardOwner, InitBuildsOnceAndShutdownUndoesIt) {
    int deleted = 0;
    M3::Match3GameBase game;
    // Shutdown before init must do nothing.
    game.shutdown();
    EXPECT_FALSE(game.isInitialised()) << "shutdown before init does nothing";
    // Controllers set before init are kept. The swap controller becomes the current one.
    game.mSwapController = new FakeController(&game, &deleted);
    game.mClickingController = new FakeController(&game, &deleted);
    game.init();
    ASSERT_TRUE(game.isInitialised());
    EXPECT_EQ(game.mCurrentController, game.mSwapController);
    M3::GameField* field = game.mField;
    M3::LevelStats* stats = game.mLevelStats;
    // A second init keeps the same field and stats rather than building new ones.
    game.init();
    EXPECT_EQ(game.mField, field);
    EXPECT_EQ(game.mLevelStats, stats);
    ASSERT_NE(game.mTaskQueue, nullptr);
    ASSERT_NE(game.mSpawner, nullptr);
    ASSERT_NE(game.mLevelLoader, nullptr);
    ASSERT_NE(game.mGoals, nullptr);
    ASSERT_NE(game.mBackground, nullptr);

    // Subscription order after init: the fixture's listener, both controllers, goals, spawner,
    // stats, then renderer.
    std::vector<M3::IGameMessageListener*> order = bus.getListeners();
    std::vector<M3::IGameMessageListener*> expected = {
        &early, dynamic_cast<M3::IGameMessageListener*>(game.mSwapController),
        dynamic_cast<M3::IGameMessageListener*>(game.mClickingController), game.mGoals, game.mSpawner,
        game.mLevelStats, game.mRenderer};
    EXPECT_EQ(order, expected);

    // Shutdown deletes both injected controllers and unsubscribes all it added.
    game.shutdown();
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(bus.getListenerCount(), 1u);
    EXPECT_EQ(game.mField, nullptr);
    EXPECT_EQ(game.mCurrentController, nullptr);
    // A second shutdown is harmless, and init works again after it.
    game.shutdown();
    game.init();
    EXPECT_TRUE(game.isInitialised()) << "init may follow shutdown";
}

TEST_F(BoardOwner, DestroyingAnInitialisedBoardLeavesNoListenerOnTheBus) {
    {
        M3::Match3GameBase game;
        game.init();
        ASSERT_GT(bus.getListenerCount(), 1u);
    }
    EXPECT_EQ(bus.getListenerCount(), 1u) << "a listener left behind would be called after it is freed";
    M3::GameMessage message;
    message.mType = GameMessageType::MoveMade;
    // Only the fixture's listener remains, so the message reaches it exactly once.
    bus.dispatch(message);
    EXPECT_EQ(early.count(GameMessageType::MoveMade), 1);
}

// A 0.5 s step is capped to 1/15 s (0.0666667). One frame runs the task, the controller, the mode,
// and then reports goals reached.
TEST_F(BoardOwner, UpdateRunsThePartsInOrderWithTheFrameCapped) {
    int deleted = 0;
    M3::Match3GameBase game;
    game.mSwapController = new FakeController(&game, &deleted);
    RecordingMode mode;
    game.init();
    // The mode is declared after the game, so it is destroyed first. The pointer is cleared at the
    // end so the game never holds it once it is gone.
    game.mLevelMode = &mode;
    game.mField->resize(3, 3);
    M3::LevelGoalDef goal;
    goal.mName = "LevelGoalScoreNPoints";
    // The score goal is reported reached on the first update. The second update does not report it
    // again.
    game.mGoals->addGoal(goal);
    // A task with zero delay runs within this frame, before the controller.
    game.mTaskQueue->add<RecordingTask>(0.0f);
    // Writing the message into the call list places it in the same order check as the parts.
    early.mOnMessage = [](M3::GameMessage& message) {
        if (message.mType == GameMessageType::GoalsReached) {
            calls().push_back("goals reached");
        }
    };

    game.update(0.5f);
    EXPECT_FLOAT_EQ(game.mLastDt, 1.0f / 15.0f);
    EXPECT_FLOAT_EQ(game.mLastDt, 0.0666667f);
    EXPECT_EQ(calls(), (std::vector<std::string>{"task", "controller", "mode", "goals reached"}));
    EXPECT_FLOAT_EQ(game.mLevelStats->mPlayTime, 1.0f / 15.0f);
    // Below the cap the step passes through unchanged.
    game.update(0.01f);
    EXPECT_FLOAT_EQ(game.mLastDt, 0.01f);
    EXPECT_EQ(early.count(GameMessageType::GoalsReached), 1);
    game.mLevelMode = nullptr;
}

// Play time grows only with an active, unlocked controller and no lesson running.
TEST_F(BoardOwner, PlayTimeStandsWhileLockedInactiveOrInALesson) {
    int deleted = 0;
    M3::Match3GameBase game;
    game.mSwapController = new FakeController(&game, &deleted);
    game.init();
    struct Case {
        uint8_t active;
        uint8_t locked;
        uint8_t lesson;
        bool grows;
    };
    // Every row but the first changes one condition from the growing case.
    const Case cases[] = {{1, 0, 0, true}, {1, 1, 0, false}, {0, 0, 0, false}, {1, 0, 1, false}};
    for (const Case& c : cases) {
        game.mLevelStats->mPlayTime = 0.0f;
        game.mCurrentController->mActive = c.active;
        game.mCurrentController->mLocked = c.locked;
        game.mLessonActive = c.lesson;
        // The 0.1 s step is capped, so the growing case adds exactly 1/15.
        game.update(0.1f);
        EXPECT_FLOAT_EQ(game.mLevelStats->mPlayTime, c.grows ? 1.0f / 15.0f : 0.0f)
            << int(c.active) << int(c.locked) << int(c.lesson);
    }

    // With no current controller, play time does not grow.
    M3::Match3GameBase bare;
    bare.init();
    bare.mCurrentController = nullptr;
    bare.update(0.1f);
    EXPECT_FLOAT_EQ(bare.mLevelStats->mPlayTime, 0.0f) << "no controller, no play";
}

TEST_F(BoardOwner, TheCellContextIsAQuarterGreyThroughTheFieldCamera) {
    M3::Match3GameBase game;
    game.init();
    game.mField->getCamera()->mTransform = KX::Matrix3::translation(7.0f, -3.0f);
    const M3::GameFieldRenderer::CellDrawContext context = game.makeCellDrawContext();
    EXPECT_EQ(context.game, &game);
    // 0.25 × 255 = 63.75, truncated to 63 (0x3F), with full alpha.
    EXPECT_EQ(context.colour.argb, 0xFF3F3F3Fu) << "0.25 of 255, truncated";
    // The camera is the field's: (1, 1) translated by (7, −3) gives (8, −2).
    const KX::Vector2<float> moved = context.camera.transformPoint(KX::Vector2<float>(1.0f, 1.0f));
    EXPECT_FLOAT_EQ(moved.x, 8.0f);
    EXPECT_FLOAT_EQ(moved.y, -2.0f);
}

// Lookup is exact and case-sensitive. Null entries are skipped, and empty, null or overlong names
// find nothing.
TEST_F(BoardOwner, ModesAreFoundByName) {
    M3::Match3GameBase game;
    RecordingMode mode;
    game.mLevelModes = {nullptr, &mode};
    EXPECT_EQ(game.findLevelMode("recording"), &mode);
    EXPECT_EQ(game.findLevelMode("Recording"), nullptr);
    EXPECT_EQ(game.findLevelMode(""), nullptr);
    EXPECT_EQ(game.findLevelMode(nullptr), nullptr);
    std::string longName(300, 'r');
    EXPECT_EQ(game.findLevelMode(longName.c_str()), nullptr);

    // A name too long for the 128-byte buffer is not cut down to the name of
    // a mode that happens to be its beginning.
    struct PrefixMode : M3::ILevelMode {
        // 127 characters plus the terminator exactly fill the 128-byte buffer, so this name still
        // matches.
        std::string name = std::string(127, 'r');
        const char* getName() const override { return name.c_str(); }
    } prefix;
    game.mLevelModes = {&prefix};
    EXPECT_EQ(game.findLevelMode(prefix.name.c_str()), &prefix);
    // 128 characters do not fit, so there is no match even though the first 127 agree.
    EXPECT_EQ(game.findLevelMode(std::string(128, 'r').c_str()), nullptr);
    EXPECT_EQ(game.findLevelMode(longName.c_str()), nullptr);
}

TEST(IGameFieldController, LocksEndOnWallTimeAndAreasRestrict) {
    KXTest::TestClockScope clock;
    int deleted = 0;
    FakeController controller(nullptr, &deleted);
    // The lock ends on the test clock: still locked after 0.9 s, unlocked after 1.1 s.
    controller.lockFor(1.0f);
    EXPECT_EQ(controller.mLocked, 1);
    clock.advance(0.9);
    controller.pollUnlockTimer();
    EXPECT_EQ(controller.mLocked, 1);
    clock.advance(0.2);
    controller.pollUnlockTimer();
    EXPECT_EQ(controller.mLocked, 0);

    // Unrestricted by default.
    EXPECT_FALSE(controller.isRestricted(5, 5));
    controller.mRestricted = 1;
    EXPECT_TRUE(controller.isRestricted(5, 5)) << "restricted with no area: every cell";
    // With the area 2, 2, 5, 6, cell (5, 6) is allowed and (6, 6) is not, so the far corner counts
    // as inside.
    controller.mAllowedAreas.push_back(M3::CellArea{2, 2, 5, 6});
    EXPECT_FALSE(controller.isRestricted(5, 6));
    EXPECT_TRUE(controller.isRestricted(6, 6));
}

} // namespace
