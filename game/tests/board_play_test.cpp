// Whole games driven like a player: pointer events into the swap controller,
// fixed frame steps on the test clock, seeded random fills.
#include "board_messages.h"
#include "board_test_support.h"
#include "config_manager.h"
#include "file_system.h"
#include "game/core/camera.h"
#include "game/core/game_field_controller_clicking.h"
#include "game/core/game_field_controller_swap.h"
#include "game/core/game_field_level_loader.h"
#include "game/core/game_field_token_component.h"
#include "game/core/game_field_token_spawner.h"
#include "game/core/match_group.h"
#include "game/core/level_stats.h"
#include "game/shell/app_input_event.h"
#include "kx_crt_rand.h"
#include "kx_platform.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

using BoardTest::Board;
using BoardTest::MessageLog;
using M3::GameFieldToken;
using M3::GameMessageType;
using M3::TokenCell;

M3::AppInputEvent pointer(const TokenCell& cell, bool press, bool release, float cellSize = 105.0f) {
    M3::AppInputEvent event;
    event.mCursor.x = static_cast<int32_t>((static_cast<float>(cell.x) + 0.5f) * cellSize);
    event.mCursor.y = static_cast<int32_t>((static_cast<float>(cell.y) + 0.5f) * cellSize);
    event.mLeftPressed = press ? 1 : 0;
    event.mLeftReleased = release ? 1 : 0;
    event.mLeftDown = press || (!press && !release) ? 1 : 0;
    return event;
}

// The group digits of a board, row by row; '.' for an empty cell.
std::string layout(const M3::GameField& field) {
    std::string rows;
    for (int y = 0; y < field.getHeight(); ++y) {
        for (int x = 0; x < field.getWidth(); ++x) {
            const GameFieldToken* token = field.getCell(x, y)->mToken;
            rows += token ? static_cast<char>('0' + GameFieldToken::getGroup(token->mComponents, token->mComponentCount))
                          : '.';
        }
        rows += '/';
    }
    return rows;
}

// A board of test content (camera at scale 1 over the whole screen, so
// screen and world points agree) laid out from rows of colour digits.
class SwapPlay : public testing::Test {
protected:
    explicit SwapPlay(const BoardTest::FieldConfig& config = BoardTest::playableScreen()) : board(config) {
        bus.subscribe(&log);
    }

    void lay(const std::vector<std::string>& rows) {
        board.field().resize(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
        for (size_t y = 0; y < rows.size(); ++y) {
            for (size_t x = 0; x < rows[y].size(); ++x) {
                if (rows[y][x] != '.') {
                    board.place(static_cast<int>(x), static_cast<int>(y), rows[y][x] - '0');
                }
            }
        }
        // The level starts: scoring counts from here.
        M3::GameMessage started;
        started.mType = GameMessageType::LevelStarted;
        bus.dispatch(started);
        board.run(1);
    }
    M3::GameFieldControllerSwap& swap() {
        return *static_cast<M3::GameFieldControllerSwap*>(board.mGame.mSwapController);
    }
    // Press on a and drag onto b.
    void drag(const TokenCell& a, const TokenCell& b) {
        swap().onInput(pointer(a, true, false));
        swap().onInput(pointer(b, false, false));
    }
    void click(const TokenCell& a) {
        swap().onInput(pointer(a, true, false));
        swap().onInput(pointer(a, false, true));
    }
    GameFieldToken* at(int x, int y) { return board.field().getCell(x, y)->mToken; }

    M3::GameMessageDispatcher bus;
    MessageLog log;
    Board board;
};

TEST_F(SwapPlay, AMatchingSwapScoresOneMoveAndDestroysTheLine) {
    lay({"0103",
         "4056",
         "2415",
         "6636"});
    GameFieldToken* mover = at(1, 1);
    drag(TokenCell{1, 1}, TokenCell{1, 0});
    EXPECT_EQ(mover->mState, M3::TokenSwapping);
    board.run(60);

    EXPECT_EQ(log.typesAmong({1, 2, 6, 7, 16}), (std::vector<int>{2, 7, 16, 7, 16, 7, 16, 1, 6}));
    EXPECT_EQ(board.stats().mMoves, 1);
    EXPECT_EQ(board.stats().mTotalScore, 3 * 10);
    EXPECT_EQ(log.count(GameMessageType::MoveMade), 1);
    EXPECT_EQ(at(0, 0), nullptr) << "the line is gone";
    EXPECT_EQ(at(1, 0), nullptr);
    EXPECT_EQ(at(2, 0), nullptr);
    EXPECT_EQ(at(1, 1)->mState, M3::TokenResting) << "the partner rests in its new cell";
}

TEST_F(SwapPlay, ASwapWithoutAMatchGoesBackAndCostsNothing) {
    lay({"0123",
         "4560",
         "2345",
         "6636"});
    GameFieldToken* mover = at(1, 0);
    drag(TokenCell{1, 0}, TokenCell{2, 0});
    std::vector<int> states{mover->mState};
    for (int frame = 0; frame < 90; ++frame) {
        board.run(1);
        if (mover->mState != states.back()) {
            states.push_back(mover->mState);
        }
    }
    EXPECT_EQ(states, (std::vector<int>{3, 4, 5, 6, 0}));
    EXPECT_EQ(at(1, 0), mover) << "back in its own cell";
    EXPECT_EQ(mover->mPosition, board.field().cellToWorld(1, 0));
    EXPECT_EQ(board.stats().mMoves, 0);
    EXPECT_EQ(log.count(GameMessageType::MoveMade), 0);
}

TEST_F(SwapPlay, ClickingAndDraggingSelectNeighboursOnly) {
    lay({"0123",
         "4560",
         "2345",
         "6636"});
    // A click on one token leaves it selected (message 41 once).
    click(TokenCell{0, 0});
    EXPECT_EQ(swap().mSelectionCount, 1);
    EXPECT_EQ(log.count(GameMessageType::TokenClicked), 1);
    // A click on a token that is no neighbour selects only the new one.
    click(TokenCell{3, 2});
    ASSERT_EQ(swap().mSelectionCount, 1);
    EXPECT_EQ(swap().mSelection[0].x, 3);
    EXPECT_EQ(swap().mSelection[0].y, 2);
    swap().clearSelection();

    // A diagonal drag selects nothing new.
    swap().onInput(pointer(TokenCell{1, 1}, true, false));
    swap().onInput(pointer(TokenCell{2, 2}, false, false));
    EXPECT_EQ(swap().mHolding, 1);
    EXPECT_EQ(swap().mPendingSwapCount, 0);
    // Reaching a direct neighbour swaps at once, before the release.
    swap().onInput(pointer(TokenCell{2, 1}, false, false));
    EXPECT_EQ(swap().mPendingSwapCount, 1);
    EXPECT_EQ(swap().mSelectionCount, 0);
    EXPECT_FLOAT_EQ(swap().mIdleTime, 0.0f);
}

TEST_F(SwapPlay, ChainedLockedAndRestrictedCellsRefuseThePlayer) {
    lay({"0123",
         "4560",
         "2345",
         "6636"});
    board.field().getCell(1, 0)->mChained = 1;
    swap().onInput(pointer(TokenCell{1, 0}, true, false));
    EXPECT_EQ(swap().mHolding, 0) << "a chained token cannot be picked";
    // Dragging onto it clears the selection.
    drag(TokenCell{0, 0}, TokenCell{1, 0});
    EXPECT_EQ(swap().mSelectionCount, 0);
    EXPECT_EQ(swap().mPendingSwapCount, 0);

    swap().mRestricted = 1;
    swap().mAllowedAreas.push_back(M3::CellArea{2, 0, 3, 0});
    click(TokenCell{0, 2});
    EXPECT_EQ(swap().mSelectionCount, 0);
    click(TokenCell{3, 0});
    EXPECT_EQ(swap().mSelectionCount, 1);
    swap().mRestricted = 0;

    swap().lockFor(100.0f);
    const float idle = swap().mIdleTime;
    EXPECT_EQ(swap().onInput(pointer(TokenCell{2, 2}, true, false)), 0);
    board.run(10);
    EXPECT_FLOAT_EQ(swap().mIdleTime, idle) << "locked time is not idle time";
}

TEST_F(SwapPlay, ATokenTakenAwayMidSwapLeavesItsPartnerAtRest) {
    lay({"0123",
         "4560",
         "2345",
         "6636"});
    drag(TokenCell{1, 0}, TokenCell{2, 0});
    board.run(3);
    GameFieldToken* gone = at(2, 0);
    GameFieldToken* partner = at(1, 0);
    board.field().getCell(2, 0)->mToken = nullptr;
    board.tokens().freeToken(gone);
    board.run(1);
    EXPECT_EQ(swap().mPendingSwapCount, 0);
    EXPECT_EQ(partner->mState, M3::TokenResting);
    EXPECT_EQ(partner->mPosition, board.field().cellToWorld(1, 0));
}

TEST_F(SwapPlay, ALevelLoadForgetsPendingSwaps) {
    lay({"0123",
         "4560",
         "2345",
         "6636"});
    drag(TokenCell{1, 0}, TokenCell{2, 0});
    ASSERT_EQ(swap().mPendingSwapCount, 1);
    // The loader rebuilds the board and announces the level.
    board.field().resize(5, 5);
    M3::GameMessage started;
    started.mType = GameMessageType::LevelStarted;
    bus.dispatch(started);
    EXPECT_EQ(swap().mPendingSwapCount, 0);
    EXPECT_EQ(swap().mSelectionCount, 0);
    board.run(5);
}

TEST_F(SwapPlay, ABoardThatCanNeverMatchAgainIsLostInsteadOfShuffledForEver) {
    // No refill and two tokens of each colour: no shuffle can give a line.
    board.mGame.mSpawner->mRefillEnabled = 0;
    lay({"0123",
         "1230"});
    board.run(30);
    EXPECT_EQ(log.count(GameMessageType::ShuffleRequested), 0);
    EXPECT_EQ(log.count(GameMessageType::GoalsFailed), 1);
}

TEST_F(SwapPlay, MoveSearchListsAtMost31MovesAndAsksForAShuffleWithNone) {
    // Three colours without a line but with moves nearly everywhere.
    lay({"100212001", "002020010", "120020101", "202112211", "120211002", "122021100", "200210110", "002002212",
         "210012120"});
    board.run(10);
    EXPECT_EQ(swap().mAvailableMoves.mCount, 31);
    ASSERT_GE(swap().mAvailableMoves.mBest, 0);
    EXPECT_EQ(log.count(GameMessageType::ShuffleRequested), 0);

    lay({"0123",
         "4560",
         "1234"});
    log.clear();
    board.run(10);
    EXPECT_EQ(swap().mAvailableMoves.mCount, 0);
    EXPECT_GE(log.count(GameMessageType::ShuffleRequested), 1);
}

// The move search against a plain search that exchanges every pair and
// looks for a line, on seeded boards of four colours.
TEST_F(SwapPlay, MoveSearchAgreesWithExchangingEveryPair) {
    int boards = 0;
    for (unsigned seed = 1; boards < 20 && seed < 400; ++seed) {
        KX::crtSrand(seed);
        std::vector<std::string> rows(4, std::string(5, '0'));
        for (std::string& row : rows) {
            for (char& c : row) {
                c = static_cast<char>('0' + KX::crtRand() % 4);
            }
        }
        lay(rows);
        if (board.field().getCell(0, 0)->mToken == nullptr || !board.settled()) {
            continue; // the layout had lines
        }
        ++boards;
        board.run(7);
        int expected = 0;
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 5; ++x) {
                for (const TokenCell d : {TokenCell{-1, 0}, TokenCell{1, 0}, TokenCell{0, -1}, TokenCell{0, 1}}) {
                    M3::GameFieldCell* a = board.field().getCell(x, y);
                    M3::GameFieldCell* b = board.field().getCell(x + d.x, y + d.y);
                    if (!b) {
                        continue;
                    }
                    std::swap(a->mToken, b->mToken);
                    std::swap(a->mToken->mCell, b->mToken->mCell);
                    M3::MatchGroup group;
                    swap().findMatch(group, TokenCell{x + d.x, y + d.y}, true, true);
                    std::swap(a->mToken->mCell, b->mToken->mCell);
                    std::swap(a->mToken, b->mToken);
                    expected += group.mMatched;
                }
            }
        }
        EXPECT_EQ(swap().mAvailableMoves.mCount, std::min(expected, 31)) << "seed " << seed;
    }
    EXPECT_EQ(boards, 20);
}

TEST_F(SwapPlay, FindsTheLongestMoveAsBest) {
    lay({"00100",
         "23034",
         "45656"});
    board.run(10);
    const M3::AvailableMoveList& moves = swap().mAvailableMoves;
    ASSERT_GE(moves.mBest, 0);
    const M3::AvailableMove& best = moves.mMoves[moves.mBest];
    EXPECT_EQ(best.mGroup.mCount, 5) << "five in a row";
    EXPECT_EQ(best.mCell.x, 2);
    EXPECT_TRUE(swap().isMove(best.mCell, best.mDirection));
    EXPECT_FALSE(swap().isMove(TokenCell{0, 2}, TokenCell{1, 0}));
}

// The shipped camera shows the board zoomed out: here at half scale, a 12 by
// 3 board whole in the middle of the playable screen.
class ZoomedOutPlay : public SwapPlay {
protected:
    static BoardTest::FieldConfig zoomedOut() {
        BoardTest::FieldConfig config = BoardTest::playableScreen();
        config.scale = 0.5f;
        config.centreX = 630.0f;
        config.centreY = 157.5f;
        return config;
    }
    ZoomedOutPlay() : SwapPlay(zoomedOut()) {}
};

TEST_F(ZoomedOutPlay, AMoveAtTheEdgeOfTheShownBoardIsFound) {
    // The only move lifts the 0 below the third column into the top row,
    // beside the two 0s in the board's first columns.
    lay({"002345601234",
         "340561234560",
         "562340123456"});
    board.run(10);
    EXPECT_TRUE(swap().isCellInView(TokenCell{0, 0}));
    EXPECT_TRUE(swap().isCellInView(TokenCell{11, 2}));
    ASSERT_EQ(swap().mAvailableMoves.mCount, 1);
    const M3::AvailableMove& move = swap().mAvailableMoves.mMoves[0];
    EXPECT_EQ(std::make_pair(move.mCell.x, move.mCell.y), std::make_pair(2, 1));
    EXPECT_EQ(move.mGroup.mCount, 3);
    EXPECT_EQ(log.count(GameMessageType::ShuffleRequested), 0) << "no shuffle while the player sees a move";
}

TEST_F(SwapPlay, TheClickingControllerDestroysConnectedGroupsOfThree) {
    lay({"0012",
         "1032",
         "4556"});
    M3::GameFieldControllerClicking& clicking =
        *static_cast<M3::GameFieldControllerClicking*>(board.mGame.mClickingController);
    board.mGame.mCurrentController = &clicking;
    M3::MatchGroup group;
    clicking.findConnectedGroup(group, TokenCell{0, 0});
    EXPECT_EQ(group.mCount, 3);
    EXPECT_EQ(clicking.onInput(pointer(TokenCell{1, 1}, false, true)), 0);
    EXPECT_EQ(log.typesAmong({2, 1, 6}), (std::vector<int>{2, 1, 6}));
    EXPECT_EQ(board.stats().mMoves, 1);
    log.clear();
    clicking.onInput(pointer(TokenCell{1, 2}, false, true));
    EXPECT_EQ(log.count(GameMessageType::MoveMade), 0) << "a pair is no group";
    // The group just clicked is still on the board, being destroyed: a second
    // click on it is no new move.
    clicking.onInput(pointer(TokenCell{1, 1}, false, true));
    EXPECT_EQ(log.count(GameMessageType::MoveMade), 0);
    EXPECT_EQ(log.count(GameMessageType::MatchOfThree), 0);
    EXPECT_EQ(board.stats().mMoves, 1);
}

// The shipped demo level, played by a script of swaps.
class ScriptedGame : public testing::Test {
protected:
    ScriptedGame() : folder(KXTest::builtContentDirectory()) {
        config.load();
        fs.loadFilesLocationInfo();
    }

    void step(M3::Match3GameBase& game) {
        KXP::advanceTestClock(1.0 / 60.0);
        game.update(1.0f / 60.0f);
    }
    bool settled(M3::Match3GameBase& game) {
        M3::TokenCountResult result;
        result.board = &game;
        game.mField->countTokens(result);
        return result.tokens > 0 && result.resting == result.tokens && result.canFall == 0;
    }
    void runUntilQuiet(M3::Match3GameBase& game) {
        int quiet = 0;
        for (int frame = 0; frame < 6000 && quiet < 30; ++frame) {
            step(game);
            quiet = settled(game) ? quiet + 1 : 0;
        }
    }
    // What one scripted swap did, in the terms of the scoring rules.
    struct MoveResult {
        int scoreGained = 0;
        // mScores of every component whose destruction started (message 7).
        int destroyedComponentScores = 0;
        // The same sum over the tokens of the move's match groups (messages 2 and 3).
        int matchedTokenScores = 0;
        int matchGroups = 0;
        int elementMessages = 0;
    };
    static int componentScores(const GameFieldToken* token) {
        int sum = 0;
        for (int i = 0; i < token->mComponentCount; ++i) {
            sum += token->mComponents[i] ? token->mComponents[i]->getScore() : 0;
        }
        return sum;
    }
    // Loads the level with a seed and plays the first listed move n times;
    // the board after each move.
    std::vector<MoveResult> play(int moves, std::vector<std::string>& boards) {
        // The spawner seeds from the clock: each game starts at time 0.
        KXTest::TestClockScope clock;
        M3::GameMessageDispatcher bus;
        BoardTest::MessageLog messages;
        MoveResult* current = nullptr;
        messages.mOnMessage = [&current](const M3::GameMessage& message) {
            if (!current) {
                return;
            }
            if (message.mType == GameMessageType::TokenDestroyed && message.mObject) {
                current->destroyedComponentScores +=
                    M3::GameMessage::toPointer<M3::GameFieldTokenComponent>(message.mObject)->getScore();
            } else if (message.mType == GameMessageType::MatchOfThree ||
                       message.mType == GameMessageType::MatchOfFourOrMore) {
                const auto* group = M3::GameMessage::toPointer<const M3::MatchGroup>(message.mParam0);
                ++current->matchGroups;
                for (int i = 0; i < group->mCount; ++i) {
                    current->matchedTokenScores += componentScores(group->mTokens[i]);
                }
            } else if (message.mType == GameMessageType::GameElementScored ||
                       message.mType == GameMessageType::GameElementHit) {
                ++current->elementMessages;
            }
        };
        bus.subscribe(&messages);
        M3::Match3GameBase game;
        game.init();
        KX::crtSrand(7);
        EXPECT_EQ(game.mLevelLoader->loadLevel("demo_level_score_xml"), 0);
        runUntilQuiet(game);
        auto& swap = *static_cast<M3::GameFieldControllerSwap*>(game.mSwapController);
        const KX::Matrix3& camera = game.mField->getCamera()->mTransform;
        std::vector<MoveResult> results(static_cast<size_t>(moves));
        for (int i = 0; i < moves; ++i) {
            EXPECT_GT(swap.mAvailableMoves.mCount, 0);
            const M3::AvailableMove move = swap.mAvailableMoves.mMoves[0];
            auto screen = [&](const TokenCell& c) {
                KX::Vector2<float> p = camera.transformPoint(
                    KX::Vector2<float>((static_cast<float>(c.x) + 0.5f) * 105.0f, (static_cast<float>(c.y) + 0.5f) * 105.0f));
                M3::AppInputEvent event;
                event.mCursor.x = static_cast<int32_t>(p.x);
                event.mCursor.y = static_cast<int32_t>(p.y);
                return event;
            };
            const int before = game.mLevelStats->mTotalScore;
            current = &results[static_cast<size_t>(i)];
            M3::AppInputEvent press = screen(move.mCell);
            press.mLeftPressed = 1;
            swap.onInput(press);
            swap.onInput(screen(TokenCell{move.mCell.x + move.mDirection.x, move.mCell.y + move.mDirection.y}));
            runUntilQuiet(game);
            current->scoreGained = game.mLevelStats->mTotalScore - before;
            current = nullptr;
            boards.push_back(layout(*game.mField));
        }
        EXPECT_EQ(game.mLevelStats->mMoves, moves);
        bus.unsubscribe(&messages);
        return results;
    }

    KXTest::LogCapture log;
    BoardTest::ContentFolderScope folder;
    KX::FileSystem fs;
    KX::ConfigManager config;
};

// True when some row or column of the board holds three equal digits in a row.
bool hasLine(const std::string& board) {
    std::vector<std::string> rows;
    size_t start = 0;
    for (size_t slash = board.find('/'); slash != std::string::npos; slash = board.find('/', start)) {
        rows.push_back(board.substr(start, slash - start));
        start = slash + 1;
    }
    for (size_t y = 0; y < rows.size(); ++y) {
        for (size_t x = 0; x < rows[y].size(); ++x) {
            const char c = rows[y][x];
            if (c < '0' || c > '9') {
                continue;
            }
            const bool across = x + 2 < rows[y].size() && rows[y][x + 1] == c && rows[y][x + 2] == c;
            const bool down = y + 2 < rows.size() && rows[y + 1][x] == c && rows[y + 2][x] == c;
            if (across || down) {
                return true;
            }
        }
    }
    return false;
}

// Five swaps of the first listed move. Every point comes from the scoring
// rule: a destroyed component is worth its definition's mScores times the
// multiplier (1 on a bare board), so each move's score is the sum over the
// tokens its matches and cascades destroyed; a settled board is full and
// holds no line.
TEST_F(ScriptedGame, FiveScriptedSwapsScoreTheirMatchedTokens) {
    std::vector<std::string> boards;
    const std::vector<MoveResult> moves = play(5, boards);
    ASSERT_EQ(moves.size(), 5u);
    for (size_t i = 0; i < moves.size(); ++i) {
        SCOPED_TRACE("move " + std::to_string(i + 1));
        const MoveResult& move = moves[i];
        EXPECT_GE(move.matchGroups, 1) << "the swap made a match";
        EXPECT_EQ(move.elementMessages, 0) << "the score level has no scoring elements";
        EXPECT_GT(move.scoreGained, 0);
        EXPECT_EQ(move.scoreGained, move.destroyedComponentScores);
        EXPECT_EQ(move.scoreGained, move.matchedTokenScores) << "every destroyed token was matched";
        EXPECT_EQ(boards[i].find('.'), std::string::npos) << boards[i];
        EXPECT_FALSE(hasLine(boards[i])) << boards[i];
    }
    std::vector<std::string> again;
    const std::vector<MoveResult> replay = play(5, again);
    EXPECT_EQ(again, boards) << "the same seed plays the same game";
    for (size_t i = 0; i < replay.size(); ++i) {
        EXPECT_EQ(replay[i].scoreGained, moves[i].scoreGained);
    }
}

} // namespace
