// The path finder on small grids, and the path mode: a creature that walks
// its path towards the goal cell as the player clears it of tokens.
#include "element_level_support.h"
#include "level_test_support.h"

#include "game/core/game_field.h"
#include "game/core/level_goals_controller.h"
#include "game/core/marker_game_elements.h"
#include "game/level/camera_behavior_follow_point.h"
#include "game/level/path_finder.h"
#include "game/level/path_goal.h"
#include "game/level/path_level_mode.h"
#include "game/level/path_visuals.h"
#include "game/core/board_scene_loader.h"
#include "scene/marker.h"
#include "scene/scene_node.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Cells = std::vector<std::pair<int, int>>;

Cells toPairs(const std::vector<M3::TokenCell>& cells) {
    Cells out;
    for (const M3::TokenCell& c : cells) {
        out.emplace_back(c.x, c.y);
    }
    return out;
}

std::vector<M3::TokenCell> toCells(const Cells& pairs) {
    std::vector<M3::TokenCell> out;
    for (const auto& p : pairs) {
        out.push_back(M3::TokenCell{p.first, p.second});
    }
    return out;
}

// The cells of a 3 by 3 ring: every cell but the centre.
Cells ring() { return {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}}; }

struct FinderCase {
    const char* what;
    int width, height;
    Cells allowed;
    Cells blocked;
    std::pair<int, int> start, goal;
    Cells expected;
};

TEST(PathFinder, FindsTheFirstWayItsNeighbourOrderMeets) {
    const FinderCase cases[] = {
        {"a straight row", 5, 1, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}, {}, {0, 0}, {4, 0},
         {{1, 0}, {2, 0}, {3, 0}, {4, 0}}},
        {"walking left", 5, 1, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}, {}, {4, 0}, {1, 0},
         {{3, 0}, {2, 0}, {1, 0}}},
        {"a gap in the cells", 5, 1, {{0, 0}, {1, 0}, {3, 0}, {4, 0}}, {}, {0, 0}, {4, 0}, {}},
        {"a blocked cell", 5, 1, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}, {{2, 0}}, {0, 0}, {4, 0}, {}},
        {"around a blocked cell", 3, 2, {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}, {{1, 0}}, {0, 0}, {2, 0},
         {{0, 1}, {1, 1}, {2, 1}, {2, 0}}},
        // +x is tried first: the ring is walked the long way round to the
        // goal right next to the start.
        {"a loop", 3, 3, ring(), {}, {1, 0}, {0, 0}, {{2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}, {0, 0}}},
        {"a loop, goal on the +x side", 3, 3, ring(), {}, {1, 0}, {2, 0}, {{2, 0}}},
        {"a goal that is no path cell", 4, 1, {{0, 0}, {1, 0}, {2, 0}}, {}, {0, 0}, {3, 0}, {}},
        {"a goal off the board", 4, 1, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, {}, {0, 0}, {22, 6}, {}},
        // A start off the board has no way; taken as a place in the grid it
        // would stand for the first cell of the next row.
        {"a start off the board", 4, 2, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, {}, {4, 0}, {0, 0}, {}},
        {"the goal is the start", 4, 1, {{0, 0}, {1, 0}}, {}, {1, 0}, {1, 0}, {}},
        // The start need not be a path cell itself; the way still begins
        // next to it.
        {"a start beside the path", 4, 1, {{1, 0}, {2, 0}, {3, 0}}, {}, {0, 0}, {3, 0}, {{1, 0}, {2, 0}, {3, 0}}},
        // The search looks back at the start from the first cell before it
        // goes on; the start stays where the walk back ends.
        {"a start beside the path, met again from it", 4, 1, {{0, 0}, {1, 0}, {2, 0}}, {}, {3, 0}, {0, 0},
         {{2, 0}, {1, 0}, {0, 0}}},
    };
    for (const FinderCase& c : cases) {
        SCOPED_TRACE(c.what);
        BoardTest::Board board;
        board.field().resize(c.width, c.height);
        M3::PathFinder finder(&board.field(), toCells(c.allowed));
        finder.mBlocked = toCells(c.blocked);
        const M3::TokenCell start{c.start.first, c.start.second};
        const M3::TokenCell goal{c.goal.first, c.goal.second};
        EXPECT_EQ(toPairs(finder.findPath(start, goal)), c.expected);
        // A second search starts from fresh labels.
        EXPECT_EQ(toPairs(finder.findPath(start, goal)), c.expected);
    }
}

TEST(PathFinder, LabelsDepthsAlongTheSearchAndClosesCellsOffThePath) {
    BoardTest::Board board;
    board.field().resize(3, 2);
    M3::PathFinder finder(&board.field(), toCells({{0, 0}, {1, 0}, {2, 0}}));
    finder.findPath(M3::TokenCell{0, 0}, M3::TokenCell{2, 0});
    EXPECT_EQ(finder.label(0, 0), 0);
    EXPECT_EQ(finder.label(1, 0), 1);
    EXPECT_EQ(finder.label(2, 0), 2);
    // +x came first and found the goal: nothing else was looked at.
    EXPECT_EQ(finder.label(0, 1), M3::PathFinder::kUnreached);

    M3::PathFinder left(&board.field(), toCells({{0, 0}, {1, 0}}));
    left.findPath(M3::TokenCell{1, 0}, M3::TokenCell{0, 0});
    // +x was tried first and is no path cell: closed.
    EXPECT_EQ(left.label(2, 0), M3::PathFinder::kClosed);
    EXPECT_EQ(left.label(0, 0), 1);
    // The search stopped at the goal before it looked below the start.
    EXPECT_EQ(left.label(1, 1), M3::PathFinder::kUnreached);
}

// A path down from (20, 2) to (20, 6), then right to the goal cell (22, 6),
// on a board of 23 by 8.
const std::vector<ElementLevel::Def>& pathDefs() {
    static const std::vector<ElementLevel::Def> defs = {
        {"path_bend", "PathGameElement", {{0, 0, 0, 0}}, {{0, 0, 0, 4}, {1, 4, 2, 4}}},
        {"path_start", "PathStartGameElement"},
        {"path_booster", "PathBoosterGameElement"},
        {"path_far", "PathGameElement", {{0, 0, 0, 0}}, {{0, 0, 3, 0}}},
    };
    return defs;
}

// The turn marker's scene with its four markers; no other scene.
AE::ISceneNode* turnScene(const std::string& name) {
    if (name != "change_fall_direction_xml") {
        return nullptr;
    }
    AE::ISceneNode* root = new AE::ISceneNode();
    AE::ISceneNode* arrow = new AE::ISceneNode();
    arrow->storeKey(0);
    arrow->storeKey(40);
    root->addChild(arrow, true);
    for (int i = 0; i < 4; ++i) {
        AE::Marker* marker = new AE::Marker("marker" + std::to_string(i));
        marker->addItem(arrow, 0, 30, true, false);
        root->addMarker(marker);
    }
    return root;
}

class PathLevel : public LevelTest::Level {
public:
    PathLevel()
        : LevelTest::Level(BoardTest::FieldConfig(), [](BoardTest::Content& content) {
              content.add("game_elements_xml", ElementLevel::elementsXml(pathDefs()));
          }) {
        M3::setBoardSceneLoader(&turnScene);
    }
    ~PathLevel() { M3::setBoardSceneLoader(nullptr); }
    // The turn marker played last (playing or played to its end), or -1.
    int playingTurnMarker() {
        AE::ISceneNode* scene = mode().mVisuals ? mode().mVisuals->mFallDirection : nullptr;
        for (int i = 0; scene && i < 4; ++i) {
            if (scene->findMarker("marker" + std::to_string(i))->mState != AE::Marker::Stopped) {
                return i;
            }
        }
        return -1;
    }

    int loadPath(const std::vector<ElementLevel::Placed>& elements, const std::vector<std::string>& goals = {}) {
        return load("path_xml", ElementLevel::levelXml("PathLevelMode", 23, 8, elements, goals));
    }
    M3::PathLevelMode& mode() { return *mGame->mPathMode; }
    // No refill and a board of tokens on the path cells only, in colours
    // that never match, on a row that holds them up: only the test clears
    // the path.
    void pinTokens() {
        mGame->mSpawner->mRefillEnabled = 0;
        field().removeAllTokens();
        const int pattern[][3] = {{20, 3, 0}, {20, 4, 1}, {20, 5, 0}, {20, 6, 1}, {21, 6, 2},
                                  {22, 6, 3}, {20, 7, 4}, {21, 7, 5}, {22, 7, 6}};
        for (const auto& p : pattern) {
            M3::GameFieldTokenManager& tokens = *mGame->mTokenManager;
            M3::GameFieldToken* token =
                tokens.createToken(tokens.findPrototype(BoardTest::colours()[static_cast<size_t>(p[2])].c_str()));
            ASSERT_EQ(field().placeToken(field().getCell(p[0], p[1]), token, true), 0);
        }
    }
    M3::GameField& field() { return *mGame->mField; }
    void clear(int x, int y) {
        if (M3::GameFieldToken* token = field().getCell(x, y)->mToken) {
            field().removeToken(token, M3::DestroySilent);
        }
    }
    M3::PathGoal* goal() {
        for (M3::ILevelGoal* g : mGame->mGoals->getGoals()) {
            if (auto* path = dynamic_cast<M3::PathGoal*>(g)) {
                return path;
            }
        }
        return nullptr;
    }
};

TEST(PathLevelMode, TheCreatureWaitsForTokensWalksItsPathAndReachesTheGoal) {
    PathLevel level;
    ASSERT_EQ(level.loadPath({{"path_bend", 20, 2}, {"path_start", 20, 2}}), 0);
    ASSERT_EQ(level.mGame->mLevelMode, &level.mode());
    M3::PathGoal* goal = level.goal();
    ASSERT_NE(goal, nullptr);
    EXPECT_EQ(goal->getStatus(), M3::GoalRunning);
    EXPECT_NE(dynamic_cast<M3::CameraBehaviorFollowPoint*>(level.field().getCamera()->mBehavior), nullptr);

    level.pinTokens();
    level.run(0.5f);
    M3::PathLevelMode& mode = level.mode();
    EXPECT_EQ(toPairs(mode.mPath), (Cells{{20, 3}, {20, 4}, {20, 5}, {20, 6}, {21, 6}, {22, 6}}));
    // The straight run ahead takes no new tokens; the cells past the bend not yet.
    for (int y = 3; y <= 6; ++y) {
        EXPECT_EQ(level.field().getCell(20, y)->mReserved, 1) << y;
    }
    EXPECT_EQ(level.field().getCell(21, 6)->mReserved, 0);
    EXPECT_EQ(level.field().mGravityDirection, 0);
    EXPECT_EQ(mode.mLastFallDirection.y, 1);
    // The down run starts at the creature's cell: the "down" marker there.
    EXPECT_EQ(level.playingTurnMarker(), 3);
    EXPECT_FLOAT_EQ(mode.mVisuals->mFallDirectionPosition.y, 2.0f * 105.0f);
    // A token on the next path cell holds the creature at its start.
    EXPECT_FLOAT_EQ(mode.mPosition.x, 20.0f * 105.0f);
    EXPECT_FLOAT_EQ(mode.mPosition.y, 2.0f * 105.0f);

    // Clearing the cell next to it is enough for one step; the token on
    // the cell after holds it there.
    level.clear(20, 3);
    for (int y = 4; y <= 6; ++y) {
        ASSERT_NE(level.field().getCell(20, y)->mToken, nullptr) << y;
    }
    level.run(1.0f);
    EXPECT_FLOAT_EQ(mode.mPosition.y, 3.0f * 105.0f);
    EXPECT_EQ(mode.mCreatureCell.y, 3);
    EXPECT_EQ(level.field().getCell(20, 2)->mReserved, 0);
    // Resting on its new cell, the creature still looks one cell ahead: the
    // camera leads it by four cells, not by eight from the cell it left.
    EXPECT_EQ(mode.mLastDirection.x, 0);
    EXPECT_EQ(mode.mLastDirection.y, 1);
    auto* follow = dynamic_cast<M3::CameraBehaviorFollowPoint*>(level.field().getCamera()->mBehavior);
    ASSERT_NE(follow, nullptr);
    EXPECT_LE(follow->mTarget.y, mode.mPosition.y + 4.0f * 105.0f + 0.5f);

    for (int y = 4; y <= 6; ++y) {
        level.clear(20, y);
    }
    level.run(2.2f);
    EXPECT_EQ(mode.mCreatureCell.x, 20);
    EXPECT_EQ(mode.mCreatureCell.y, 6);
    // The first token ahead now lies on the run to the right: gravity turns.
    EXPECT_EQ(level.field().mGravityDirection, 2);
    EXPECT_EQ(mode.mLastFallDirection.x, 1);
    // Shown once, at the start of the run to the right.
    EXPECT_EQ(level.playingTurnMarker(), 0);
    EXPECT_FLOAT_EQ(mode.mVisuals->mFallDirectionPosition.x, 20.0f * 105.0f);
    EXPECT_FLOAT_EQ(mode.mVisuals->mFallDirectionPosition.y, 6.0f * 105.0f);
    EXPECT_EQ(level.field().getCell(21, 6)->mReserved, 1);
    EXPECT_EQ(level.field().getCell(22, 6)->mReserved, 1);
    EXPECT_EQ(goal->getStatus(), M3::GoalRunning);

    level.clear(21, 6);
    level.clear(22, 6);
    level.run(2.0f);
    EXPECT_TRUE(mode.mPath.empty());
    EXPECT_FLOAT_EQ(mode.mPosition.x, 22.0f * 105.0f);
    EXPECT_EQ(mode.mFinished, 1);
    EXPECT_GE(level.mLog.count(M3::GoalsReached), 1);
}

TEST(PathLevelMode, AFreshPathBoosterStopsTheCreatureForGood) {
    PathLevel level;
    ASSERT_EQ(level.loadPath({{"path_bend", 20, 2}, {"path_start", 20, 2}, {"path_booster", 20, 4}}), 0);
    level.pinTokens();
    level.run(0.1f);
    // The reservation ends on the booster's cell.
    EXPECT_EQ(level.field().getCell(20, 4)->mReserved, 1);
    EXPECT_EQ(level.field().getCell(20, 5)->mReserved, 0);
    for (int y = 3; y <= 6; ++y) {
        level.clear(20, y);
    }
    level.run(5.0f);
    M3::PathLevelMode& mode = level.mode();
    EXPECT_EQ(mode.mStopped, 1);
    EXPECT_FLOAT_EQ(mode.mPosition.y, 4.0f * 105.0f);
    EXPECT_EQ(mode.mFinished, 0);
    EXPECT_EQ(level.goal()->getStatus(), M3::GoalRunning);
}

TEST(PathLevelMode, TheCameraLeadsTheCreatureByFourCellsOrThree) {
    PathLevel level;
    ASSERT_EQ(level.loadPath({{"path_bend", 20, 2}, {"path_start", 20, 2}}), 0);
    M3::PathLevelMode& mode = level.mode();
    M3::Camera& camera = *level.field().getCamera();
    mode.mPosition = KX::Vector2<float>(1050.0f, 315.0f);
    mode.mLastDirection = M3::TokenCell{1, 0};
    level.field().mGravityDirection = 2;
    mode.aimCamera(true);
    EXPECT_FLOAT_EQ(camera.mCentre.x, 1050.0f + 4.0f * 105.0f);
    mode.mLastDirection = M3::TokenCell{0, 1};
    level.field().mGravityDirection = 3;
    mode.aimCamera(true);
    EXPECT_FLOAT_EQ(camera.mCentre.x, 1050.0f);
    EXPECT_FLOAT_EQ(camera.mCentre.y, 315.0f + 3.0f * 105.0f);
    // Without a jump the camera only starts gliding there.
    mode.mLastDirection = M3::TokenCell{-1, 0};
    mode.aimCamera(false);
    EXPECT_FLOAT_EQ(camera.mCentre.y, 315.0f + 3.0f * 105.0f);
    auto* follow = dynamic_cast<M3::CameraBehaviorFollowPoint*>(camera.mBehavior);
    ASSERT_NE(follow, nullptr);
    EXPECT_FLOAT_EQ(follow->mTarget.x, 1050.0f - 3.0f * 105.0f);
    EXPECT_EQ(follow->mMoving, 1);
}

TEST(PathLevelMode, TheViewportShowsEightAndAHalfCellsInTheMiddle) {
    PathLevel level;
    ASSERT_EQ(level.loadPath({{"path_bend", 20, 2}, {"path_start", 20, 2}}), 0);
    const M3::CameraViewport& v = level.field().getCamera()->mViewport;
    EXPECT_FLOAT_EQ(v.x0, (1024.0f - 8.5f * 105.0f) / 2.0f);
    EXPECT_FLOAT_EQ(v.y0, (768.0f - 8.5f * 105.0f) / 2.0f);
    EXPECT_FLOAT_EQ(v.x1 - v.x0, 8.5f * 105.0f);
}

TEST(PathLevelMode, ALevelWithoutAWayToTheGoalCellCountsItsGoalReached) {
    struct Case {
        const char* what;
        std::vector<ElementLevel::Placed> elements;
        const char* line;
    };
    const Case cases[] = {
        {"the path ends short of the goal", {{"path_far", 10, 6}, {"path_start", 10, 6}}, nullptr},
        {"no path element", {{"path_start", 20, 2}}, "PathLevelMode: the level has no PathGameElement; the creature has no path to walk"},
        {"no start element", {{"path_bend", 20, 2}}, "PathLevelMode: the level has no PathStartGameElement; the creature has no path to walk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PathLevel level;
        ASSERT_EQ(level.loadPath(c.elements), 0);
        if (c.line) {
            EXPECT_TRUE(level.mLogCapture.contains(c.line));
        }
        level.run(0.2f);
        EXPECT_TRUE(level.mode().mPath.empty());
        EXPECT_EQ(level.goal()->getStatus(), M3::GoalReached);
        EXPECT_EQ(level.mode().mFinished, 1);
        EXPECT_EQ(level.mLog.count(M3::GoalsFailed), 0);
    }
}

TEST(PathLevelMode, ARestartBuildsTheLevelAfresh) {
    PathLevel level;
    ASSERT_EQ(level.loadPath({{"path_bend", 20, 2}, {"path_start", 20, 2}}), 0);
    level.run(0.2f);
    ASSERT_FALSE(level.mode().mPath.empty());
    ASSERT_EQ(level.loadPath({{"path_bend", 20, 2}, {"path_start", 20, 2}}), 0);
    EXPECT_TRUE(level.mode().mPath.empty());
    EXPECT_EQ(level.mode().mRepath, 1);
    // One path goal, the new level's.
    int goals = 0;
    for (M3::ILevelGoal* g : level.mGame->mGoals->getGoals()) {
        goals += dynamic_cast<M3::PathGoal*>(g) ? 1 : 0;
    }
    EXPECT_EQ(goals, 1);
    level.run(0.2f);
    EXPECT_EQ(level.mode().mPath.size(), 6u);
}

} // namespace
