// The rooms mode: the camera shows one room at a time and moves on when the
// room holds nothing a running destroy-elements goal still needs.
#include "element_level_support.h"
#include "level_test_support.h"

#include "game/core/board_scene_loader.h"
#include "game/core/game_element.h"
#include "game/core/game_field.h"
#include "game/core/level_goal.h"
#include "game/core/level_goals_controller.h"
#include "game/level/camera_behavior_follow_point.h"
#include "game/level/rooms_level_mode.h"
#include "scene/marker.h"
#include "scene/scene_node.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::string destroyByName(const std::string& name, int target) {
    return "<mName v=\"LevelGoalDestroyGameElementsByName\"/><mParams size=\"2\"><mParams_0><mName "
           "v=\"mGameElementName\"/><mValue><type v=\"2\"/><vstr v=\"" +
           name + "\"/></mValue></mParams_0><mParams_1><mName v=\"mTargetNum\"/><mValue><type v=\"0\"/><vint v=\"" +
           std::to_string(target) + "\"/></mValue></mParams_1></mParams>";
}

std::string destroyByType(const std::string& type, int target) {
    return "<mName v=\"LevelGoalDestroyGameElementsByType\"/><mParams size=\"2\"><mParams_0><mName "
           "v=\"mGameElementType\"/><mValue><type v=\"2\"/><vstr v=\"" +
           type + "\"/></mValue></mParams_0><mParams_1><mName v=\"mTargetNum\"/><mValue><type v=\"0\"/><vint v=\"" +
           std::to_string(target) + "\"/></mValue></mParams_1></mParams>";
}

// Doors get a scene with their opening marker, the gems a bare one (a level
// whose gems have no scene is refused); nothing else has a scene.
AE::ISceneNode* doorScene(const std::string& name) {
    if (name.rfind("token_", 0) == 0) {
        return new AE::ISceneNode();
    }
    if (name != "door_xml") {
        return nullptr;
    }
    AE::ISceneNode* root = new AE::ISceneNode();
    AE::ISceneNode* body = new AE::ISceneNode();
    body->storeKey(0);
    body->storeKey(24);
    root->addChild(body, true);
    AE::Marker* marker = new AE::Marker("open_door");
    marker->addItem(body, 0, 20, true, false);
    root->addMarker(marker);
    return root;
}

// Two rooms of 9 by 9 side by side on a board of 18 by 9 (cells of 105),
// a door on the first room's right edge, a tile in each room and one
// across the wall.
class RoomsLevel : public LevelTest::Level {
public:
    RoomsLevel()
        : LevelTest::Level(BoardTest::playableScreen(), [](BoardTest::Content& content) {
              // The element definitions take their scenes while the board is built.
              M3::setBoardSceneLoader(&doorScene);
              content.add("game_elements_xml",
                          ElementLevel::elementsXml({
                              {"room", "RoomGameElement", {{0, 0, 8, 8}}},
                              {"door", "InteriorDoorGameElement"},
                              {"tile_a", "SingleTileGameElement"},
                              {"tile_b", "DoubleTileGameElement"},
                              {"tile_wide", "SingleTileGameElement", {{0, 0, 1, 0}}},
                          }));
          }) {}
    ~RoomsLevel() { M3::setBoardSceneLoader(nullptr); }

    int loadRooms(const std::vector<ElementLevel::Placed>& extra, const std::vector<std::string>& goals) {
        std::vector<ElementLevel::Placed> elements = {{"room", 0, 0}, {"room", 9, 0}, {"door", 8, 4}};
        elements.insert(elements.end(), extra.begin(), extra.end());
        return load("rooms_xml", ElementLevel::levelXml("RoomsLevelMode", 18, 9, elements, goals));
    }
    M3::RoomsLevelMode& mode() { return *mGame->mRoomsMode; }
    M3::Camera& camera() { return *mGame->mField->getCamera(); }
    M3::IGameElement* element(const char* type) {
        for (M3::IGameElement* e : mGame->mField->getElements()) {
            if (std::strcmp(e->getTypeName(), type) == 0) {
                return e;
            }
        }
        return nullptr;
    }
    bool doorOpening() {
        M3::IGameElement* door = element("InteriorDoorGameElement");
        AE::Marker* marker = door && door->mScene ? door->mScene->findMarker("open_door") : nullptr;
        return marker && marker->mState == AE::Marker::Playing;
    }
};

TEST(RoomsLevelMode, TheCameraStaysUntilTheRoomIsClearedThenGlidesIntoTheNext) {
    RoomsLevel level;
    ASSERT_EQ(level.loadRooms({{"tile_a", 3, 3}, {"tile_b", 12, 3}},
                              {destroyByName("tile_a", 1), destroyByType("DoubleTileGameElement", 1)}),
              0);
    M3::RoomsLevelMode& mode = level.mode();
    ASSERT_EQ(mode.mRooms.size(), 2u);
    EXPECT_EQ(mode.mCurrentRoom, 0);
    // The start jumps into the first room: the middle of its 9 by 9 cells.
    EXPECT_FLOAT_EQ(level.camera().mCentre.x, 472.5f);
    EXPECT_FLOAT_EQ(level.camera().mCentre.y, 472.5f);
    const M3::CameraViewport& v = level.camera().mViewport;
    EXPECT_FLOAT_EQ(v.x1 - v.x0, 9.0f * 105.0f);

    level.run(2.0f);
    EXPECT_EQ(mode.mCurrentRoom, 0);
    EXPECT_EQ(mode.mBlockers.size(), 1u);
    EXPECT_FALSE(level.doorOpening());

    // The tile goes (as a match would take it): the room is cleared at the
    // next check, its door opens, and a second later the camera moves on.
    level.mGame->mField->removeElement(level.element("SingleTileGameElement"));
    level.mGame->mField->flushPendingElements();
    level.run(0.55f);
    EXPECT_TRUE(level.doorOpening());
    EXPECT_EQ(mode.mChecking, 0);
    EXPECT_EQ(mode.mCurrentRoom, 0);
    level.run(1.0f);
    EXPECT_EQ(mode.mCurrentRoom, 1);
    // The last room is never checked.
    EXPECT_EQ(mode.mChecking, 0);
    auto* follow = dynamic_cast<M3::CameraBehaviorFollowPoint*>(level.camera().mBehavior);
    ASSERT_NE(follow, nullptr);
    EXPECT_FLOAT_EQ(follow->mTarget.x, 1417.5f);
    EXPECT_EQ(follow->mMinCell[0], 9);
    EXPECT_EQ(follow->mMaxCell[0], 18);
    // A glide, not a jump.
    EXPECT_LT(level.camera().mCentre.x, 1417.5f);
    level.run(6.0f);
    EXPECT_NEAR(level.camera().mCentre.x, 1417.5f, 10.0f);
}

TEST(RoomsLevelMode, OnlyElementsOfRunningGoalsHoldTheRoom) {
    struct Case {
        const char* what;
        std::vector<ElementLevel::Placed> elements;
        bool reachGoal;
        size_t blockers;
    };
    const Case cases[] = {
        {"a tile the goal still needs", {{"tile_a", 3, 3}}, false, 1},
        {"the goal reached, the tile still there", {{"tile_a", 3, 3}}, true, 0},
        {"a tile of the next room only", {{"tile_a", 12, 3}}, false, 0},
        {"a tile across the wall", {{"tile_wide", 8, 6}}, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RoomsLevel level;
        const std::string name = c.elements[0].name;
        ASSERT_EQ(level.loadRooms(c.elements, {destroyByName(name, 1)}), 0);
        if (c.reachGoal) {
            auto* goal = static_cast<M3::CountingLevelGoal*>(level.mGame->mGoals->getGoals()[0]);
            goal->mCounter = goal->mTarget;
        }
        level.mode().checkRoomCleared();
        EXPECT_EQ(level.mode().mBlockers.size(), c.blockers);
        EXPECT_EQ(level.doorOpening(), c.blockers == 0);
    }
    // The tile across the wall holds the second room too.
    RoomsLevel level;
    ASSERT_EQ(level.loadRooms({{"tile_wide", 8, 6}}, {destroyByName("tile_wide", 1)}), 0);
    level.mode().mCurrentRoom = 1;
    level.mode().checkRoomCleared();
    EXPECT_EQ(level.mode().mBlockers.size(), 1u);
}

// A start keeps the room of the last play: a replay that ended in the
// first room stays where the level's start position puts the camera, one
// that ended further on jumps back into the first room.
TEST(RoomsLevelMode, AReplayJumpsOnlyWhenThePlayEndedPastTheFirstRoom) {
    RoomsLevel level;
    ASSERT_EQ(level.loadRooms({{"tile_a", 3, 3}}, {destroyByName("tile_a", 1)}), 0);
    ASSERT_EQ(level.mode().mCurrentRoom, 0);
    EXPECT_FLOAT_EQ(level.camera().mCentre.x, 472.5f) << "the first start jumps into the first room";

    ASSERT_EQ(level.loadRooms({{"tile_a", 3, 3}}, {destroyByName("tile_a", 1)}), 0);
    EXPECT_EQ(level.mode().mCurrentRoom, 0);
    EXPECT_EQ(level.camera().mCentre, KX::Vector2<float>(0.0f, 0.0f)) << "the level's start position, no jump";
    auto* follow = dynamic_cast<M3::CameraBehaviorFollowPoint*>(level.camera().mBehavior);
    ASSERT_NE(follow, nullptr);
    EXPECT_EQ(follow->mMaxCell[0], -1) << "no room bounds until the next room";
    EXPECT_EQ(level.mode().mChecking, 1);

    level.mode().goToRoom(1, true);
    ASSERT_EQ(level.loadRooms({{"tile_a", 3, 3}}, {destroyByName("tile_a", 1)}), 0);
    EXPECT_EQ(level.mode().mCurrentRoom, 0);
    EXPECT_FLOAT_EQ(level.camera().mCentre.x, 472.5f);
    follow = dynamic_cast<M3::CameraBehaviorFollowPoint*>(level.camera().mBehavior);
    ASSERT_NE(follow, nullptr);
    EXPECT_EQ(follow->mMaxCell[0], 9);
}

TEST(RoomsLevelMode, ALevelWithoutRoomsKeepsItsCamera) {
    RoomsLevel level;
    ASSERT_EQ(level.load("plain_rooms_xml",
                         ElementLevel::levelXml("RoomsLevelMode", 9, 9, {{"tile_a", 3, 3}}, {destroyByName("tile_a", 1)})),
              0);
    EXPECT_TRUE(level.mode().mRooms.empty());
    EXPECT_EQ(level.mode().mCurrentRoom, -1);
    level.run(3.0f);
    EXPECT_EQ(level.mode().mCurrentRoom, -1);
}

TEST(RepeatingTimer, FiresOncePerWholePeriodAndNeverSpinsOnAZeroPeriod) {
    int fired = 0;
    M3::RepeatingTimer timer;
    timer.reset(1.0f, [](M3::RepeatingTimer*, void* count) { ++*static_cast<int*>(count); }, &fired);
    timer.update(5.0f);
    EXPECT_EQ(fired, 0);
    timer.restart();
    timer.update(0.6f);
    EXPECT_EQ(fired, 0);
    timer.update(2.5f);
    EXPECT_EQ(fired, 3);
    EXPECT_EQ(timer.mCount, 3);
    EXPECT_NEAR(timer.mElapsed, 0.1f, 1e-5f);
    timer.reset(0.0f, nullptr, nullptr);
    timer.restart();
    EXPECT_EQ(timer.mRunning, 0);
    timer.mRunning = 1;
    timer.update(1.0f);
    EXPECT_EQ(timer.mCount, 0);
}

} // namespace
