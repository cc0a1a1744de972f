// The queue mode: balls roll along a fixed path and matches on the board
// take them out by colour.
#include "level_test_support.h"

#include "game/core/board_scene_loader.h"
#include "game/core/game_field.h"
#include "game/core/match_group.h"
#include "game/level/level_stats_ext.h"
#include "game/level/queue_ball.h"
#include "game/level/queue_level_mode.h"
#include "game/level/queue_path.h"
#include "game/level/token_crystals_ui.h"
#include "scene/scene_node.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A goal of a million points, far more than any test here scores, so a level built with it does
// not end on its own while the queue is checked.
std::string unreachable() { return LevelTest::goalXml("LevelGoalScoreNPoints", "mTargetPoints", 1000000); }

std::string configXml(const std::string& speed, const std::string& colours, const std::string& reach,
                      const std::string& delay) {
    // The configuration resource the mode reads. ItemsToScrollBack, SpeedIcrement and BackSpeed
    // are fixed at 3, 5 and 2.5. The cases below expect ScrollBackDelay and BackSpeed to come out
    // as whole numbers, so a delay of 1.5 reads as 1 and a back speed of 2.5 reads as 2.
    return "<root><QueueSpeed value=\"" + speed + "\"/><ColorsCount value=\"" + colours +
           "\"/><MaxQueueItemsOnScreen value=\"" + reach + "\"/><ItemsToScrollBack value=\"3\"/>" +
           "<ScrollBackDelay value=\"" + delay + "\"/><SpeedIcrement value=\"5\"/><BackSpeed value=\"2.5\"/></root>";
}

// Ball scenes with one 64 by 64 child: balls of radius 32.
AE::ISceneNode* ballScene(const std::string& name) {
    // The gems get a bare scene: a level whose gems have no scene is refused.
    if (name.rfind("token_", 0) == 0) {
        // Names beginning with "token_" are the board's gems, matched by a prefix test at position
        // 0.
        return new AE::ISceneNode();
    }
    // Any other scene that is not a queue ball gets no scene at all.
    if (name.find("queue_ball_xml") == std::string::npos) {
        return nullptr;
    }
    AE::ISceneNode* root = new AE::ISceneNode();
    root->addChild(new AE::ISceneNode(), true);
    return root;
}

TEST(QueuePath, WalksThePolylineByShareOfItsLength) {
    M3::QueuePath path;
    // An empty path answers the point (-300, -300), as a share below 0 does in the cases below.
    EXPECT_FLOAT_EQ(path.getPoint(0.5f).x, -300.0f);
    path.addPoint(KX::Vector2<float>(548.0f, 251.0f));
    // One point: a segment of no length, measured as itself.
    EXPECT_FLOAT_EQ(path.getPoint(0.5f).y, 251.0f);
    path.addPoint(KX::Vector2<float>(548.0f, 686.0f));
    path.addPoint(KX::Vector2<float>(988.0f, 686.0f));
    path.addPoint(KX::Vector2<float>(988.0f, 337.0f));
    // Four points give three segments: one straight down, one right and one up.
    ASSERT_EQ(path.getSegments().size(), 3u);
    // The length sums the segments: 686 - 251 = 435, then 988 - 548 = 440, then 686 - 337 = 349,
    // for 1224 in all.
    EXPECT_FLOAT_EQ(path.getLength(), 1224.0f);
    struct Case {
        float t, x, y;
    };
    // Each share is a distance along the path over 1224. At 435 the walk is at the first corner.
    // At 655 it is 220 into the second segment, so x = 548 + 220 = 768. At 100 it is partway down
    // the first segment, so y = 251 + 100 = 351. Shares above 1 stay at the end point.
    const Case cases[] = {
        {0.0f, 548.0f, 251.0f},          {435.0f / 1224.0f, 548.0f, 686.0f}, {655.0f / 1224.0f, 768.0f, 686.0f},
        {1.0f, 988.0f, 337.0f},          {1.5f, 988.0f, 337.0f},             {-0.01f, -300.0f, -300.0f},
        {100.0f / 1224.0f, 548.0f, 351.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        // The shares are floats, so the point is allowed to be up to 0.05 off.
        EXPECT_NEAR(path.getPoint(c.t).x, c.x, 0.05f);
        EXPECT_NEAR(path.getPoint(c.t).y, c.y, 0.05f);
    }
}

// The fixture installs ballScene as the board's scene loader while the content is set up, and its
// destructor removes the loader again so later tests do not inherit it.
class QueueLevel : public LevelTest::Level {
public:
    explicit QueueLevel(const std::string& config = configXml("60", "7", "20", "0"))
        : LevelTest::Level(BoardTest::FieldConfig(), [](BoardTest::Content&) { M3::setBoardSceneLoader(&ballScene); }) {
        // An empty config adds no resource at all, which is how the "missing resource" case is
        // made.
        if (!config.empty()) {
            mContent.add("queue_level_mode_config_xml", config);
        }
    }
    ~QueueLevel() { M3::setBoardSceneLoader(nullptr); }

    int loadQueue() { return load("queue_xml", LevelTest::levelXml("QueueLevelMode", 8, 8, unreachable())); }
    M3::QueueLevelMode& mode() { return *mGame->mQueueMode; }
    // This returns the mode's own list, so tests can repaint, trim or reorder the balls in place.
    std::vector<M3::QueueBall*>& balls() { return mode().mBalls; }

    // A board token of the group, in a match group of its own.
    bool matchOf(int group) {
        M3::GameField& field = *mGame->mField;
        // The board is scanned row by row, and the first token whose component group matches is
        // used. If no token on the board has the group, the method returns false and no message is
        // sent.
        for (int y = 0; y < field.getHeight(); ++y) {
            for (int x = 0; x < field.getWidth(); ++x) {
                M3::GameFieldToken* token = field.getCell(x, y)->mToken;
                if (token && M3::GameFieldToken::getGroup(token->mComponents, token->mComponentCount) == group) {
                    M3::MatchGroup match;
                    match.add(token);
                    M3::GameMessage message;
                    message.mType = M3::MatchOfThree;
                    // The match group lives on this stack frame, so the pointer in the message is
                    // valid only until onGameMessage returns.
                    message.mParam0 = M3::GameMessage::fromPointer(&match);
                    mode().onGameMessage(message);
                    return true;
                }
            }
        }
        return false;
    }
    // Balls are painted from the head backwards. The list must hold at least as many balls as
    // there are colours given.
    void paint(const std::vector<int>& colours) {
        for (size_t i = 0; i < colours.size(); ++i) {
            balls()[i]->mColour = colours[i];
        }
    }
    std::vector<int> destroying(size_t count) {
        std::vector<int> marks;
        for (size_t i = 0; i < count; ++i) {
            marks.push_back(balls()[i]->mDestroying);
        }
        return marks;
    }
};

TEST(QueueLevelMode, StartLaysTheBallsBackToBackFromTheHeadAndNothingRolls) {
    QueueLevel level;
    ASSERT_EQ(level.loadQueue(), 0);
    M3::QueueLevelMode& mode = level.mode();
    EXPECT_EQ(mode.mUnlimited, 1);
    EXPECT_EQ(mode.mPaused, 0);
    ASSERT_EQ(level.balls().size(), 100u);
    const float radius = level.balls()[0]->mRadius;
    ASSERT_GT(radius, 0.0f);
    EXPECT_FLOAT_EQ(level.balls()[0]->mProgress, 1.0f);
    // Neighbouring balls sit one diameter apart. With a radius of 32 that is 64 / 1224 of the
    // path, about 0.052.
    EXPECT_NEAR(level.balls()[1]->mProgress, 1.0f - 2.0f * radius / 1224.0f, 1e-5f);
    EXPECT_FLOAT_EQ(level.balls()[99]->mProgress, 0.0f);
    for (size_t i = 0; i < level.balls().size(); ++i) {
        const int colour = level.balls()[i]->mColour;
        // Every tenth place after the head holds a crystal; every other ball takes one of the 7
        // configured colours.
        if (i > 0 && i % 10 == 0) {
            EXPECT_EQ(colour, M3::QueueBall::kCrystal) << i;
        } else {
            EXPECT_GE(colour, 1) << i;
            EXPECT_LE(colour, 7) << i;
        }
    }
    std::vector<float> before;
    for (M3::QueueBall* ball : level.balls()) {
        before.push_back(ball->mProgress);
    }
    // A whole second of play moves no ball, because a fresh queue stands still.
    level.run(1.0f);
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_FLOAT_EQ(level.balls()[i]->mProgress, before[i]) << i;
    }
    // The head ball sits on the path's end point.
    EXPECT_NEAR(level.balls()[0]->mPosition.x + radius, 988.0f, 0.05f);
    EXPECT_NEAR(level.balls()[0]->mPosition.y + radius, 337.0f, 0.05f);
}

TEST(QueueLevelMode, AMatchTakesTheFirstBallOfItsColourAndTheRunBehindIt) {
    QueueLevel level;
    ASSERT_EQ(level.loadQueue(), 0);
    // The first 5 is at index 2, and the run of 5s ends at the 4 in index 5. So indices 2 to 4
    // die, and the 5 at index 6 is spared.
    level.paint({2, 3, 5, 5, 5, 4, 5, 6});
    ASSERT_TRUE(level.matchOf(5));
    EXPECT_EQ(level.destroying(8), (std::vector<int>{0, 0, 1, 1, 1, 0, 0, 0}));
    EXPECT_EQ(level.mLog.count(M3::QueueItemDestroyed), 1);
    // A second match of the colour is spent on the first ball of it, though
    // that ball is already dying: the one further back stays.
    ASSERT_TRUE(level.matchOf(5));
    EXPECT_EQ(level.destroying(8), (std::vector<int>{0, 0, 1, 1, 1, 0, 0, 0}));
    EXPECT_EQ(level.mLog.count(M3::QueueItemDestroyed), 2);

    // The dying balls stay in place for 0.8 s, then the balls behind roll up.
    const float behind = level.balls()[5]->mProgress;
    // After 0.5 s, less than the 0.8 s wait, all 100 balls remain and the ball behind the run has
    // not moved.
    level.run(0.5f);
    EXPECT_EQ(level.balls().size(), 100u);
    EXPECT_FLOAT_EQ(level.balls()[5]->mProgress, behind);
    // At 0.9 s in total the three dying balls are gone, leaving 97.
    level.run(0.4f);
    EXPECT_EQ(level.balls().size(), 97u);
    level.run(0.5f);
    // The ball that stood behind the run is now at index 2 and has rolled forward past its old
    // progress.
    EXPECT_GT(level.balls()[2]->mProgress, behind);
    // The ball ahead of the run never moved.
    EXPECT_FLOAT_EQ(level.balls()[1]->mProgress, 1.0f - 2.0f * level.balls()[0]->mRadius / 1224.0f);
}

TEST(QueueLevelMode, AMatchReachesOnlyTheBallsNearTheHead) {
    // The reach is set to 2 here.
    QueueLevel level(configXml("60", "7", "2", "0"));
    ASSERT_EQ(level.loadQueue(), 0);
    level.paint({2, 3, 4, 5, 6});
    ASSERT_TRUE(level.matchOf(5));
    // The first 5 is at index 3, beyond the reach, so nothing is marked and no event is logged.
    EXPECT_EQ(level.destroying(5), (std::vector<int>{0, 0, 0, 0, 0}));
    EXPECT_EQ(level.mLog.count(M3::QueueItemDestroyed), 0);
    ASSERT_TRUE(level.matchOf(4));
    // The 4 at index 2 is within the reach of 2, so it is marked.
    EXPECT_EQ(level.destroying(5), (std::vector<int>{0, 0, 1, 0, 0}));
}

TEST(QueueLevelMode, TheLastBallStaysAndACrystalAtTheHeadIsCollected) {
    QueueLevel level;
    ASSERT_EQ(level.loadQueue(), 0);
    std::vector<M3::QueueBall*>& balls = level.balls();
    const size_t n = balls.size();
    // The last four balls share colour 3. The colour-2 ball in front of them bounds the run at its
    // head end.
    for (size_t i = n - 4; i < n; ++i) {
        balls[i]->mColour = 3;
    }
    balls[n - 5]->mColour = 2;
    level.mode().markBall(balls[n - 4]);
    // The run ends before the last ball.
    EXPECT_EQ(balls[n - 4]->mDestroying, 1);
    EXPECT_EQ(balls[n - 2]->mDestroying, 1);
    EXPECT_EQ(balls[n - 1]->mDestroying, 0);
    level.mode().markBall(balls[n - 1]);
    // Marking the last ball on its own marks nothing.
    EXPECT_EQ(balls[n - 1]->mDestroying, 0);

    auto* stats = dynamic_cast<M3::LevelStatsExt*>(level.mGame->mLevelStats);
    ASSERT_NE(stats, nullptr);
    const int crystals = stats->mCrystalCount;
    balls[0]->mColour = M3::QueueBall::kCrystal;
    balls[1]->mColour = M3::QueueBall::kCrystal;
    M3::TokenCrystalsUI* bar = level.mGame->mCrystalsUI;
    ASSERT_NE(bar, nullptr);
    const size_t flyingBefore = bar->mCrystals.size();
    // One frame at 60 per second is enough to collect the crystal at the head.
    level.run(1.0f / 60.0f);
    EXPECT_EQ(stats->mCrystalCount, crystals + 1);
    ASSERT_EQ(bar->mCrystals.size(), flyingBefore + 1) << "the crystal flies to the bar";
    // The crystal that flies to the bar carries colour 1.
    EXPECT_EQ(bar->mCrystals.back().mColour, 1);
    // Only the crystal itself goes, not the crystal behind it.
    EXPECT_EQ(level.destroying(2), (std::vector<int>{1, 0}));
    EXPECT_EQ(level.mLog.count(M3::QueueItemDestroyed), 1);
    // Another 0.1 s of play collects no second crystal.
    level.run(0.1f);
    EXPECT_EQ(stats->mCrystalCount, crystals + 1);
}

TEST(QueueLevelMode, PausedOrAnotherModeCurrentTheQueueStands) {
    QueueLevel level;
    ASSERT_EQ(level.loadQueue(), 0);
    level.paint({5, 5});
    // While paused, the mode ignores matches and does not advance the balls.
    level.mode().mPaused = 1;
    ASSERT_TRUE(level.matchOf(5));
    EXPECT_EQ(level.destroying(2), (std::vector<int>{0, 0}));
    // The head is moved halfway so that any rolling would show in its progress.
    level.balls()[0]->mProgress = 0.5f;
    level.run(0.5f);
    EXPECT_FLOAT_EQ(level.balls()[0]->mProgress, 0.5f);

    // The mode hears the bus for the controller's whole life, whatever mode
    // is current: only the pause keeps its queue still.
    ASSERT_EQ(level.load("plain_xml", LevelTest::levelXml("ClassicLevelMode", 8, 8, unreachable())), 0);
    // Once unpaused, a match marks both 5s even though a classic level is current.
    level.mode().mPaused = 0;
    ASSERT_TRUE(level.matchOf(5));
    EXPECT_EQ(level.destroying(2), (std::vector<int>{1, 1}));
    EXPECT_EQ(level.mLog.count(M3::QueueItemDestroyed), 1);

    // Its own next start clears the pause.
    level.mode().mPaused = 1;
    ASSERT_EQ(level.loadQueue(), 0);
    EXPECT_EQ(level.mode().mPaused, 0);
}

TEST(QueueLevelMode, TheQueueIsRefilledBeforeItRunsShort) {
    QueueLevel level;
    ASSERT_EQ(level.loadQueue(), 0);
    std::vector<M3::QueueBall*>& balls = level.balls();
    // Each ball is deleted before its pointer is dropped, since the test treats the list as owning
    // its balls.
    while (balls.size() > 50) {
        delete balls.back();
        balls.pop_back();
    }
    // A single frame refills the 50 remaining balls by another 100, to 150.
    level.run(1.0f / 60.0f);
    EXPECT_EQ(balls.size(), 150u);
    // A crystal for every tenth place the list had when the ball was made.
    EXPECT_EQ(balls[60]->mColour, M3::QueueBall::kCrystal);
}

TEST(QueueLevelMode, ItsSettingsComeFromTheConfigurationWithSafeValues) {
    struct Case {
        const char* what;
        std::string config;
        float speed;
        int colours;
        int reach;
        float delay;
        float back;
        const char* line;
    };
    // Colour counts outside 1..8 are clamped and logged. A missing resource leaves the speed at 0,
    // the reach at 0 and one colour. A broken resource is expected to give speed 60, 8 colours,
    // reach 20, delay 0 and a back speed of 60.
    const Case cases[] = {
        {"whole numbers where integers are read", configXml("45.5", "5", "9", "1.5"), 45.5f, 5, 9, 1.0f, 2.0f, nullptr},
        {"more colours than balls", configXml("60", "12", "20", "0"), 60.0f, 8, 20, 0.0f, 2.0f,
         "QueueLevelMode: ColorsCount 12 is outside 1..8; using 8"},
        {"no colours", configXml("60", "-3", "20", "0"), 60.0f, 1, 20, 0.0f, 2.0f,
         "QueueLevelMode: ColorsCount -3 is outside 1..8; using 1"},
        {"a missing resource", "", 0.0f, 1, 0, 0.0f, 0.0f, nullptr},
        {"a broken resource", "<root><QueueSpeed value=\"9\"", 60.0f, 8, 20, 0.0f, 60.0f, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QueueLevel level(c.config);
        ASSERT_EQ(level.loadQueue(), 0);
        M3::QueueLevelMode& mode = level.mode();
        EXPECT_FLOAT_EQ(mode.QueueSpeed, c.speed);
        EXPECT_EQ(mode.ColorsCount, c.colours);
        EXPECT_EQ(mode.MaxQueueItemsOnScreen, c.reach);
        EXPECT_FLOAT_EQ(mode.ScrollBackDelay, c.delay);
        EXPECT_FLOAT_EQ(mode.BackSpeed, c.back);
        if (c.line) {
            // A line is checked only for the cases that give one. A null entry means no particular
            // log line is expected.
            EXPECT_TRUE(level.mLogCapture.contains(c.line));
        }
        for (const M3::QueueBall* ball : mode.mBalls) {
            EXPECT_GE(ball->mColour, 1);
            EXPECT_LE(ball->mColour, 8);
        }
        // The speed share follows the setting, so the queue stands at 0.
        EXPECT_FLOAT_EQ(mode.mSpeedShare, c.speed / 1224.0f);
    }
}

} // namespace
