// The plain level modes: what each start sets on the board and its camera.
#include "level_test_support.h"

#include "game/core/camera.h"
#include "game/core/game_field_token_integrator.h"
#include "game/core/game_field_token_spawner.h"
#include "game/core/level_mode.h"
#include "game/level/camera_behavior_follow_action.h"
#include "game/level/camera_behavior_follow_bounds.h"
#include "game/level/stack_level_mode.h"
#include "game/level/tolvaro_classic_level_mode.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Loads levels of each mode through LevelTest::Level and checks what each load leaves on the board
// and its camera: the spawner's refill flag, the gravity direction, the integrator's timers, the
// camera behaviour, its centre and viewport. Every level gets a score goal of 1000000 points from
// unreachableScore. configWithViewport fixes cell size and centre so the expected camera values
// can be worked out. The same Level object is loaded again and again, so each test also checks
// what a later load replaces, such as the camera behaviour or the unlimited flag.
std::string unreachableScore() { return LevelTest::goalXml("LevelGoalScoreNPoints", "mTargetPoints", 1000000); }

// An all-zero viewport counts as not configured; the stack test below relies on this to get the
// centred default.
BoardTest::FieldConfig configWithViewport(float x0, float y0, float x1, float y1) {
    BoardTest::FieldConfig config;
    config.cellW = 60.0f;
    config.cellH = 50.0f;
    config.centreX = 300.0f;
    config.centreY = 250.0f;
    const float viewport[4] = {x0, y0, x1, y1};
    std::copy(viewport, viewport + 4, config.viewport);
    return config;
}

// Expected outcome per mode: the refill value after load, and which camera behaviour class, if
// any, the camera then holds.
struct ModeSetting {
    const char* type;
    uint8_t refill;
    bool followBounds;
    bool followAction;
};

TEST(LevelModes, EachStartSetsRefillGravityTimersAndTheCameraBehaviour) {
    LevelTest::Level level(configWithViewport(10.0f, 20.0f, 1000.0f, 700.0f));
    M3::GameField& field = *level.mGame->mField;
    M3::Camera& camera = *field.getCamera();
    // StackLevelMode appears three times, twice back to back, so that consecutive loads of the
    // same mode can be shown to install a new behaviour object.
    const ModeSetting settings[] = {
        {"StackLevelMode", 0, true, false},       {"ClassicLevelMode", 1, false, false},
        {"StackAltLevelMode", 1, true, false},    {"ExplorationLevelMode", 1, false, true},
        {"TolvaroClassicLevelMode", 1, false, false}, {"StackLevelMode", 0, true, false},
        {"StackLevelMode", 0, true, false},
    };
    M3::ICameraBehavior* previous = nullptr;
    for (const ModeSetting& s : settings) {
        SCOPED_TRACE(s.type);
        // Gravity and timers are put in the wrong state before each load, so the expectations
        // below prove the load itself sets 0 and 1 rather than inheriting them from the previous
        // level.
        field.mGravityDirection = 2;
        level.integrator().mTimersEnabled = 0;
        ASSERT_EQ(level.load("mode_xml", LevelTest::levelXml(s.type, 12, 10, unreachableScore())), 0);
        EXPECT_EQ(level.spawner().mRefillEnabled, s.refill);
        EXPECT_EQ(field.mGravityDirection, 0);
        EXPECT_EQ(level.integrator().mTimersEnabled, 1);
        EXPECT_EQ(dynamic_cast<M3::CameraBehaviorFollowBounds*>(camera.mBehavior) != nullptr, s.followBounds);
        EXPECT_EQ(dynamic_cast<M3::CameraBehaviorFollowAction*>(camera.mBehavior) != nullptr, s.followAction);
        // With no behaviour the camera ends on the config centre (300, 250); the behaviour modes
        // leave it at (0, 0).
        if (!s.followBounds && !s.followAction) {
            EXPECT_EQ(camera.mBehavior, nullptr);
            // The standard start puts the camera back on its default centre.
            EXPECT_FLOAT_EQ(camera.mCentre.x, 300.0f);
            EXPECT_FLOAT_EQ(camera.mCentre.y, 250.0f);
        } else {
            // The behaviour modes leave the camera where the level file put it.
            EXPECT_FLOAT_EQ(camera.mCentre.x, 0.0f);
            EXPECT_FLOAT_EQ(camera.mCentre.y, 0.0f);
            // Another level of the same mode replaces the behaviour.
            EXPECT_NE(camera.mBehavior, previous);
        }
        // The configured viewport (10, 20)-(1000, 700) is nonzero, so every mode keeps it
        // unchanged.
        EXPECT_FLOAT_EQ(camera.mViewport.x0, 10.0f);
        EXPECT_FLOAT_EQ(camera.mViewport.y1, 700.0f);
        // Compared on the next pass only in the behaviour branch; a null from a plain mode never
        // matches a new behaviour.
        previous = camera.mBehavior;
    }
}

TEST(LevelModes, TheExplorationCameraFollowsMatchesOnTheBus) {
    LevelTest::Level level;
    ASSERT_EQ(level.load("explore_xml", LevelTest::levelXml("ExplorationLevelMode", 30, 30, unreachableScore())), 0);
    auto* action = dynamic_cast<M3::CameraBehaviorFollowAction*>(level.field().getCamera()->mBehavior);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->mDispatcher, &level.mBus);
    // A CameraFocus message at (12, 14) should start the camera moving with a target y of 14 × 105
    // = 1470.
    M3::GameMessage match;
    match.mType = M3::CameraFocus;
    match.mParam0 = 12;
    match.mParam1 = 14;
    level.mBus.dispatch(match);
    EXPECT_EQ(action->mMoving, 1);
    EXPECT_FLOAT_EQ(action->mTarget.y, 14.0f * 105.0f);
    // The next level's behaviour replaces it and leaves the bus with it.
    ASSERT_EQ(level.load("explore_xml", LevelTest::levelXml("ClassicLevelMode", 8, 8, unreachableScore())), 0);
    EXPECT_EQ(level.field().getCamera()->mBehavior, nullptr);
    // No assertion follows: this dispatch only has to go through with no behaviour attached.
    level.mBus.dispatch(match);
}

TEST(LevelModes, WithoutAConfiguredViewportTheStackShowsTenByEightCellsInTheMiddle) {
    float viewport[4];
    // Ten cells of 60 and eight of 50 make 600 × 400; on 1024 × 768 that gives x0 = (1024 − 600) /
    // 2 = 212 and y0 = (768 − 400) / 2 = 184.
    M3::StackLevelMode::centredViewport(1024.0f, 768.0f, 60.0f, 50.0f, viewport);
    EXPECT_FLOAT_EQ(viewport[0], 212.0f);
    EXPECT_FLOAT_EQ(viewport[1], 184.0f);
    EXPECT_FLOAT_EQ(viewport[2], 812.0f);
    EXPECT_FLOAT_EQ(viewport[3], 584.0f);
    // Portrait: the ten cells still run along the longer side.
    M3::StackLevelMode::centredViewport(768.0f, 1024.0f, 60.0f, 50.0f, viewport);
    EXPECT_FLOAT_EQ(viewport[0], 212.0f);
    EXPECT_FLOAT_EQ(viewport[2] - viewport[0], 600.0f);

    // With the zero viewport the load computes one; the expected values match the 1024 × 768 call
    // above.
    LevelTest::Level level(configWithViewport(0.0f, 0.0f, 0.0f, 0.0f));
    ASSERT_EQ(level.load("stack_xml", LevelTest::levelXml("StackLevelMode", 12, 10, unreachableScore())), 0);
    const M3::CameraViewport& shown = level.field().getCamera()->mViewport;
    EXPECT_FLOAT_EQ(shown.x0, 212.0f);
    EXPECT_FLOAT_EQ(shown.y0, 184.0f);
    EXPECT_FLOAT_EQ(shown.x1, 812.0f);
    EXPECT_FLOAT_EQ(shown.y1, 584.0f);
}

TEST(LevelModes, AStackLevelGetsNoNewTokensAndItsCameraFollowsTheStack) {
    LevelTest::Level level;
    ASSERT_EQ(level.load("stack_xml", LevelTest::levelXml("StackLevelMode", 8, 12, unreachableScore())), 0);
    M3::GameField& field = *level.mGame->mField;
    // Clears rows 0 to 5 of the 8 × 12 board, 48 tokens, leaving 48.
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 8; ++x) {
            field.removeToken(field.getCell(x, y)->mToken, M3::DestroySilent);
        }
    }
    level.run(6.0f, 0.05f);
    int tokens = 0;
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 8; ++x) {
            tokens += field.getCell(x, y)->mToken ? 1 : 0;
        }
    }
    // Still 48 after the run: the stack mode added no tokens.
    EXPECT_EQ(tokens, 48);
    auto* bounds = dynamic_cast<M3::CameraBehaviorFollowBounds*>(field.getCamera()->mBehavior);
    ASSERT_NE(bounds, nullptr);
    // With six rows emptied, the occupied bounds start at 6 × 105 = 630.
    EXPECT_FLOAT_EQ(bounds->occupiedBounds().top, 6.0f * 105.0f);
}

TEST(LevelModes, TheEndlessClassicModeIsUnlimitedAndOthersAreNot) {
    LevelTest::Level level;
    ASSERT_EQ(level.load("endless_xml", LevelTest::levelXml("TolvaroClassicLevelMode", 8, 8, unreachableScore())), 0);
    EXPECT_EQ(level.mode().mUnlimited, 1);
    // No scene loader here: no panel, and nothing draws or updates one.
    const M3::TolvaroClassicLevelMode* endless = level.mGame->mTolvaroClassicMode;
    EXPECT_EQ(endless->mPanel, nullptr);
    level.run(0.2f);
    ASSERT_EQ(level.load("plain_xml", LevelTest::levelXml("ClassicLevelMode", 8, 8, unreachableScore())), 0);
    // Loading a plain classic level after the endless one resets the flag to 0.
    EXPECT_EQ(level.mode().mUnlimited, 0);
}

} // namespace
