/*
 * Tests the token spawner on a real board: entry cells and their bitmasks per gravity, the initial
 * fill and the refill, how limited spawn infos and a primary token choose prototypes, draws that
 * cannot succeed, a full pool, and the shuffle started by a ShuffleRequested message. The fixture
 * seeds the crt random generator with 7 and clears the game's current controller, so every run
 * draws the same sequence and only the spawner acts. Spawner settings and masks persist across the
 * resize calls within a test, and later sections build on what earlier ones left behind.
 */
#include "board_messages.h"
#include "board_test_support.h"
#include "game/core/game_field_token_component.h"
#include "game/core/game_field_token_spawner.h"
#include "game/core/level_goal.h"
#include "game/core/level_goals_controller.h"
#include "kx_crt_rand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

using BoardTest::Board;
using BoardTest::ComponentEntry;
using BoardTest::MessageLog;
using M3::GameFieldToken;
using M3::GameFieldTokenSpawner;
using M3::GameMessageType;
using Info = M3::LevelInfo::TokenSpawnInfo;

// The anchor ignores shuffling; the stone has a spawn chance of 0, so the fill and the draws never
// choose it.
std::string spawnerPrototypes() {
    ComponentEntry crate{"crate", -1, true, ""};
    ComponentEntry anchor{"anchor", -1, true, ""};
    anchor.ignoreShuffling = true;
    ComponentEntry stone{"stone", -1, true, ""};
    stone.spawnChance = 0;
    return BoardTest::coloursWith({crate, anchor, stone}, {{"token_red", "crate"}, {"anchor"}, {"stone"}});
}

class TokenSpawner : public testing::Test {
protected:
    TokenSpawner() : board(BoardTest::FieldConfig(), "", spawnerPrototypes()) {
        bus.subscribe(&log);
        // A fixed seed makes the draws and the shuffle pairing the same on every run.
        KX::crtSrand(7);
        // The spawner alone: no lines are destroyed.
        board.mGame.mCurrentController = nullptr;
    }

    M3::GameField& field() { return board.field(); }
    GameFieldTokenSpawner& spawner() { return *board.mGame.mSpawner; }
    GameFieldToken* put(int x, int y, const char* prototype) {
        GameFieldToken* token = board.tokens().createToken(board.tokens().findPrototype(prototype));
        EXPECT_EQ(field().placeToken(field().getCell(x, y), token, false), 0);
        return token;
    }
    std::string nameAt(int x, int y) {
        std::string name;
        GameFieldToken* token = field().getCell(x, y)->mToken;
        if (token) {
            GameFieldTokenSpawner::buildTokenName(token, name);
        }
        return name;
    }
    std::vector<std::string> names() {
        std::vector<std::string> all;
        for (int y = 0; y < field().getHeight(); ++y) {
            for (int x = 0; x < field().getWidth(); ++x) {
                all.push_back(nameAt(x, y));
            }
        }
        return all;
    }

    KXTest::TestClockScope clock;
    M3::GameMessageDispatcher bus;
    Board board;
    MessageLog log;
};

// With gravity 0, each column's entry is its top cell, except column 1, where holes at y=0 and y=1
// push the entry down to (1,2); the reserved (3,0) still counts, and the hole at (2,3) does not
// change column 2. Gravities 1, 2 and 3 give the bottom row, the left column and the right column.
TEST_F(TokenSpawner, EntryCellsLieAgainstGravityPastHoles) {
    field().resize(5, 5);
    field().getCell(1, 0)->mType = M3::CellHole;
    field().getCell(1, 1)->mType = M3::CellHole;
    field().getCell(3, 0)->mReserved = 1;
    field().getCell(2, 3)->mType = M3::CellHole;
    spawner().buildEntryMasks();
    // One bit per cell: 25 cells need 25 / 8 + 1 = 4 bytes.
    EXPECT_EQ(spawner().mEntryMaskBytes, 5 * 5 / 8 + 1);

    auto entries = [&](int gravity) {
        std::vector<std::pair<int, int>> cells;
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 5; ++x) {
                if (spawner().isEntryCell(x, y, gravity)) {
                    cells.emplace_back(x, y);
                }
            }
        }
        return cells;
    };
    using Cells = std::vector<std::pair<int, int>>;
    EXPECT_EQ(entries(0), (Cells{{0, 0}, {2, 0}, {3, 0}, {4, 0}, {1, 2}}));
    EXPECT_EQ(entries(1), (Cells{{0, 4}, {1, 4}, {2, 4}, {3, 4}, {4, 4}}));
    EXPECT_EQ(entries(2), (Cells{{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}}));
    EXPECT_EQ(entries(3), (Cells{{4, 0}, {4, 1}, {4, 2}, {4, 3}, {4, 4}}));

    // The refill: only empty, unreserved entry cells, entering from two
    // cells beyond.
    put(0, 0, "token_blue");
    // (0,0) already holds a token and (3,0) is reserved, so only (2,0), (4,0) and (1,2) get new
    // tokens.
    spawner().fill(GameFieldTokenSpawner::Refill);
    std::vector<std::pair<int, int>> filled;
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 5; ++x) {
            if (field().getCell(x, y)->mToken) {
                filled.emplace_back(x, y);
            }
        }
    }
    EXPECT_EQ(filled, (Cells{{0, 0}, {2, 0}, {4, 0}, {1, 2}}));
    GameFieldToken* entering = field().getCell(1, 2)->mToken;
    EXPECT_EQ(entering->mState, M3::TokenMoving);
    EXPECT_EQ(entering->mTarget, field().cellToWorld(1, 2));
    // The token for (1,2) starts two cells against gravity, at the world position of (1,0), and
    // moves at the integrator's fall speed on both axes.
    EXPECT_EQ(entering->mPosition, field().cellToWorld(1, 0));
    EXPECT_EQ(entering->mVelocity, KX::Vector2<float>(board.integrator().mFallSpeed, board.integrator().mFallSpeed));

    // Masks of another layout name no entry cells.
    field().resize(7, 7);
    // After the resize, the old masks name no entry cells until buildEntryMasks runs again.
    EXPECT_FALSE(spawner().isEntryCell(0, 0, 0));
    spawner().mRefillEnabled = 0;
    spawner().buildEntryMasks();
    spawner().fill(GameFieldTokenSpawner::InitialFill);
    EXPECT_EQ(field().getCell(0, 0)->mToken, nullptr) << "refill switched off by the mode";

    // A gravity beyond the four falls down, and the board refills from the top.
    field().resize(3, 3);
    // Gravity 7 lies outside the four directions and acts as downward, so the top row fills from
    // two cells above, at (1,-2).
    field().mGravityDirection = 7;
    spawner().mRefillEnabled = 1;
    spawner().buildEntryMasks();
    spawner().fill(GameFieldTokenSpawner::Refill);
    filled.clear();
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            if (field().getCell(x, y)->mToken) {
                filled.emplace_back(x, y);
            }
        }
    }
    ASSERT_EQ(filled, (Cells{{0, 0}, {1, 0}, {2, 0}}));
    EXPECT_EQ(field().getCell(1, 0)->mToken->mPosition, field().cellToWorld(1, -2));
}

// With gravity 2, every playable cell fills except the hole and the reserved cell, and each token
// starts ten cells to its left.
TEST_F(TokenSpawner, TheInitialFillTakesEveryPlayableCellFromTenCellsAway) {
    field().mGravityDirection = 2;
    field().resize(6, 4);
    field().getCell(2, 2)->mType = M3::CellHole;
    field().getCell(4, 1)->mReserved = 1;
    spawner().fill(GameFieldTokenSpawner::InitialFill);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 6; ++x) {
            GameFieldToken* token = field().getCell(x, y)->mToken;
            bool expected = !(x == 2 && y == 2) && !(x == 4 && y == 1);
            ASSERT_EQ(token != nullptr, expected) << x << "," << y;
            if (token) {
                EXPECT_EQ(token->mPosition, field().cellToWorld(x - 10, y)) << "against gravity to the right";
            }
        }
    }
    EXPECT_EQ(spawner().countTokensWithPrototype("stone"), 0) << "a prototype whose top cannot spawn never comes";
}

// The column is spawned from bottom to top. The two bottom cells get token_blue until its limit of
// 2, token_missing yields nothing, and the unlimited token_red fills the rest, so the rows read
// four reds and then two blues.
TEST_F(TokenSpawner, LimitedInfosComeFirstUntilTheirMaximum) {
    field().resize(1, 6);
    spawner().setSpawnInfos({Info("token_red", -1), Info("token_blue", 2), Info("token_missing", 3)});
    spawner().setPrimaryToken("token_red");
    for (int y = 5; y >= 0; --y) {
        spawner().spawnToken(field().getCell(0, y), false, false, 2, false);
    }
    EXPECT_EQ(names(), (std::vector<std::string>{"token_red", "token_red", "token_red", "token_red", "token_blue",
                                                 "token_blue"}));
    EXPECT_EQ(spawner().countTokensWithPrototype("token_blue"), 2);

    // The same during a fill, where the counts are kept as tokens come.
    field().resize(4, 4);
    put(0, 0, "token_blue");
    // A blue placed by hand counts toward the limit, so the fill adds just one more: 2 blues and
    // 14 reds over 16 cells.
    spawner().fill(GameFieldTokenSpawner::InitialFill);
    EXPECT_EQ(spawner().countTokensWithPrototype("token_blue"), 2);
    EXPECT_EQ(spawner().countTokensWithPrototype("token_red"), 14);

    // A token counts by the names of all its layers.
    field().resize(2, 1);
    put(0, 0, "token_red#crate");
    put(1, 0, "token_red");
    // token_red#crate matches only the layered token and token_red only the plain one.
    EXPECT_EQ(spawner().countTokensWithPrototype("token_red#crate"), 1);
    EXPECT_EQ(spawner().countTokensWithPrototype("token_red"), 1);
}

TEST_F(TokenSpawner, ThePrimaryTokenAndItsChance) {
    field().resize(10, 4);
    // Loads seven default infos, from token_blue to token_white, a primary chance of 0.2, and a
    // primary index that points at the info named by mPrimaryToken.
    spawner().resetSpawnInfos();
    ASSERT_EQ(spawner().mSpawnInfos.size(), 7u);
    EXPECT_EQ(spawner().mSpawnInfos[0].mTokenPrototypeName, "token_blue");
    EXPECT_EQ(spawner().mSpawnInfos[6].mTokenPrototypeName, "token_white");
    EXPECT_FLOAT_EQ(spawner().mPrimaryTokenChance, 0.2f);
    EXPECT_GE(spawner().mPrimaryIndex, 0);
    EXPECT_EQ(spawner().mSpawnInfos[static_cast<size_t>(spawner().mPrimaryIndex)].mTokenPrototypeName,
              spawner().mPrimaryToken);

    spawner().setPrimaryToken("token_green");
    // A chance of 1.0 with the primary flag set makes all 40 spawns green.
    spawner().mPrimaryTokenChance = 1.0f;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 10; ++x) {
            spawner().spawnToken(field().getCell(x, y), false, true, 2, false);
        }
    }
    EXPECT_EQ(spawner().countTokensWithPrototype("token_green"), 40);
    // A chance far beyond 1 from a level file still means every draw, not a
    // float-to-int overflow.
    field().resize(10, 4);
    spawner().mPrimaryTokenChance = 1.0e30f;
    for (int x = 0; x < 10; ++x) {
        spawner().spawnToken(field().getCell(x, 0), false, true, 2, false);
    }
    EXPECT_EQ(spawner().countTokensWithPrototype("token_green"), 10);

    // The initial fill ignores the primary token.
    field().resize(10, 4);
    // With the chance still at 1e30, the initial fill gives fewer than 20 greens over 40 cells.
    spawner().fill(GameFieldTokenSpawner::InitialFill);
    EXPECT_LT(spawner().countTokensWithPrototype("token_green"), 20);

    // An unknown name sets the primary index to -1.
    spawner().setPrimaryToken("token_unknown");
    EXPECT_EQ(spawner().mPrimaryIndex, -1);
}

TEST_F(TokenSpawner, DrawsThatCanNeverSucceedEndWithALogLine) {
    const std::string warning = "WARNING: GameFieldTokenSpawner::spawnToken() no token prototype can spawn";
    // The three hopeless sets: a prototype that does not exist; limits already used up (red at 0,
    // blue at 1 while a blue stands at (1,1)); and only a prototype whose spawn chance is 0.
    const std::vector<std::vector<Info>> hopeless = {
        {Info("token_missing", -1)},
        {Info("token_red", 0), Info("token_blue", 1)},
        {Info("stone", -1)},
    };
    for (const std::vector<Info>& infos : hopeless) {
        field().resize(3, 3);
        put(1, 1, "token_blue");
        spawner().setSpawnInfos(infos);
        spawner().setPrimaryToken(infos[0].mTokenPrototypeName);
        // The log is cleared for each case, so the single-warning check counts only the two fills
        // of this case.
        board.mLog.clear();
        spawner().fill(GameFieldTokenSpawner::InitialFill);
        spawner().fill(GameFieldTokenSpawner::InitialFill);
        EXPECT_EQ(field().getCell(0, 0)->mToken, nullptr);
        EXPECT_EQ(board.mLog.lines(), std::vector<std::string>{warning}) << "once, not per cell";
    }

    // One good info among bad ones is still found.
    field().resize(3, 3);
    // The two bad infos are passed over and all 9 cells get orange, even though the primary is the
    // missing prototype at chance 1.
    spawner().setSpawnInfos({Info("token_missing", -1), Info("stone", -1), Info("token_orange", -1)});
    spawner().setPrimaryToken("token_missing");
    spawner().mPrimaryTokenChance = 1.0f;
    spawner().fill(GameFieldTokenSpawner::InitialFill);
    EXPECT_EQ(spawner().countTokensWithPrototype("token_orange"), 9);
}

TEST_F(TokenSpawner, AFullPoolLeavesTheCellEmpty) {
    field().resize(2, 2);
    M3::TokenPool& pool = board.tokens().getPool();
    std::vector<GameFieldToken*> taken;
    while (GameFieldToken* token = pool.allocate()) {
        taken.push_back(token);
    }
    // With every slot taken, the fill can create no token and the cells stay empty; once all slots
    // are freed, the next fill leaves no cell empty.
    spawner().fill(GameFieldTokenSpawner::InitialFill);
    EXPECT_EQ(field().getCell(0, 0)->mToken, nullptr);
    EXPECT_EQ(pool.freeCount(), 0);
    for (GameFieldToken* token : taken) {
        pool.free(token);
    }
    spawner().fill(GameFieldTokenSpawner::InitialFill);
    const std::vector<std::string> filled = names();
    EXPECT_EQ(std::count(filled.begin(), filled.end(), std::string()), 0)
        << "filled once slots are free again";
}

class Shuffle : public TokenSpawner {
protected:
    // Tokens of the given prototypes in row 0 of a wide board, the view
    // computed once.
    void layRow(const std::vector<const char*>& row, int width = 12) {
        field().resize(width, 3);
        for (size_t x = 0; x < row.size(); ++x) {
            if (row[x]) {
                put(static_cast<int>(x), 0, row[x]);
            }
        }
        // With refill off, the step below does not fill the other cells; that one step computes
        // the view, and the log is then cleared of whatever it sent.
        spawner().mRefillEnabled = 0;
        board.run(1);
        log.clear();
    }
    // The spawner hears a shuffle request through this message on the fixture's bus.
    void requestShuffle() {
        M3::GameMessage message;
        message.mType = GameMessageType::ShuffleRequested;
        bus.dispatch(message);
    }
};

// On a settled 8x7 board the request starts a shuffle at once: all 56 tokens trade cells, each is
// marked Shuffling at draw depth 100 and aimed at its new cell, and the integrator's shuffle hold
// rises to 1. The names stay the same as a multiset.
TEST_F(Shuffle, TokensExchangeCellsAndSpiralHomeInOneSecond) {
    field().resize(8, 7);
    spawner().resetSpawnInfos();
    spawner().fill(GameFieldTokenSpawner::InitialFill);
    // 400 steps let the initial fill fall and settle before the shuffle.
    board.run(400);
    ASSERT_TRUE(board.settled());
    std::vector<std::string> before = names();
    log.clear();
    requestShuffle();
    // The spawner hears the request before this log does.
    EXPECT_EQ(log.types(), (std::vector<int>{GameMessageType::ShuffleStarted, GameMessageType::ShuffleRequested}));
    EXPECT_EQ(spawner().mState, GameFieldTokenSpawner::Shuffling);
    EXPECT_EQ(board.integrator().mShuffleHold, 1);
    EXPECT_EQ(spawner().mMotions.size(), 56u) << "all 56 visible tokens paired";
    for (const M3::ShuffleMotion& motion : spawner().mMotions) {
        EXPECT_EQ(motion.mToken->mState, M3::TokenShuffling);
        EXPECT_EQ(motion.mToken->mDrawDepth, 100.0f);
        EXPECT_EQ(field().getCell(motion.mToken->mCell.x, motion.mToken->mCell.y)->mToken, motion.mToken);
        EXPECT_EQ(motion.mToken->mTarget, field().cellToWorld(motion.mToken->mCell.x, motion.mToken->mCell.y));
    }
    std::vector<std::string> after = names();
    EXPECT_NE(after, before);
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before) << "the same tokens, other cells";

    requestShuffle();
    EXPECT_EQ(log.count(GameMessageType::ShuffleStarted), 1) << "no second shuffle while one runs";

    board.run(10, 0.05f);
    int away = 0;
    for (const M3::ShuffleMotion& motion : spawner().mMotions) {
        away += motion.mToken->mPosition != motion.mToken->mTarget ? 1 : 0;
    }
    // After ten 0.05 s steps (0.5 s), more than 50 of the 56 tokens are still off their targets.
    EXPECT_GT(away, 50) << "half way they fly";
    // Ten more steps make one second in all; every token is then home and Resting at depth 0, and
    // ShuffleFinished comes one step later.
    board.run(10, 0.05f);
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 8; ++x) {
            GameFieldToken* token = field().getCell(x, y)->mToken;
            EXPECT_EQ(token->mState, M3::TokenResting) << x << "," << y;
            EXPECT_NEAR(token->mPosition.x, field().cellToWorld(x, y).x, 1.0f);
            EXPECT_NEAR(token->mPosition.y, field().cellToWorld(x, y).y, 1.0f);
            EXPECT_EQ(token->mDrawDepth, 0.0f);
        }
    }
    EXPECT_EQ(log.count(GameMessageType::ShuffleFinished), 0) << "announced on the next pass";
    board.run(1, 0.05f);
    EXPECT_EQ(log.count(GameMessageType::ShuffleFinished), 1);
    EXPECT_EQ(spawner().mState, GameFieldTokenSpawner::Idle);
}

TEST_F(Shuffle, OnlyVisibleShufflableTokensMove) {
    struct Case {
        std::vector<const char*> row;
        int moved;
    };
    // The view shows about ten columns of the twelve.
    const Case cases[] = {
        {{"token_red", "token_blue", "token_green"}, 2},
        {{"token_red", "anchor", "token_green"}, 2},
        {{"token_red", "anchor", "anchor"}, 0},
        {{"token_red", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
          "token_blue"},
         0},
    };
    for (const Case& c : cases) {
        layRow(c.row);
        std::vector<std::string> before = names();
        requestShuffle();
        EXPECT_EQ(static_cast<int>(spawner().mMotions.size()), c.moved);
        for (size_t x = 0; x < c.row.size(); ++x) {
            if (c.row[x] && std::string(c.row[x]) == "anchor") {
                EXPECT_EQ(nameAt(static_cast<int>(x), 0), "anchor");
            }
        }
        // 30 steps of 0.05 s (1.5 s) let each shuffle end and the spawner return to Idle before
        // the next case lays its row.
        board.run(30, 0.05f);
        EXPECT_EQ(spawner().mState, GameFieldTokenSpawner::Idle);
    }
}

TEST_F(Shuffle, EveryRequestShufflesEvenWhenNoneBringsAMove) {
    // Two tokens in a row never make a move, yet each of the 20 requests must start a shuffle and
    // none may send GoalsFailed.
    layRow({"token_red", "token_blue"});
    const int requests = 20;
    for (int i = 0; i < requests; ++i) {
        requestShuffle();
        board.run(30, 0.05f);
    }
    EXPECT_EQ(log.count(GameMessageType::ShuffleStarted), requests);
    EXPECT_EQ(log.count(GameMessageType::GoalsFailed), 0) << "shuffles alone never end a level";
}

} // namespace
