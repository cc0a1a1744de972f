// What follows the player's moves: combos, the available-move hint, token
// shakes and the down-moving token layers.
#include "board_messages.h"
#include "board_test_support.h"
#include "game/core/available_moves_visualizer.h"
#include "game/core/board_scene_loader.h"
#include "game/core/combo_controller.h"
#include "game/core/game_field_controller_swap.h"
#include "game/core/game_task_queue.h"
#include "game/core/level_stats.h"
#include "game/core/shake_token_task.h"
#include "game/core/token_down_component.h"
#include "game/shell/sound_player.h"
#include "scene/marker.h"
#include "scene/scene_node.h"
#include "scene/text_scene_node.h"
#include "sound_system/sound_manager.h"
#include "ui/text_manager.h"

#include "ogg_vorbis_encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using BoardTest::Board;
using BoardTest::MessageLog;
using M3::GameFieldToken;
using M3::GameMessageType;
using M3::TokenCell;

// bus and log are declared before board, so they are built before it and destroyed after it. The
// log is subscribed in the constructor, so it records every message the board sends from the
// start.
class BoardEffects : public testing::Test {
protected:
    BoardEffects() : board(BoardTest::playableScreen()) { bus.subscribe(&log); }

    // Each character is a cell: '.' leaves it empty and a digit places that kind, so "0123" puts
    // kinds 0 to 3 along x in that row. The width comes from the first row, so every row must have
    // that length. LevelStarted and one frame follow so that the controllers see a started level.
    void lay(const std::vector<std::string>& rows) {
        board.field().resize(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
        for (size_t y = 0; y < rows.size(); ++y) {
            for (size_t x = 0; x < rows[y].size(); ++x) {
                if (rows[y][x] != '.') {
                    board.place(static_cast<int>(x), static_cast<int>(y), rows[y][x] - '0');
                }
            }
        }
        send(GameMessageType::LevelStarted);
        board.run(1);
    }
    // The message goes to every subscriber, including log, so tests can count what they sent
    // alongside what the board sent.
    void send(int type, intptr_t param0 = 0) {
        M3::GameMessage message;
        message.mType = type;
        message.mParam0 = param0;
        bus.dispatch(message);
    }
    // The cast assumes that the game's swap controller is a GameFieldControllerSwap.
    M3::GameFieldControllerSwap& swap() {
        return *static_cast<M3::GameFieldControllerSwap*>(board.mGame.mSwapController);
    }

    M3::GameMessageDispatcher bus;
    MessageLog log;
    Board board;
};

TEST_F(BoardEffects, ACascadeOfFiveMatchesAfterAMoveEarnsTheFirstComboLevel) {
    lay({"0123", "4560", "2345", "6636"});
    M3::ComboController combo(&board.mGame);
    bus.subscribe(&combo);
    // The first MatchOfThree arrives with no move pending and is ignored. The next one comes just
    // before MoveMade, and the five matches after it alternate between three and four-or-more.
    // Their ComboCounted messages carry 2 to 6.
    send(GameMessageType::MatchOfThree);
    EXPECT_EQ(combo.mActive, 0) << "a bonus match with no move pending is not counted";
    send(GameMessageType::MatchOfThree);
    send(GameMessageType::MoveMade);
    for (int i = 0; i < 5; ++i) {
        send(i % 2 ? GameMessageType::MatchOfFourOrMore : GameMessageType::MatchOfThree);
    }
    send(GameMessageType::MoveMade);
    std::vector<intptr_t> counts;
    for (const M3::GameMessage& m : log.mMessages) {
        if (m.mType == GameMessageType::ComboCounted) {
            counts.push_back(m.mParam0);
        }
    }
    EXPECT_EQ(counts, (std::vector<intptr_t>{2, 3, 4, 5, 6}));
    // The score is read before update, so the added bonus is isolated. By ComboRules, a count of 6
    // is level 1, and the expected bonus here is 3000.
    const int before = board.stats().mTotalScore;
    combo.update(1.0f / 60.0f);
    EXPECT_EQ(combo.mActive, 0) << "the board rests: the combo ends";
    EXPECT_EQ(combo.mLevel, 1);
    EXPECT_EQ(combo.mBonus, 3000);
    EXPECT_EQ(board.stats().mTotalScore, before + 3000);
    EXPECT_EQ(combo.mCount, 0);
}

// A popup of two text lines under "root/popup", with its "show" marker.
AE::ISceneNode* comboPopup(const std::string& name) {
    // The tree gives the paths the controller looks up, "/root/popup/Line0" and "/Line1". Keys at
    // 0 and 12 give the "show" marker a span it can play.
    AE::ISceneNode* scene = new AE::ISceneNode();
    scene->mName = name;
    AE::ISceneNode* root = new AE::ISceneNode();
    root->mName = "root";
    scene->addChild(root, true);
    AE::ISceneNode* popup = new AE::ISceneNode();
    popup->mName = "popup";
    root->addChild(popup, true);
    for (const char* line : {"Line0", "Line1"}) {
        AE::TextSceneNode* text = new AE::TextSceneNode("", L"");
        text->mName = line;
        text->mLocaleEnable = true;
        popup->addChild(text, true);
    }
    popup->storeKey(0);
    popup->storeKey(12);
    AE::Marker* show = new AE::Marker("show");
    show->addItem(popup, 0, 12, true, false);
    scene->addMarker(show);
    return scene;
}

TEST_F(BoardEffects, TheComboPopupShowsTheTranslatedLines) {
    BoardTest::Content texts;
    texts.add("strings_xml", "<root><string><text>COMBO_POPUP_LINE0_B</text><translate>Combo x%i %s%n</translate>"
                             "</string><string><text>COMBO_POPUP_LINE1</text><translate>+%d (100%%)</translate>"
                             "</string></root>");
    KX::TextManager manager;
    manager.loadPackage("default");
    // The loader is installed only around the constructor, which is where the popup is loaded.
    // Resetting it to nullptr keeps later controllers from picking it up.
    M3::setBoardSceneLoader(&comboPopup);
    M3::ComboController combo(&board.mGame);
    M3::setBoardSceneLoader(nullptr);
    ASSERT_NE(combo.mPopup, nullptr);
    // Setting mActive and mCount directly stands in for a running combo of 9 without sending any
    // messages. For that count the bonus is 9000.
    combo.mActive = 1;
    combo.mCount = 9;
    combo.finishCombo();
    EXPECT_EQ(combo.mBonus, 9000);
    auto* line0 = dynamic_cast<AE::TextSceneNode*>(combo.mPopup->findByPath("/root/popup/Line0"));
    auto* line1 = dynamic_cast<AE::TextSceneNode*>(combo.mPopup->findByPath("/root/popup/Line1"));
    ASSERT_NE(line0, nullptr);
    ASSERT_NE(line1, nullptr);
    EXPECT_EQ(line0->mDisplayText, L"Combo x9 %s%n");
    EXPECT_EQ(line1->mDisplayText, L"+9000 (100%)");
    EXPECT_EQ(combo.mPopup->findMarker("show")->mState, AE::Marker::Playing);

    // Below level 1 nothing is shown.
    combo.mPopup->findMarker("show")->stop(true);
    combo.mActive = 1;
    combo.mCount = 3;
    combo.finishCombo();
    EXPECT_NE(combo.mPopup->findMarker("show")->mState, AE::Marker::Playing);
}

TEST(ComboRules, LevelsBonusesAndTextsWithoutPrintf) {
    struct Case {
        int count;
        int level;
    };
    // Counts 1 to 5 give level 0, 6 and 7 give level 1, 8 and 9 give level 2, and 10 or more give
    // level 3, which caps at 3 even for 40.
    for (const Case& c : {Case{1, 0}, Case{5, 0}, Case{6, 1}, Case{7, 1}, Case{8, 2}, Case{9, 2}, Case{10, 3},
                          Case{40, 3}}) {
        EXPECT_EQ(M3::ComboController::levelOf(c.count), c.level) << c.count;
    }
    using M3::ComboController;
    // Only the first %i or %d takes the number, and %% becomes %. In the third case the second %i
    // and the %s%n are left as written.
    EXPECT_EQ(ComboController::substituteNumber(L"Combo x%i!", 6), L"Combo x6!");
    EXPECT_EQ(ComboController::substituteNumber(L"%d points, 100%%", 9000), L"9000 points, 100%");
    // A translation with stray conversions shows them as written.
    EXPECT_EQ(ComboController::substituteNumber(L"%s%n %i %i", 3), L"%s%n 3 %i");
    EXPECT_EQ(ComboController::substituteNumber(L"!ERROR!", 3), L"!ERROR!");
}

TEST_F(BoardEffects, AMoveWithoutCascadeEndsTheComboWithNothing) {
    lay({"0103", "4056", "2415", "6636"});
    M3::ComboController combo(&board.mGame);
    bus.subscribe(&combo);
    // Swapping the 1 at (1,0) with the 0 at (1,1) makes row 0 read 0,0,0,3, which is one line. The
    // test expects no cascade to follow it.
    swap().trySwap(TokenCell{1, 0}, TokenCell{1, 1});
    // 120 frames at 1/60 s give two seconds, enough for the board to rest and the combo to end.
    for (int frame = 0; frame < 120; ++frame) {
        board.run(1);
        combo.update(1.0f / 60.0f);
    }
    EXPECT_EQ(log.count(GameMessageType::MoveMade), 1);
    EXPECT_EQ(log.count(GameMessageType::ComboCounted), 0);
    EXPECT_EQ(combo.mActive, 0) << "the board rested: the combo ended";
    EXPECT_EQ(combo.mLevel, 0);
    EXPECT_EQ(combo.mBonus, 0);
}

// The hint sound plays through the sound player into a loopback device, where
// its voices can be counted.
class HintSounds {
public:
    explicit HintSounds(BoardTest::Content& content) {
        // Registers an Ogg Vorbis tone under "hint_sound" in the board's content, so the
        // visualizer finds that sound by name.
        content.add("hint_sound", KXTest::encodeOggVorbis(KXTest::makeTone(4000, 1, 44100, 440.0f), 1, 44100));
    }
    // Counts voices on handles 1 up to kChannelCount-1; handle 0 is not counted.
    int live() {
        int count = 0;
        for (int handle = 1; handle < KX::SoundManager::kChannelCount; ++handle) {
            count += sound.getVoice(handle) ? 1 : 0;
        }
        return count;
    }

    KX::SoundManager sound{KX::SoundManager::Output::Loopback};
    M3::SoundPlayer player;
};

TEST_F(BoardEffects, TheIdleHintShowsTheFirstMoveEvenForHandleZero) {
    HintSounds sounds(board.mContent);
    // The only move swaps the first token placed (handle 0) to the right.
    lay({"0100", "2345"});
    ASSERT_EQ(board.field().getCell(0, 0)->mToken->mHandle, 0u);
    M3::AvailableMovesVisualizer hints(&board.mGame);
    bus.subscribe(&hints);
    auto frame = [&] {
        board.run(1);
        hints.update(1.0f / 60.0f);
    };
    // 290 frames is about 4.83 s, under the five idle seconds. The 20 frames after that take it to
    // about 5.17 s.
    for (int i = 0; i < 290; ++i) {
        frame();
    }
    EXPECT_TRUE(hints.mActive.empty()) << "not before five idle seconds";
    EXPECT_EQ(sounds.live(), 0);
    for (int i = 0; i < 20; ++i) {
        frame();
    }
    ASSERT_EQ(hints.mActive.size(), 1u);
    EXPECT_EQ(hints.mActive[0]->mKey, 0) << "a horizontal pair";
    EXPECT_EQ(sounds.live(), 1) << "\"hint_sound\" plays with the hint";
    for (int i = 0; i < 120; ++i) {
        frame();
    }
    ASSERT_EQ(hints.mActive.size(), 1u);
    EXPECT_EQ(hints.mActive[0]->mFading, 0) << "a live token of handle 0 keeps the hint valid";

    // A move makes it fade at once and go a second later.
    send(GameMessageType::MoveMade);
    frame();
    EXPECT_EQ(hints.mActive[0]->mFading, 1);
    for (int i = 0; i < 61; ++i) {
        hints.updateHints(1.0f / 60.0f);
    }
    EXPECT_TRUE(hints.mActive.empty());
    EXPECT_EQ(hints.mPool.inUse(), 0);
}

TEST_F(BoardEffects, ShowAllHintsCoversEveryMoveAndNoMoveGivesNoHint) {
    HintSounds sounds(board.mContent);
    // This layout has at least two moves, and one of them is vertical (mKey 1), so showAllHints
    // has pairs of both orientations to show.
    lay({"0100", "2035", "4065"});
    board.run(10);
    M3::AvailableMovesVisualizer hints(&board.mGame);
    const int moves = swap().mAvailableMoves.mCount;
    ASSERT_GE(moves, 2);
    hints.showAllHints(3.0f);
    EXPECT_EQ(static_cast<int>(hints.mActive.size()), moves);
    bool vertical = false;
    for (const M3::HintEntry* entry : hints.mActive) {
        vertical = vertical || entry->mKey == 1;
    }
    EXPECT_TRUE(vertical);
    EXPECT_EQ(sounds.live(), 1) << "one sound for all the hints";

    const int before = sounds.live();
    // Once the available moves are cleared and releaseAll has run, both show calls find nothing to
    // show and play no sound.
    swap().mAvailableMoves.clear();
    hints.releaseAll();
    hints.showFirstHint(30.0f);
    hints.showAllHints(3.0f);
    EXPECT_TRUE(hints.mActive.empty());
    EXPECT_EQ(sounds.live(), before) << "no move, no sound";
}

TEST_F(BoardEffects, DuringTheShowAllAHintWhosePairBrokeFadesAndTheMovesComeBack) {
    HintSounds sounds(board.mContent);
    lay({"0100", "2035", "4065"});
    board.run(10);
    M3::AvailableMovesVisualizer hints(&board.mGame);
    // As the available-moves bonus starts it.
    hints.mShowAllDuration = 10.0f;
    hints.mStates[M3::AvailableMovesVisualizer::PhaseShowAll].mDuration = 10.0f;
    hints.setState(M3::AvailableMovesVisualizer::PhaseShowAll);
    const size_t shown = hints.mActive.size();
    ASSERT_GE(shown, 2u);
    // Thirty updates is half a second, still within the 10-second phase.
    for (int i = 0; i < 30; ++i) {
        hints.update(1.0f / 60.0f);
    }
    for (const M3::HintEntry* entry : hints.mActive) {
        ASSERT_EQ(entry->mFading, 0) << "every pair still makes a line";
    }

    // The first hint's first token is taken away and another put in its place.
    const M3::HintEntry* broken = hints.mActive[0];
    M3::GameFieldCell* cell = board.field().getCell(broken->mFirst.x, broken->mFirst.y);
    ASSERT_NE(cell->mToken, nullptr);
    // Putting kind 6 in the first cell breaks that pair's line. The next update must fade it
    // without leaving PhaseShowAll.
    board.field().removeToken(cell->mToken, 1);
    ASSERT_NE(board.place(broken->mFirst.x, broken->mFirst.y, 6), nullptr);
    hints.update(1.0f / 60.0f);
    EXPECT_EQ(broken->mFading, 1) << "the broken pair fades at once, in the middle of the show";
    EXPECT_EQ(hints.getCurrent(), M3::AvailableMovesVisualizer::PhaseShowAll);
    // 62 updates pass the one second a fading hint lasts.
    for (int i = 0; i < 62; ++i) {
        hints.update(1.0f / 60.0f);
    }
    EXPECT_EQ(std::find(hints.mActive.begin(), hints.mActive.end(), broken), hints.mActive.end())
        << "gone a second after its fade began";

    // Once every hint has run out, the moves there are now are shown again.
    board.run(60);
    for (M3::HintEntry* entry : hints.mActive) {
        entry->mElapsed = entry->mDuration;
    }
    hints.update(1.0f / 60.0f);
    hints.update(1.0f / 60.0f);
    EXPECT_EQ(static_cast<int>(hints.mActive.size()), swap().mAvailableMoves.mCount);
    EXPECT_GT(hints.mActive.size(), 0u);
}

TEST_F(BoardEffects, ALineShakeSpreadsFromItsOrigin) {
    // Each row is the previous one shifted by one, so the 6x6 board holds 36 tokens and the line
    // shake queues one task for each.
    lay({"012345", "123450", "234501", "345012", "450123", "501234"});
    const int queued = board.mGame.mTaskQueue->getActiveCount();
    M3::ShakeLineParams params;
    params.game = &board.mGame;
    params.origin = board.field().cellToWorld(3, 3);
    params.amplitude = 64.0f;
    params.horizontal = 1;
    params.baseDelay = 0.5f;
    M3::shakeTokensInLine(&board.field(), params);
    ASSERT_EQ(board.mGame.mTaskQueue->getActiveCount(), queued + 36);
    // Finds a token's task by its handle among the active tasks. The dynamic_cast skips tasks of
    // other kinds that were already queued.
    auto taskOf = [&](int x, int y) -> M3::ShakeTokenTask* {
        const GameFieldToken* token = board.field().getCell(x, y)->mToken;
        for (int i = 0; i < board.mGame.mTaskQueue->getActiveCount(); ++i) {
            auto* task = dynamic_cast<M3::ShakeTokenTask*>(board.mGame.mTaskQueue->getActive(i));
            if (task && task->mToken == token->mHandle) {
                return task;
            }
        }
        return nullptr;
    };
    struct Case {
        int x;
        int y;
        float impulseX;
        float delay;
    };
    // Cells two away in any direction, such as (5,3), (1,3) and (3,5), all wait 0.5 + 210/2048 s.
    // The impulse sign follows x: left gives -64, and equal or right gives +64. The origin cell
    // waits only the base 0.5 s.
    for (const Case& c : {Case{5, 3, 64.0f, 0.5f + 210.0f / 2048.0f}, Case{1, 3, -64.0f, 0.5f + 210.0f / 2048.0f},
                          Case{3, 5, 64.0f, 0.5f + 210.0f / 2048.0f}, Case{3, 3, 64.0f, 0.5f}}) {
        M3::ShakeTokenTask* task = taskOf(c.x, c.y);
        ASSERT_NE(task, nullptr);
        EXPECT_FLOAT_EQ(task->mImpulse.x, c.impulseX) << c.x << "," << c.y;
        EXPECT_FLOAT_EQ(task->mImpulse.y, 0.0f);
        EXPECT_FLOAT_EQ(task->mCountdown, c.delay) << c.x << "," << c.y;
    }

    // A point shake from a corner pushes that token by nothing.
    M3::ShakePointParams point;
    point.game = &board.mGame;
    point.origin = board.field().cellToWorld(0, 0);
    point.amplitude = 256.0f;
    M3::shakeTokenFromPoint(&board.field(), board.field().getCell(0, 0)->mToken, point);
    M3::shakeTokenFromPoint(&board.field(), board.field().getCell(3, 4)->mToken, point);
    // Each point shake appends one task, so the last task belongs to (3,4) and the one before it
    // to the corner token. The shake from (3,4) has length 256, the full amplitude.
    auto* last = static_cast<M3::ShakeTokenTask*>(
        board.mGame.mTaskQueue->getActive(board.mGame.mTaskQueue->getActiveCount() - 1));
    EXPECT_NEAR(std::sqrt(last->mImpulse.x * last->mImpulse.x + last->mImpulse.y * last->mImpulse.y), 256.0f, 1e-3f);
    auto* corner = static_cast<M3::ShakeTokenTask*>(
        board.mGame.mTaskQueue->getActive(board.mGame.mTaskQueue->getActiveCount() - 2));
    EXPECT_EQ(corner->mImpulse, KX::Vector2<float>(0.0f, 0.0f));
    EXPECT_FLOAT_EQ(corner->mCountdown, 0.0f);
}

TEST_F(BoardEffects, AShakeOfARemovedTokenDoesNothingEvenToItsSlotsNextToken) {
    lay({"012", "120"});
    GameFieldToken* gone = board.field().getCell(0, 0)->mToken;
    M3::ShakeTokenTask task;
    // The task holds a handle, not a pointer. The cell is cleared before freeToken, so the board
    // never points at the freed token.
    task.mToken = gone->mHandle;
    task.mImpulse = KX::Vector2<float>(50.0f, 0.0f);
    board.field().getCell(0, 0)->mToken = nullptr;
    board.tokens().freeToken(gone);
    GameFieldToken* reuse = board.place(0, 0, 3);
    ASSERT_EQ(reuse, gone) << "the slot is reused";
    // The reused slot has a new handle, so the old task finds no token and changes nothing. A task
    // with the new handle adds its impulse to mOffsetVelocity.
    task.run(&board.mGame);
    EXPECT_EQ(reuse->mOffsetVelocity, KX::Vector2<float>(0.0f, 0.0f));
    task.mToken = reuse->mHandle;
    task.run(&board.mGame);
    EXPECT_EQ(reuse->mOffsetVelocity, KX::Vector2<float>(50.0f, 0.0f));
}

TEST_F(BoardEffects, DownTokensLeaveAtTheLastRowAndWalkSideways) {
    lay({"012", "120", "201"});
    M3::TokenDownComponent down;
    GameFieldToken* bottom = board.field().getCell(1, 2)->mToken;
    // On a 3-row board only y 2 is the last row. The middle token stays Resting and the bottom one
    // starts Destroying.
    down.update(0.1f, board.field().getCell(1, 1)->mToken, &board.mGame);
    EXPECT_EQ(board.field().getCell(1, 1)->mToken->mState, M3::TokenResting) << "not in the last row";
    down.update(0.1f, bottom, &board.mGame);
    EXPECT_EQ(bottom->mState, M3::TokenDestroying);
    GameFieldToken* other = board.field().getCell(0, 2)->mToken;
    // A fresh component run on the already destroying token leaves its neighbour (0,2) resting.
    M3::TokenDownComponent reused;
    reused.update(0.1f, bottom, &board.mGame);
    EXPECT_EQ(other->mState, M3::TokenResting);

    M3::TokenDownComponentEx walker;
    walker.onAttach(nullptr);
    EXPECT_EQ(walker.mAttached, 1);
    EXPECT_FLOAT_EQ(walker.mInterval, 5.0f);
    walker.mDirection = -1;
    GameFieldToken* mover = board.field().getCell(1, 1)->mToken;
    GameFieldToken* left = board.field().getCell(0, 1)->mToken;
    // With an interval of 5 s, 4 s is not enough, but a further 1.5 s reaches 5.5 s. The walker
    // then swaps cells with its left neighbour and moves towards cellToWorld(0,1).
    walker.update(4.0f, mover, &board.mGame);
    EXPECT_EQ(board.field().getCell(1, 1)->mToken, mover) << "not before five seconds";
    walker.update(1.5f, mover, &board.mGame);
    EXPECT_EQ(board.field().getCell(0, 1)->mToken, mover);
    EXPECT_EQ(board.field().getCell(1, 1)->mToken, left);
    EXPECT_EQ(mover->mState, M3::TokenMoving);
    EXPECT_EQ(mover->mTarget, board.field().cellToWorld(0, 1));
    EXPECT_EQ(walker.mDirection, 1) << "the edge column turns it round";
    // The clone keeps mDirection, and the caller owns it and deletes it.
    M3::GameFieldTokenComponent* copy = walker.clone();
    EXPECT_EQ(static_cast<M3::TokenDownComponentEx*>(copy)->mDirection, 1);
    delete copy;

}

// One walk step of a token that has waited past its interval.
TEST_F(BoardEffects, WalkingDownTokensStepSidewaysByTheirRules) {
    struct Case {
        const char* what;
        std::vector<std::string> rows;
        TokenCell from;
        int direction;
        TokenCell landsIn; // where the walker stands after the step
        int directionAfter;
    };
    // In the second case the board is 4 wide, so column 2 is not an edge and the direction stays
    // 1. Moving left from column 0 has no cell to enter. Moving towards the empty (1,1) does not
    // step either. Row 0 never walks.
    const Case cases[] = {
        {"into the edge column, turning", {"012", "120", "201"}, {1, 1}, -1, {0, 1}, 1},
        {"away from the edge", {"0120", "1201", "2012"}, {1, 1}, 1, {2, 1}, 1},
        {"from column 0 leftwards: no cell, no turn", {"012", "120", "201"}, {0, 1}, -1, {0, 1}, -1},
        {"towards an empty cell", {"012", "1.0", "201"}, {0, 1}, 1, {0, 1}, 1},
        {"in row 0", {"012", "120", "201"}, {1, 0}, -1, {1, 0}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lay(c.rows);
        GameFieldToken* walker = board.field().getCell(c.from.x, c.from.y)->mToken;
        M3::TokenDownComponentEx down;
        down.onAttach(walker);
        down.mDirection = c.direction;
        // 5.5 s is past the 5 s interval, so each case makes one attempt.
        down.update(5.5f, walker, &board.mGame);
        EXPECT_EQ(board.field().getCell(c.landsIn.x, c.landsIn.y)->mToken, walker);
        EXPECT_EQ(walker->mCell.x, c.landsIn.x);
        EXPECT_EQ(down.mDirection, c.directionAfter);
        const bool moved = c.landsIn.x != c.from.x;
        EXPECT_EQ(walker->mState, moved ? M3::TokenMoving : M3::TokenResting);
        // The timer restarted after the attempt; in row 0 it never runs.
        down.update(1.0f, walker, &board.mGame);
        // One more second leaves mElapsed at 1 only for a walker outside row 0 that did not move.
        EXPECT_FLOAT_EQ(down.mElapsed, c.from.y == 0 || moved ? 0.0f : 1.0f);
    }
}

// The walk waits while the token below is still moving, and takes a
// neighbour whatever that neighbour is doing.
TEST_F(BoardEffects, WalkingDownTokensWaitForTheTokenBelow) {
    lay({"012", "120", "201"});
    GameFieldToken* walker = board.field().getCell(1, 1)->mToken;
    GameFieldToken* below = board.field().getCell(1, 2)->mToken;
    M3::TokenDownComponentEx down;
    down.onAttach(walker);
    down.mDirection = 1;
    below->mState = M3::TokenMoving;
    // While the token below is Moving, 5.5 s passes without a step and mElapsed stays 0. The next
    // 5.5 s then reaches the interval on its own.
    down.update(5.5f, walker, &board.mGame);
    EXPECT_EQ(board.field().getCell(1, 1)->mToken, walker);
    EXPECT_FLOAT_EQ(down.mElapsed, 0.0f) << "the timer waits too";
    below->mState = M3::TokenResting;
    GameFieldToken* right = board.field().getCell(2, 1)->mToken;
    // Even though the right neighbour is Swapping, it is still swapped into (1,1) and set Moving.
    right->mState = M3::TokenSwapping;
    down.update(5.5f, walker, &board.mGame);
    EXPECT_EQ(board.field().getCell(2, 1)->mToken, walker);
    EXPECT_EQ(board.field().getCell(1, 1)->mToken, right);
    EXPECT_EQ(right->mState, M3::TokenMoving);
}

TEST_F(BoardEffects, DownTokensLeaveAtTheLastRowWhateverTheGravity) {
    // For gravity 0 and 1, leaving depends on the row index: y 2 is destroyed and y 0 stays
    // resting.
    for (int gravity : {0, 1}) {
        SCOPED_TRACE(gravity);
        lay({"012", "120", "201"});
        board.field().mGravityDirection = gravity;
        M3::TokenDownComponent down;
        GameFieldToken* top = board.field().getCell(1, 0)->mToken;
        GameFieldToken* bottom = board.field().getCell(1, 2)->mToken;
        down.update(0.1f, top, &board.mGame);
        EXPECT_EQ(top->mState, M3::TokenResting);
        down.update(0.1f, bottom, &board.mGame);
        EXPECT_EQ(bottom->mState, M3::TokenDestroying);
    }
}

} // namespace
