// End to end: the demo levels of the path, rooms and queue modes open in the
// game's own window with the real content, their scenes load and the first
// frames draw them. The game must be the active window to run its frames,
// so this test runs alone.
#include "game/core/camera.h"
#include "game/core/game_element.h"
#include "game/core/game_field.h"
#include "game/level/path_level_mode.h"
#include "game/level/path_visuals.h"
#include "game/level/queue_ball.h"
#include "game/level/queue_level_mode.h"
#include "game/level/rooms_level_mode.h"
#include "played_game_fixture.h"
#include "scene/scene_node.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

class ModeDemoLevels : public PlayedGame {
protected:
    const char* commandLine() const override { return "StartGameState"; }

    void openLevel(const char* name) {
        KX::JobManager::checkInstance()->stopAll();
        passes(2);
        ASSERT_TRUE(game()->isLoaded());
        ASSERT_EQ(level()->loadLevel(name), 0);
        passes(3);
    }
};

TEST_F(ModeDemoLevels, ThePathLevelShowsItsCreatureAndPath) {
    openLevel("demo_level_path_xml");
    ASSERT_STREQ(level()->mLevelMode->getName(), "PathLevelMode");
    const M3::PathLevelMode& mode = *level()->mPathMode;
    EXPECT_NE(mode.mCreature, nullptr);
    ASSERT_NE(mode.mVisuals, nullptr);
    EXPECT_NE(mode.mVisuals->mFallDirection, nullptr);
    ASSERT_EQ(mode.mVisuals->mCellScenes.size(), 26u);
    for (const AE::ISceneNode* scene : mode.mVisuals->mCellScenes) {
        EXPECT_NE(scene, nullptr);
    }
    // From the start on the left over 25 cells to the goal cell (22, 6).
    passes(10);
    EXPECT_EQ(mode.mRepath, 0);
    ASSERT_EQ(mode.mPath.size(), 25u);
    EXPECT_EQ(mode.mFinished, 0);
    EXPECT_EQ(mode.mPath.back().x, 22);
    EXPECT_EQ(mode.mPath.back().y, 6);
}

TEST_F(ModeDemoLevels, TheRoomsLevelStartsInItsFirstRoomBehindADoor) {
    openLevel("demo_level_rooms_xml");
    ASSERT_STREQ(level()->mLevelMode->getName(), "RoomsLevelMode");
    const M3::RoomsLevelMode& mode = *level()->mRoomsMode;
    ASSERT_EQ(mode.mRooms.size(), 2u);
    EXPECT_EQ(mode.mCurrentRoom, 0);
    // The first room, 9 cells wide, stands in the middle of the playable
    // area across.
    const M3::GameField& field = *level()->mField;
    const M3::Camera& camera = *field.getCamera();
    const float middle = (field.cellToWorld(0, 0).x + field.cellToWorld(9, 0).x) / 2.0f;
    const float onScreen = (middle - camera.mCentre.x) * camera.mScale.x + camera.screenWidth() / 2.0f;
    EXPECT_NEAR(onScreen, (field.mPlayableArea.left + field.mPlayableArea.right) / 2.0f, 1.0f);
    int doors = 0;
    for (const M3::IGameElement* element : level()->mField->getElements()) {
        if (std::strcmp(element->getTypeName(), "InteriorDoorGameElement") == 0) {
            ++doors;
            ASSERT_NE(element->mScene, nullptr);
            EXPECT_NE(element->mScene->findMarker("open_door"), nullptr);
        }
    }
    EXPECT_EQ(doors, 1);
    // Tiles remain in the first room: it holds.
    passes(30);
    EXPECT_EQ(mode.mCurrentRoom, 0);
    EXPECT_FALSE(mode.mBlockers.empty());
}

TEST_F(ModeDemoLevels, TheQueueLevelDrawsItsBallsOverTheInterface) {
    openLevel("demo_level_queue_xml");
    ASSERT_STREQ(level()->mLevelMode->getName(), "QueueLevelMode");
    const M3::QueueLevelMode& mode = *level()->mQueueMode;
    EXPECT_EQ(mode.mUnlimited, 1);
    EXPECT_FLOAT_EQ(mode.QueueSpeed, 60.0f);
    EXPECT_EQ(mode.ColorsCount, 7);
    EXPECT_NE(mode.mUnderLayer, nullptr);
    EXPECT_NE(mode.mOverLayer, nullptr);
    EXPECT_NE(mode.mDestroyEffect, nullptr);
    ASSERT_GE(mode.mBalls.size(), 100u);
    for (const M3::QueueBall* ball : mode.mBalls) {
        ASSERT_NE(ball->mScene, nullptr);
        ASSERT_GT(ball->mRadius, 0.0f);
        // Balls of every colour, the crystal's too, are one size: the queue
        // spaces them by their radius.
        EXPECT_FLOAT_EQ(ball->mRadius, mode.mBalls.front()->mRadius) << "colour " << ball->mColour;
    }
    // The head ball on the path's end point: something lit there, where the
    // board never reaches.
    passes(2);
    const std::vector<uint32_t> pixels = frame();
    ASSERT_FALSE(pixels.empty());
    const M3::QueueBall& head = *mode.mBalls.front();
    const int cx = static_cast<int>(head.mPosition.x + head.mRadius);
    const int cy = static_cast<int>(head.mPosition.y + head.mRadius);
    EXPECT_NEAR(cx, 988, 1);
    EXPECT_NEAR(cy, 337, 1);
    int lit = 0;
    for (int y = cy - 6; y <= cy + 6; ++y) {
        for (int x = cx - 6; x <= cx + 6; ++x) {
            const uint32_t c = pixels[size_t(y * 1024 + x)];
            lit += ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF) > 150 ? 1 : 0;
        }
    }
    EXPECT_GT(lit, 60);
    // The crystal ball wears the crystal's deep blue, which no pale glass
    // of the ball itself has: the crystal is drawn over the ball, once the
    // level's opening veil has gone.
    passes(200);
    const std::vector<uint32_t> shown = frame();
    ASSERT_FALSE(shown.empty());
    const auto crystal = std::find_if(mode.mBalls.begin(), mode.mBalls.end(), [](const M3::QueueBall* ball) {
        return ball->mColour == M3::QueueBall::kCrystal && ball->mPosition.y > 0.0f;
    });
    ASSERT_NE(crystal, mode.mBalls.end());
    // The ball is drawn 40 pixels across, 64 left of and 24 above the point
    // the queue rolls it along.
    const int bx = static_cast<int>((*crystal)->mPosition.x) - 44;
    const int by = static_cast<int>((*crystal)->mPosition.y) - 4;
    ASSERT_TRUE(bx >= 6 && bx < 1018 && by >= 6 && by < 762) << bx << ", " << by;
    int deepBlue = 0;
    for (int y = by - 6; y <= by + 6; ++y) {
        for (int x = bx - 6; x <= bx + 6; ++x) {
            const uint32_t c = shown[size_t(y * 1024 + x)];
            deepBlue += int(c & 0xFF) - int((c >> 16) & 0xFF) > 130 ? 1 : 0;
        }
    }
    EXPECT_GT(deepBlue, 10) << "the crystal ball at (" << bx << ", " << by << ") shows no crystal";
}

} // namespace
