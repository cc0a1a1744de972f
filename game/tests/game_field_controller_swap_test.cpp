/*
 * Tests the swap controller's match search and cascade destruction on small boards laid out from
 * strings. The lay helper resizes the field to the rows and places a token for each character that
 * is not '.': a digit chooses a colour prototype and 'x' chooses the loner. The match helper runs
 * findMatch from one cell. The MessageLog subscribed to the fixture's bus records the match
 * messages that the tests count: for lines and L or T shapes, for token states that break a line,
 * for cascades held back by a token of the same colour still arriving, and for opening lines that
 * are replaced without messages or score.
 */
#include "board_messages.h"
#include "board_test_support.h"
#include "game/core/game_field_controller_swap.h"
#include "game/core/match_group.h"
#include "kx_crt_rand.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using BoardTest::Board;
using BoardTest::MessageLog;
using M3::GameFieldToken;
using M3::GameMessageType;
using M3::MatchGroup;
using M3::TokenCell;

// Rows of colour digits (0-6), '.' for no token and 'x' for a token that
// matches nothing.
std::string prototypes() {
    // A prototype named "loner" is added beside the colours; lay places it for 'x'.
    BoardTest::ComponentEntry loner{"loner", -1, true, ""};
    return BoardTest::coloursWith({loner}, {{"loner"}});
}

class LineRules : public testing::Test {
protected:
    // The log subscribes in the constructor body, after every member is built, so it records all
    // messages dispatched during a test.
    LineRules() : board(BoardTest::FieldConfig(), "", prototypes()) { bus.subscribe(&log); }

    void lay(const std::vector<std::string>& rows) {
        // The width comes from the first row and the height from the number of rows. Resizing also
        // returns the previous layout's tokens to the pool, so the cases can be laid one after
        // another.
        board.field().resize(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
        for (size_t y = 0; y < rows.size(); ++y) {
            for (size_t x = 0; x < rows[y].size(); ++x) {
                char c = rows[y][x];
                if (c == '.') {
                    continue;
                }
                // The digit minus '0' indexes colours(); for example, '1' picks colours()[1].
                std::string name = c == 'x' ? "loner" : BoardTest::colours()[static_cast<size_t>(c - '0')];
                GameFieldToken* token = board.tokens().createToken(board.tokens().findPrototype(name.c_str()));
                board.field().placeToken(board.field().getCell(static_cast<int>(x), static_cast<int>(y)), token, false);
            }
        }
    }
    M3::GameFieldControllerSwap& rules() { return *static_cast<M3::GameFieldControllerSwap*>(board.mGame.mSwapController); }
    MatchGroup match(int x, int y) {
        MatchGroup group;
        rules().findMatch(group, TokenCell{x, y}, true, false);
        return group;
    }

    M3::GameMessageDispatcher bus;
    Board board;
    MessageLog log;
};

TEST_F(LineRules, LinesAndShapes) {
    struct Case {
        std::vector<std::string> rows;
        int x;
        int y;
        int count;
    };
    // Each case gives a layout, a start cell and the expected group size. "11211" has only runs of
    // two, so 0. In "1x111" the loner cuts the row, leaving 3 from x=2. The L and T shapes join a
    // bar of three and a line of three that share a cell, so 3 + 3 - 1 = 5.
    const Case cases[] = {
        {{"11122"}, 0, 0, 3},
        {{"11111"}, 2, 0, 5},
        {{"11211"}, 0, 0, 0},
        {{"1x111"}, 2, 0, 3},
        {{"xxx"}, 0, 0, 0},
        {{"1..", "1..", "111"}, 0, 0, 5},   // L from its upright
        {{"111", ".1.", ".1."}, 0, 0, 5},   // T found from the bar's end
        {{"111", ".1.", ".1."}, 1, 2, 5},   // and from the stem
        {{"1.", "1.", "2."}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        lay(c.rows);
        MatchGroup group = match(c.x, c.y);
        EXPECT_EQ(group.mCount, c.count) << c.rows[0] << " at " << c.x << "," << c.y;
        // mMatched is 1 exactly when the group reaches three tokens.
        EXPECT_EQ(group.mMatched, c.count >= 3 ? 1 : 0);
    }
    lay({"111"});
    // A moving middle token splits "111" into single tokens.
    board.field().getCell(1, 0)->mToken->mState = M3::TokenMoving;
    EXPECT_EQ(match(0, 0).mCount, 0) << "resting tokens only";
    board.field().getCell(1, 0)->mToken->mState = M3::TokenDestroying;
    MatchGroup any;
    // The same check with the third argument false: a token being destroyed still breaks the line.
    rules().findMatch(any, TokenCell{0, 0}, false, false);
    EXPECT_EQ(any.mCount, 0) << "a token being destroyed breaks the line";
}

TEST_F(LineRules, CascadesWaitForASameColourArrival) {
    // A token of colour 2 moves above the line of 1s; update(0) lets the field see its state.
    lay({"2...", "111.", "...."});
    board.field().getCell(0, 0)->mToken->mState = M3::TokenMoving;
    board.field().update(0.0f);
    rules().destroyCascadeMatches();
    EXPECT_EQ(log.count(GameMessageType::MatchOfThree), 1) << "another colour does not hold it";

    lay({"....", "1111", "...."});
    // The rightmost of four 1s is marked as moving, as if it were still arriving in the line.
    GameFieldToken* arriving = board.field().getCell(3, 1)->mToken;
    arriving->mState = M3::TokenMoving;
    board.field().update(0.0f);
    log.clear();
    rules().destroyCascadeMatches();
    EXPECT_EQ(log.count(GameMessageType::MatchOfThree), 0) << "a red token still arriving above";
    arriving->mState = M3::TokenResting;
    rules().destroyCascadeMatches();
    EXPECT_EQ(log.typesAmong({GameMessageType::MatchOfThree, GameMessageType::MatchOfFourOrMore}),
              std::vector<int>{GameMessageType::MatchOfFourOrMore})
        << "then the longer shape goes as one group";
    ASSERT_FALSE(log.mMessages.empty());
    // The first message of the group carries DestroyAutomatic in mObject.
    EXPECT_EQ(log.mMessages[0].mObject, M3::DestroyAutomatic);
    log.clear();
    // A second pass finds nothing, since the line's tokens are already being destroyed.
    rules().destroyCascadeMatches();
    EXPECT_TRUE(log.mMessages.empty()) << "each line once";
}

// Lines before the player's first move are replaced without points, also
// after a booster: boosters alone score nothing.
TEST_F(LineRules, OpeningLinesGoQuietlyAlsoAfterABooster) {
    struct Case {
        int message;
        int matches;
        const char* what;
    };
    // Each case dispatches LevelStarted, lays "111" over "234" and then sends the message. In both
    // cases no MatchOfThree is expected, and the token at (0,0) is not being destroyed.
    const Case cases[] = {
        {GameMessageType::TokenClicked, 0, "a selection leaves the opening"},
        {GameMessageType::BoosterUsed, 0, "a booster leaves it"},
    };
    for (const Case& c : cases) {
        M3::GameMessage started;
        started.mType = GameMessageType::LevelStarted;
        bus.dispatch(started);
        lay({"111", "234"});
        M3::GameMessage act;
        act.mType = c.message;
        bus.dispatch(act);
        board.field().update(0.0f);
        log.clear();
        rules().destroyCascadeMatches();
        EXPECT_EQ(log.count(GameMessageType::MatchOfThree), c.matches) << c.what;
        const GameFieldToken* first = board.field().getCell(0, 0)->mToken;
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->mState == M3::TokenDestroying, c.matches == 1) << c.what;
    }
}

TEST_F(LineRules, StartLinesAmongRestingTokensAreReplacedSilently) {
    // A fixed seed makes the spawner's replacement tokens the same on every run.
    KX::crtSrand(5);
    board.mGame.mSpawner->resetSpawnInfos();
    lay({"11100", "22233", "44500"});
    // Replacing the lines must leave the number of free pool slots unchanged.
    int slots = board.tokens().getPool().freeCount();
    M3::GameMessage started;
    started.mType = GameMessageType::LevelStarted;
    bus.dispatch(started);
    EXPECT_EQ(log.types(), std::vector<int>{GameMessageType::LevelStarted}) << "no messages, no score";
    // More than one scan of the layout has run.
    EXPECT_GE(rules().mStartScans, 2);
    EXPECT_EQ(board.tokens().getPool().freeCount(), slots);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            GameFieldToken* token = board.field().getCell(x, y)->mToken;
            ASSERT_NE(token, nullptr);
            EXPECT_EQ(token->mState, M3::TokenResting);
            EXPECT_EQ(token->mPosition, board.field().cellToWorld(x, y));
            // After replacement, no cell may still start a match.
            EXPECT_EQ(match(x, y).mCount, 0) << x << "," << y;
        }
    }
}

} // namespace
