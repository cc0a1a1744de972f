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
//
// In each room one level is also lost on purpose, before it is won: the one
// whose clock, read from the level files, runs out soonest. The player opens
// it and lets the clock run down untouched; the "Level failed" window must
// show with its buttons, and the loss must cost the player nothing but the
// time. In the middle room the player leaves by the window's Map button and
// opens the level again; in the others Restart offers it again at once.
#include "game/level/level_stats_ext.h"
#include "game/screens/map_interface.h"
#include "game/shell/save_game_input_serializer.h"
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


// A level a player can lose by its clock, and how long the clock gives.
struct TimedLevel {
    int number = 0;
    int seconds = 0;
};

// The level of the room, by its file, that a player loses soonest by doing
// nothing: the shortest limit of `LevelGoalFinishInNSeconds` in a mode with a
// natural end (an endless mode's level ends "Level over", not lost). Empty
// when no level of the room has one; a level file that cannot be read is a
// failure.
std::optional<TimedLevel> soonestLostLevel(int room) {
    static const char* const kEndless[] = {"LinesLevelMode", "QueueLevelMode", "TolvaroClassicLevelMode"};
    std::optional<TimedLevel> soonest;
    for (int number = 1; number <= GameTest::kCampaignLevels; ++number) {
        const CampaignLevel level{number};
        if (level.room() != room) {
            continue;
        }
        SaveGameInputSerializer in;
        M3::LevelInfo info;
        if (in.loadConfig(level.name().c_str()) != 0 || in.loadLevelInfo(info) != 0) {
            ADD_FAILURE() << level.name() << " cannot be read";
            continue;
        }
        if (std::find(std::begin(kEndless), std::end(kEndless), info.mLevelType) != std::end(kEndless)) {
            continue;
        }
        for (const M3::LevelGoalDef& goal : info.mLevelGoals) {
            const M3::LevelGoalDef::ParamDef* limit = M3::LevelGoalDef::findParam(goal, "mSecondsNum");
            if (goal.mName != "LevelGoalFinishInNSeconds" || !limit || limit->mValue.toInt() <= 0) {
                continue;
            }
            if (!soonest || limit->mValue.toInt() < soonest->seconds) {
                soonest = TimedLevel{number, limit->mValue.toInt()};
            }
        }
    }
    return soonest;
}

// What a level lost must leave as it was, as the profile holds it and as the
// map shows it.
struct Standing {
    int lastUnlocked = 0;
    int crystals = 0;
    int keys = 0;
    std::vector<std::string> keyLevels;
    std::vector<bool> unlocks;
    bool gameCompleted = false;
    std::wstring shownCrystals;
    int shownKeys = 0;
    std::vector<bool> openIcons;
};

class CampaignWalk : public GameTest::WalkingPlayer, public ::testing::WithParamInterface<Chunk> {
protected:
    // The first chunk is a new player's: from the logo, through the name
    // and the main menu and the story, to the map.
    const char* commandLine() const override { return GetParam().first == 1 ? "" : "StartMapState"; }

    // The level of each room the chunk walks that is to be lost first; a
    // room without one fails the chunk that walks into the room.
    std::map<int, TimedLevel> levelsToLose(const Chunk& chunk) {
        std::map<int, TimedLevel> chosen;
        for (int room = CampaignLevel{chunk.first}.room(); room <= CampaignLevel{chunk.last}.room(); ++room) {
            const std::optional<TimedLevel> level = soonestLostLevel(room);
            if (level) {
                chosen[room] = *level;
                continue;
            }
            // Only the chunk that holds the room's first level says so.
            for (int number = chunk.first; number <= chunk.last; ++number) {
                const CampaignLevel walked{number};
                if (walked.room() == room && (number == 1 || CampaignLevel{number - 1}.room() != room)) {
                    ADD_FAILURE() << "no level of room " << room
                                  << " can be lost by its clock: none has LevelGoalFinishInNSeconds in a mode "
                                     "with a natural end";
                }
            }
        }
        return chosen;
    }

    Standing standing() const {
        const M3::ProfileGameplayParams& p = params();
        const auto& u = p.mUnlocks;
        Standing now;
        now.lastUnlocked = p.mLastUnlockedLevel;
        now.crystals = p.mCrystalsCount;
        now.keys = p.mKeyCount;
        now.keyLevels = p.mCompletedKeyLevelsList;
        now.unlocks = {u.mRushModeBooster,     u.mCrystalsCountBooster,     u.mCrystalPointsBooster,
                       u.mTimeBooster,         u.mBombBooster,              u.mRushModeActivatorBooster,
                       u.mCrystalCollectorBooster, u.mAdditionalGoalsEnable, u.mKeysWndEnable};
        now.gameCompleted = p.mGameCompleted;
        if (currentStateName() != "MapState") {
            return now;
        }
        M3::MapInterface* shown = map()->getMapInterface();
        now.shownCrystals = shownText(shown ? shown->findNode("cristals_text") : nullptr);
        AE::ISceneNode* keys = shown ? shown->findNode("kies") : nullptr;
        if (keys && treeVisible(keys)) {
            for (const AE::ISceneNode* key : keys->getChildren()) {
                now.shownKeys += treeVisible(key) ? 1 : 0;
            }
        }
        for (int number = 1; number <= GameTest::kCampaignLevels; ++number) {
            const M3::MapLevel* icon = menu()->findLevel(CampaignLevel{number}.name());
            if (icon) {
                now.openIcons.push_back(icon->mUnlocked);
            }
        }
        return now;
    }
    // The loss kept everything but the crystals it gathered, which a lost
    // level still pays.
    void expectNothingLost(const Standing& before, const Standing& after, int gathered, const char* where) {
        SCOPED_TRACE(where);
        EXPECT_EQ(after.lastUnlocked, before.lastUnlocked) << "the furthest open level";
        EXPECT_EQ(after.crystals, before.crystals + gathered) << "the crystals, " << gathered << " gathered";
        EXPECT_EQ(after.keys, before.keys) << "the keys";
        EXPECT_EQ(after.keyLevels, before.keyLevels) << "the levels whose key was won";
        EXPECT_EQ(after.unlocks, before.unlocks) << "what the player has unlocked";
        EXPECT_EQ(after.gameCompleted, before.gameCompleted);
        if (!after.openIcons.empty()) {
            EXPECT_EQ(after.shownCrystals, number(after.crystals)) << "the map's crystal count";
            EXPECT_EQ(after.shownKeys, before.shownKeys) << "the keys the map shows";
            EXPECT_EQ(after.openIcons, before.openIcons) << "the levels the map shows open";
        }
    }

    // Whole seconds the panel's clock shows ("mm : ss"), -1 when it shows none.
    int shownClock() const {
        M3::InGameUI* panel = level()->mIngameInterface ? level()->mIngameInterface->mPanel : nullptr;
        AE::ISceneNode* label = panel && panel->mTimerNode ? panel->mTimerNode->findChild("label") : nullptr;
        int minutes = 0, seconds = 0;
        const std::wstring shown = shownText(label);
        return std::swscanf(shown.c_str(), L"%d : %d", &minutes, &seconds) == 2 ? minutes * 60 + seconds : -1;
    }

    // Opens the level and lets its clock run out with no move; then the
    // failed window, read as the player reads it. The crystals it shows;
    // none when the level was not lost so.
    std::optional<int> loseByTheClock(const CampaignLevel& walked, const TimedLevel& timed) {
        if (!openLevel(walked) || HasFatalFailure()) {
            return std::nullopt;
        }
        const int first = shownClock();
        EXPECT_TRUE(first == timed.seconds || first == timed.seconds - 1)
            << "the clock shows " << first << " s of " << timed.seconds << " before the first move";
        answerLessons();
        // The clock counts down on the panel to 00 : 00, and the level ends.
        int lowest = timed.seconds;
        const bool ranOut = waitUntil(
            [&] {
                const int shown = shownClock();
                EXPECT_LE(shown, lowest) << "the clock went back up";
                lowest = shown >= 0 ? std::min(lowest, shown) : lowest;
                return level()->getFlowState() == Flow::Finished;
            },
            timed.seconds + 60.0);
        EXPECT_TRUE(ranOut) << "the level does not end when its clock of " << timed.seconds
                            << " s runs out; the clock shows " << shownClock() << "; on screen: " << describeScreen();
        EXPECT_EQ(lowest, 0) << "the clock did not count down to 00 : 00";
        EXPECT_EQ(level()->mLevelStats->mMoves, 0);
        if (!ranOut) {
            return std::nullopt;
        }
        EXPECT_FALSE(level()->mLevelWon) << "the level is won by waiting";
        if (!waitShown("LevelFailedWnd", 60.0)) {
            ADD_FAILURE() << "no failed window after the clock ran out; on screen: " << describeScreen();
            return std::nullopt;
        }
        picture(walked, "timed_out");
        KX::UIWidget* window = findWindow("LevelFailedWnd");
        GameTest::expectPicturesInPlace(window, walked.name());
        GameTest::expectNoEmptyBand(window, walked.name());
        for (const char* key : {"LEVEL_FAILED_TITLE", "END_SCORE", "END_CRYSTALS", "END_TO_MAP", "END_RESTART"}) {
            EXPECT_TRUE(showsTextOfKey(window, key)) << "the failed window does not say " << key;
        }
        EXPECT_FALSE(showsTextOfKey(window, "FINISH_LEVEL_TITLE"));
        for (const char* button : {"btn_to_map", "btn_restart"}) {
            KX::UIWidget* b = window->findChild(button);
            EXPECT_TRUE(b && ui()->isWidgetReachable(b)) << "the failed window's " << button << " cannot be clicked";
        }
        const M3::LevelFailedUI* failed = level()->mIngameInterface->mLevelFailed;
        AE::ISceneNode* scene = failed ? failed->mScene : nullptr;
        EXPECT_EQ(shownText(scene ? scene->findChild("score_value") : nullptr),
                  number(level()->mLevelStats->mTotalScore));
        const auto* stats = dynamic_cast<const M3::LevelStatsExt*>(level()->mLevelStats);
        const int crystals = stats ? stats->mCrystalCount : 0;
        EXPECT_EQ(shownText(scene ? scene->findChild("cristals_value") : nullptr), number(crystals));
        return crystals;
    }

    // The level lost by its clock and then won: by Restart at once, or by
    // the failed window's way to the map and the level's icon again.
    void loseThenWin(const CampaignLevel& walked, const TimedLevel& timed, bool byTheMap) {
        SCOPED_TRACE(walked.name() + " lost by its clock");
        ASSERT_TRUE(reachState("MapState"));
        closeMapWindows();
        const Standing before = standing();
        const std::optional<int> lost = loseByTheClock(walked, timed);
        if (!lost) {
            FAIL() << walked.name() << " was not lost by its clock";
        }
        const int gathered = *lost;
        expectNothingLost(before, standing(), gathered, "in the failed window");
        if (byTheMap) {
            ASSERT_TRUE(clickButton(findWindow("LevelFailedWnd"), "btn_to_map"));
            ASSERT_TRUE(reachState("MapState")) << "the failed window's Map does not lead there; on screen: "
                                                << describeScreen();
            closeMapWindows();
            expectNothingLost(before, standing(), gathered, "back on the map");
            walkLevel(walked);
            return;
        }
        ASSERT_TRUE(clickButton(findWindow("LevelFailedWnd"), "btn_restart"));
        ASSERT_TRUE(waitUntil([&] { return !isShown(findWindow("LevelFailedWnd")); }, 30.0))
            << "the failed window stays after Restart";
        ASSERT_TRUE(waitShown("StartLevelWnd", 30.0)) << "Restart does not offer the level again; on screen: "
                                                      << describeScreen();
        answerLessons();
        ASSERT_TRUE(clickButton(findWindow("StartLevelWnd"), "btn_play"));
        ASSERT_TRUE(waitUntil([&] { return level()->getFlowState() == Flow::Playing; }))
            << "the restarted level does not start; flow state " << int(level()->getFlowState());
        picture(walked, "restarted");
        // The level starts over: no points, the whole clock.
        EXPECT_EQ(level()->getLevelName(), walked.name());
        EXPECT_EQ(level()->mLevelStats->mTotalScore, 0) << "points kept from the lost try";
        EXPECT_EQ(shownScore(), L"0") << "the panel's score after Restart";
        const int clock = shownClock();
        EXPECT_TRUE(clock == timed.seconds || clock == timed.seconds - 1)
            << "the clock after Restart shows " << clock << " s of " << timed.seconds;
        expectNothingLost(before, standing(), gathered, "after Restart");
        playToEnd(walked, 1);
        if (HasFatalFailure() || level()->getFlowState() != Flow::Finished) {
            return;
        }
        leaveThroughEndWindow(walked);
        closeMapWindows();
        if (params().mLastUnlockedLevel <= walked.index()) {
            walkLevel(walked);  // lost again: tried as any other level
        }
    }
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
    const std::map<int, TimedLevel> toLose = levelsToLose(chunk);
    for (int number = chunk.first; number <= chunk.last && !HasFatalFailure(); ++number) {
        const CampaignLevel walked{number};
        const auto lose = toLose.find(walked.room());
        if (lose != toLose.end() && lose->second.number == number) {
            loseThenWin(walked, lose->second, walked.room() == 2);
        } else {
            walkLevel(walked);
        }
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
