// The campaign walk: every level of the campaign opened from the map as a
// player opens it (its icon, the start window, Play), played to its end by
// the level checker's simple player through real mouse clicks, and left
// through its finished or failed window back to the map. Each level must
// show its board and its goals, start at 0 points with no achievement before
// the first move, end, and give its key to the profile when won with the key
// points. The campaign is walked in chunks, each a test of its own, so that
// ctest runs them side by side on displays of their own; a chunk past the
// first starts from the saved game of a player who has won every level
// before it. With GLINTMOOR_WALK_DIR set, a picture of every level's start
// and end is written there (`make campaign-walk`).
#include "walking_player.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>

namespace {

using GameTest::CampaignLevel;

struct Chunk {
    int first;
    int last;
};
void PrintTo(const Chunk& chunk, std::ostream* out) { *out << "levels " << chunk.first << " to " << chunk.last; }


class CampaignWalk : public GameTest::WalkingPlayer, public ::testing::WithParamInterface<Chunk> {
protected:
    // The first chunk is a new player's: from the logo, through the name
    // and the main menu and the story, to the map.
    const char* commandLine() const override { return GetParam().first == 1 ? "" : "StartMapState"; }
};

TEST_P(CampaignWalk, EveryLevelOpensFromTheMapPlaysToItsEndAndLeadsBack) {
    const Chunk chunk = GetParam();
    if (chunk.first > 1) {
        savedPlayerBefore(CampaignLevel{chunk.first});
    } else {
        // A new player's map lesson asks for the first level's icon, which
        // the walk clicks first.
        newPlayerToTheMap();
    }
    ASSERT_FALSE(HasFatalFailure());
    for (int number = chunk.first; number <= chunk.last && !HasFatalFailure(); ++number) {
        walkLevel(CampaignLevel{number});
    }
    // What the walk won is in the saved profile.
    M3::TolvaroProfileSystem* profiles = M3::TolvaroProfileSystem::checkInstance();
    const int reached = params().mLastUnlockedLevel;
    ASSERT_TRUE(profiles->loadProfilesList());
    ASSERT_TRUE(profiles->loadProfileData(profiles->mCurrentProfileID));
    EXPECT_EQ(params().mLastUnlockedLevel, reached);
}

// The icons at both ends of each room of the map, where the edge arrows
// stand and the scroll range ends, can be dragged clear of the arrows and
// open their start windows to a click, on the shape of screen the test runs
// on.
using MapReach = GameTest::WalkingPlayer;

TEST_F(MapReach, TheIconsAtEachEndOfEveryRoomCanBeBroughtIntoViewAndOpened) {
    savedPlayerBefore(CampaignLevel{GameTest::kCampaignLevels});
    ASSERT_FALSE(HasFatalFailure());
    // The map opens in the last room; from there back to the first.
    const int kEnds[] = {70, 69, 68, 50, 49, 48, 47, 46, 26, 25, 24, 23, 22, 2, 1};
    for (int number : kEnds) {
        const CampaignLevel walked{number};
        SCOPED_TRACE(walked.name());
        walkToRoom(walked.room());
        ASSERT_FALSE(HasFatalFailure());
        M3::MapLevel* icon = menu()->findLevel(walked.name());
        ASSERT_NE(icon, nullptr);
        if (!dragUntilClickable(icon->getClickNode())) {
            continue;
        }
        clickNode(icon->getClickNode());
        ASSERT_TRUE(waitShown("StartLevelWnd", 30.0)) << "on screen: " << describeScreen();
        EXPECT_EQ(map()->getSelectedLevel(), walked.name());
        answerLessons();
        ASSERT_TRUE(clickButton(findWindow("StartLevelWnd"), "btn_close"));
        ASSERT_TRUE(waitUntil([&] { return !isShown(findWindow("StartLevelWnd")); }, 30.0))
            << "on screen: " << describeScreen();
    }
}

std::string chunkName(const ::testing::TestParamInfo<Chunk>& info) {
    char name[32];
    std::snprintf(name, sizeof(name), "Levels%02dTo%02d", info.param.first, info.param.last);
    return name;
}

// A path level takes the simple player hundreds of moves, twice over when
// it loses the first time: each walks alone and starts first. The other
// chunks hold levels of about the same playing time.
INSTANTIATE_TEST_SUITE_P(Campaign, CampaignWalk,
                         ::testing::Values(Chunk{33, 33}, Chunk{34, 34}, Chunk{47, 47}, Chunk{59, 59},
                                           Chunk{1, 7}, Chunk{8, 14}, Chunk{15, 21}, Chunk{22, 28},
                                           Chunk{29, 32}, Chunk{35, 42}, Chunk{43, 46}, Chunk{48, 52},
                                           Chunk{53, 58}, Chunk{60, 64}, Chunk{65, 70}),
                         chunkName);

} // namespace
