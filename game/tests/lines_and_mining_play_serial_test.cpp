// End to end: the lines and mining demo levels opened in the game's own
// window and played with real mouse clicks. The lines sit drawn behind the
// tokens and a match of a line's colour on it breaks the line; matches in the
// ground dig it away and the ground border follows. The game must be the
// active window to run its frames, so these tests run alone.
#include "board_messages.h"
#include "game/core/game_element.h"
#include "game/core/game_element_def.h"
#include "game/core/level_mode.h"
#include "game/level/colour_line.h"
#include "game/level/ground_borders_creator.h"
#include "game/level/lines_level_mode.h"
#include "game/level/mining_level_mode.h"
#include "game/shell/game_message.h"
#include "played_game_fixture.h"

#include <cstring>

namespace {

bool lit(uint32_t pixel) { return ((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF) > 60; }

class ModePlay : public PlayedGame {
protected:
    const char* commandLine() const override { return "StartGameState"; }

    // Opens a demo level in the running game and waits for its play.
    bool open(const char* name) {
        KX::JobManager::checkInstance()->stopAll();
        passes(2);
        if (!game()->isLoaded() || !level() || level()->loadLevel(name) != 0) {
            return false;
        }
        for (int i = 0; i < 200 && level()->getFlowState() != Flow::Playing; ++i) {
            pass();
        }
        return level()->getFlowState() == Flow::Playing;
    }

    // Moves with the mouse until `done` holds; the number of moves made.
    template <class Done>
    int playUntil(Done done, int maxMoves, bool fromBottom) {
        int moves = 0;
        while (!done() && moves < maxMoves && level()->getFlowState() == Flow::Playing) {
            for (int i = 0; i < 300 && !settled(); ++i) {
                pass();
            }
            const std::optional<Move> move = findMove(fromBottom);
            if (!move) {
                passes(60);
                continue;
            }
            clickCell(move->ax, move->ay);
            clickCell(move->bx, move->by);
            passes(20);
            ++moves;
        }
        return moves;
    }
    int pixelAt(const std::vector<uint32_t>& pixels, const KX::Vector2<float>& point) const {
        const int x = static_cast<int>(point.x);
        const int y = static_cast<int>(point.y);
        return x >= 0 && y >= 0 && x < 1024 && y < 768 ? static_cast<int>(pixels[size_t(y * 1024 + x)] & 0xFFFFFF)
                                                       : 0;
    }
};

TEST_F(ModePlay, TheLinesDemoShowsItsLinesAndAMatchOnALineBreaksIt) {
    ASSERT_TRUE(open("demo_level_lines_xml"));
    M3::LinesLevelMode* mode = level()->mLinesMode;
    ASSERT_EQ(level()->mLevelMode, mode);
    EXPECT_EQ(mode->mUnlimited, 1);
    ASSERT_GE(mode->mLines.size(), 15u);

    // The bottom row shows a line's block wherever the lowest line lies, and
    // the board's background elsewhere, at a point of each cell that no gem
    // covers.
    const std::vector<uint32_t> pixels = frame();
    ASSERT_FALSE(pixels.empty());
    const M3::ColourLine& lowest = *mode->mLines.front();
    ASSERT_EQ(lowest.row, 8);
    for (int x = 0; x < 7; ++x) {
        const bool covered = x >= lowest.column && x < lowest.column + lowest.length;
        EXPECT_EQ(lit(static_cast<uint32_t>(pixelAt(pixels, cellOnScreen(x, 8, 16.0f, 16.0f)))), covered) << x;
    }
    // Above the board the lines are cut off: the line just above the top row
    // leaves the strip of screen over the board dark (above the board's
    // 16-unit frame).
    const M3::ColourLine* above = nullptr;
    for (const M3::ColourLine* line : mode->mLines) {
        above = line->row == -1 ? line : above;
    }
    ASSERT_NE(above, nullptr);
    const KX::Vector2<float> overBoard = cellOnScreen(above->column, 0, 50.0f, -24.0f);
    ASSERT_GT(overBoard.y, 0.0f);
    EXPECT_FALSE(lit(static_cast<uint32_t>(pixelAt(pixels, overBoard))));
    // The map of the stack to the right of the board.
    EXPECT_TRUE(lit(static_cast<uint32_t>(pixelAt(pixels, KX::Vector2<float>(880.0f, 619.0f)))));

    BoardTest::MessageLog log;
    M3::GameMessageDispatcher::instance()->subscribe(&log);
    const int moves = playUntil([&] { return log.count(M3::LineDestroyed) > 0; }, 25, true);
    EXPECT_GE(log.count(M3::LineDestroyed), 1) << "after " << moves << " moves";
    EXPECT_EQ(mode->mLinesDestroyed, log.count(M3::LineDestroyed));
    // The broken lines go and the stack is topped up.
    passes(40);
    EXPECT_GE(mode->mLines.size(), 16u);
    for (const M3::ColourLine* line : mode->mLines) {
        EXPECT_LT(line->destroyTime, M3::LinesLevelMode::kDestroyDuration);
    }
    M3::GameMessageDispatcher::instance()->unsubscribe(&log);
}

TEST_F(ModePlay, DiggingTheMiningDemoMovesTheGroundBorder) {
    ASSERT_TRUE(open("demo_level_mining_xml"));
    M3::MiningLevelMode* mode = level()->mMiningMode;
    ASSERT_EQ(level()->mLevelMode, mode);
    ASSERT_NE(mode->mBorders, nullptr);
    auto walls = [&] {
        size_t n = 0;
        for (const M3::IGameElement* element : level()->mField->getElements()) {
            n += std::strcmp(element->getTypeName() ? element->getTypeName() : "", "WallGameElement") == 0 &&
                         !element->mIsDestroying
                     ? 1
                     : 0;
        }
        return n;
    };
    EXPECT_EQ(walls(), 45u);
    EXPECT_EQ(mode->mBorders->mInputCells.size(), 45u);

    // The piece above the ground's top cell in the seventh column is drawn in
    // earth colours; the open cell above it is dark where no gem lies.
    const std::vector<uint32_t> pixels = frame();
    ASSERT_FALSE(pixels.empty());
    const KX::Vector2<float> edge = cellOnScreen(6, 4, 20.0f, -10.0f);
    const int earth = pixelAt(pixels, KX::Vector2<float>(edge.x, edge.y + 3.0f));
    EXPECT_TRUE(lit(static_cast<uint32_t>(earth))) << std::hex << earth;
    EXPECT_GT((earth >> 16) & 0xFF, earth & 0xFF) << std::hex << earth;
    EXPECT_FALSE(lit(static_cast<uint32_t>(pixelAt(pixels, cellOnScreen(6, 3, 30.0f, 30.0f)))));

    BoardTest::MessageLog log;
    M3::GameMessageDispatcher::instance()->subscribe(&log);
    auto groundDug = [&] {
        for (const M3::GameMessage& message : log.mMessages) {
            const auto* def = M3::GameMessage::toPointer<M3::GameElementDef>(message.mObject);
            if (message.mType == M3::GameElementDestroyed && def && def->mName == "ground") {
                return true;
            }
        }
        return false;
    };
    const int moves = playUntil(groundDug, 20, true);
    ASSERT_TRUE(groundDug()) << "after " << moves << " moves";
    // Once the walls on their way out are gone, the border is rebuilt around
    // the ground that is left.
    auto wallsLeaving = [&] {
        for (const M3::IGameElement* element : level()->mField->getElements()) {
            if (element->mIsDestroying) {
                return true;
            }
        }
        return false;
    };
    for (int i = 0; i < 300 && (wallsLeaving() || !settled()); ++i) {
        pass();
    }
    pass();
    EXPECT_LT(walls(), 45u);
    EXPECT_EQ(mode->mBorders->mInputCells.size(), walls());
    M3::GameMessageDispatcher::instance()->unsubscribe(&log);
}

} // namespace
