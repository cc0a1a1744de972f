// The camera behaviours the level modes install: glides to a clamped
// target, stopped by outside moves, and the stack edge follower.
#include "level_test_support.h"

#include "game/core/camera.h"
#include "game/level/camera_behavior_follow_action.h"
#include "game/level/camera_behavior_follow_bounds.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A 1024 x 768 screen with a playable area of 100..924 x 84..684 and cells
// of 100: insets 412 left and right, 300 up and down.
class CameraBehaviorTest : public testing::Test {
protected:
    CameraBehaviorTest() {
        BoardTest::FieldConfig config;
        config.cellW = 100.0f;
        config.cellH = 100.0f;
        level = std::make_unique<LevelTest::Level>(config);
        level->load("camera_xml", LevelTest::levelXml("", 20, 12, LevelTest::goalXml("LevelGoalScoreNPoints",
                                                                                     "mTargetPoints", 1000000)));
        field().mPlayableArea = {100.0f, 84.0f, 924.0f, 684.0f};
        camera().mCentre = KX::Vector2<float>(600.0f, 500.0f);
    }
    M3::GameField& field() { return *level->mGame->mField; }
    M3::Camera& camera() { return *field().getCamera(); }

    std::unique_ptr<LevelTest::Level> level;
};

TEST_F(CameraBehaviorTest, TargetsAreClampedToTheAllowedCellsOrCentredWhenTheyDoNotFit) {
    M3::CameraBehaviorFollowPoint point(level->mGame.get(), &camera());
    point.setTarget(KX::Vector2<float>(-500.0f, 5000.0f));
    // x: 0 + 412 .. 2000 - 412; y: 300 .. 1200 - 300.
    EXPECT_FLOAT_EQ(point.mTarget.x, 412.0f);
    EXPECT_FLOAT_EQ(point.mTarget.y, 900.0f);
    EXPECT_EQ(point.mMoving, 1);

    // Cells 2..8 across are too narrow for the view: the middle.
    point.mMinCell[0] = 2;
    point.mMinCell[1] = 1;
    point.mMaxCell[0] = 8;
    point.mMaxCell[1] = 12;
    point.setTarget(KX::Vector2<float>(1500.0f, 20.0f));
    EXPECT_FLOAT_EQ(point.mTarget.x, 500.0f);
    EXPECT_FLOAT_EQ(point.mTarget.y, 400.0f);

    // Snapping moves the target to its cell's corner; -1 means the whole board.
    point.mMinCell[0] = -1;
    point.mMaxCell[1] = -1;
    point.mSnapToCell = 1;
    point.setTarget(KX::Vector2<float>(777.0f, 555.0f));
    EXPECT_FLOAT_EQ(point.mTarget.x, 700.0f);
    EXPECT_FLOAT_EQ(point.mTarget.y, 500.0f);

    // Without a camera nothing happens.
    M3::CameraBehaviorFollowPoint loose(level->mGame.get(), nullptr);
    loose.setTarget(KX::Vector2<float>(1.0f, 1.0f));
    EXPECT_EQ(loose.mMoving, 0);
}

// At twice the scale the playable area covers half as much world: measured
// in screen pixels the limits would keep the board's last two columns and
// three rows out of it for good.
TEST_F(CameraBehaviorTest, TheLimitsFollowTheCameraScale) {
    camera().mScale = KX::Vector2<float>(2.0f, 2.0f);
    M3::CameraBehaviorFollowPoint point(level->mGame.get(), &camera());
    point.setTarget(KX::Vector2<float>(5000.0f, 5000.0f));
    // x: 206 .. 2000 - 206; y: 150 .. 1200 - 150.
    EXPECT_FLOAT_EQ(point.mTarget.x, 1794.0f);
    EXPECT_FLOAT_EQ(point.mTarget.y, 1050.0f);
    const float shownRight = point.mTarget.x + (924.0f - 512.0f) / 2.0f;
    const float shownBottom = point.mTarget.y + (684.0f - 384.0f) / 2.0f;
    EXPECT_GE(shownRight, 2000.0f) << "the last column reaches the playable area";
    EXPECT_GE(shownBottom, 1200.0f) << "the last row reaches the playable area";
}

TEST_F(CameraBehaviorTest, TheGlideApproachesAndStopsWhenTheCameraIsMovedFromOutside) {
    M3::CameraBehaviorFollowPoint point(level->mGame.get(), &camera());
    point.setTarget(KX::Vector2<float>(1000.0f, 500.0f));
    point.update(0.5f);
    // 600 + 400 * 0.995 * 0.5.
    EXPECT_NEAR(camera().mCentre.x, 799.0f, 1e-3f);
    EXPECT_EQ(point.mMoving, 1);
    for (int i = 0; i < 200 && point.mMoving; ++i) {
        point.update(1.0f / 15.0f);
    }
    EXPECT_EQ(point.mMoving, 0);
    EXPECT_LT(std::fabs(camera().mCentre.x - 1000.0f), 0.05f * std::sqrt(2.0f) * 100.0f);

    point.setTarget(KX::Vector2<float>(412.0f, 500.0f));
    // Moved by less than 5 % of the cell diagonal: the glide goes on.
    camera().mCentre.x += 7.0f;
    point.update(0.1f);
    EXPECT_EQ(point.mMoving, 1);
    camera().mCentre.x += 7.1f + 0.0f;
    camera().mCentre.y += 7.1f;
    const KX::Vector2<float> moved = camera().mCentre;
    point.update(0.1f);
    EXPECT_EQ(point.mMoving, 0);
    EXPECT_FLOAT_EQ(camera().mCentre.x, moved.x);
}

// A mode that aims at a standing creature every frame: once the camera has
// arrived it rests, so the board can look for moves and shuffle again.
TEST_F(CameraBehaviorTest, AimingAgainAtTheReachedTargetLeavesTheCameraAtRest) {
    M3::CameraBehaviorFollowPoint point(level->mGame.get(), &camera());
    point.setTarget(KX::Vector2<float>(1000.0f, 500.0f));
    for (int i = 0; i < 200 && point.mMoving; ++i) {
        point.update(1.0f / 15.0f);
        point.setTarget(KX::Vector2<float>(1000.0f, 500.0f));
    }
    EXPECT_EQ(point.mMoving, 0);
    point.setTarget(KX::Vector2<float>(1000.0f, 500.0f));
    EXPECT_EQ(point.mMoving, 0);
    // A new point glides again.
    point.setTarget(KX::Vector2<float>(700.0f, 500.0f));
    EXPECT_EQ(point.mMoving, 1);
}

TEST_F(CameraBehaviorTest, TheActionBehaviourGlidesToTheCellOfAMatch) {
    auto* action = new M3::CameraBehaviorFollowAction(level->mGame.get(), &camera());
    level->mBus.subscribe(action);
    camera().setBehavior(action);
    M3::GameMessage match;
    match.mType = M3::CameraFocus;
    match.mParam0 = 10;
    match.mParam1 = 7;
    level->mBus.dispatch(match);
    EXPECT_FLOAT_EQ(action->mTarget.x, 1000.0f);
    EXPECT_FLOAT_EQ(action->mTarget.y, 700.0f);
    match.mType = M3::MatchOfThree;
    match.mParam0 = 0;
    level->mBus.dispatch(match);
    EXPECT_FLOAT_EQ(action->mTarget.x, 1000.0f);
    // Deleting it takes it off the bus.
    camera().setBehavior(nullptr);
    level->mBus.dispatch(match);
}

TEST_F(CameraBehaviorTest, TheBoundsBehaviourKeepsTheTopOfTheStackAtTheTopOfThePlayableArea) {
    M3::CameraBehaviorFollowBounds bounds(level->mGame.get(), &camera());
    // Only rows 9..11 hold tokens.
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < field().getWidth(); ++x) {
            if (M3::GameFieldToken* token = field().getCell(x, y)->mToken) {
                field().removeToken(token, M3::DestroySilent);
            }
        }
    }
    const M3::OccupiedCellBounds occupied = bounds.occupiedBounds();
    EXPECT_FLOAT_EQ(occupied.top, 900.0f);
    EXPECT_FLOAT_EQ(occupied.bottom, 1200.0f);
    EXPECT_FLOAT_EQ(occupied.left, 0.0f);
    EXPECT_FLOAT_EQ(occupied.right, 2000.0f);
    bounds.computeTarget();
    // 900 + 300 would be 1200, held at the board's bottom less the inset.
    EXPECT_FLOAT_EQ(bounds.mTarget.y, 900.0f);
    EXPECT_FLOAT_EQ(bounds.mTarget.x, 600.0f);

    // At half scale the insets double: y = 900 + 600 held at 1200 - 600.
    camera().mScale = KX::Vector2<float>(0.5f, 0.5f);
    bounds.mMoving = 0;
    bounds.computeTarget();
    EXPECT_FLOAT_EQ(bounds.mTarget.y, 600.0f);
    // Upward gravity: the bottom edge, limited from above by the inset.
    camera().mScale = KX::Vector2<float>(1.0f, 1.0f);
    field().mGravityDirection = 1;
    bounds.mMoving = 0;
    bounds.computeTarget();
    EXPECT_FLOAT_EQ(bounds.mTarget.y, 900.0f);

    // A target within one unit of the running one is not restarted.
    bounds.mLastPosition = KX::Vector2<float>(-1.0f, -1.0f);
    bounds.computeTarget();
    EXPECT_FLOAT_EQ(bounds.mLastPosition.x, -1.0f);
}

// A stack narrower than the playable area stands in its middle, at any
// scale, rather than against its right edge.
TEST_F(CameraBehaviorTest, TheBoundsBehaviourCentresABoardNarrowerThanTheView) {
    level->load("narrow_xml", LevelTest::levelXml("", 6, 12, LevelTest::goalXml("LevelGoalScoreNPoints",
                                                                                "mTargetPoints", 1000000)));
    field().mPlayableArea = {100.0f, 84.0f, 924.0f, 684.0f};
    M3::CameraBehaviorFollowBounds bounds(level->mGame.get(), &camera());
    for (float scale : {1.0f, 0.5f}) {
        camera().mScale = KX::Vector2<float>(scale, scale);
        bounds.mMoving = 0;
        bounds.computeTarget();
        // The board is 600 wide: its middle under the playable area's middle
        // (the screen's, 512), where the edge rule would put its right edge
        // at the area's right (600 - 412 / scale).
        EXPECT_FLOAT_EQ(bounds.mTarget.x, 300.0f) << "scale " << scale;
    }
}

} // namespace
