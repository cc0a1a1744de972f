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
#include "game/level/lines_minimap.h"
#include "game/level/mining_level_mode.h"
#include "game/level/token_crystals_ui.h"
#include "game/screens/tutorial.h"
#include "game/shell/game_message.h"
#include "played_game_fixture.h"
#include "scene/sprite_scene_node.h"

#include <algorithm>
#include <cfloat>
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
        return playMoves(maxMoves, [&] { return findMove(fromBottom); }, done, 20);
    }
    // The move whose run of gems crosses a line of their own colour, the
    // bottom rows first, as a player who wants to break a line looks for it;
    // any move when no such one is open.
    std::optional<Move> moveOntoALine() const {
        const M3::LinesLevelMode* mode = level()->mLinesMode;
        auto onLineOfColour = [&](int x, int y, int group) {
            for (const M3::ColourLine* line : mode->mLines) {
                if (!line->destroying && line->colour == group && line->row == y && x >= line->column &&
                    x < line->column + line->length) {
                    return true;
                }
            }
            return false;
        };
        // Whether the run of one group through (x, y), across or down, is
        // three long and lies on a line of that colour somewhere.
        auto breaksALine = [&](const std::vector<int>& g, int x, int y) {
            const int group = groupAt(g, x, y);
            if (group < 0) {
                return false;
            }
            for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{0, 1}}) {
                int first = 0;
                while (groupAt(g, x + dx * (first - 1), y + dy * (first - 1)) == group) {
                    --first;
                }
                int last = 0;
                while (groupAt(g, x + dx * (last + 1), y + dy * (last + 1)) == group) {
                    ++last;
                }
                if (last - first + 1 < 3) {
                    continue;
                }
                for (int s = first; s <= last; ++s) {
                    if (onLineOfColour(x + dx * s, y + dy * s, group)) {
                        return true;
                    }
                }
            }
            return false;
        };
        if (std::optional<Move> move = findMoveWhere(true, breaksALine)) {
            return move;
        }
        return findMove(true);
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
    const int moves =
        playMoves(25, [&] { return moveOntoALine(); }, [&] { return log.count(M3::LineDestroyed) > 0; }, 20);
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

// A rectangle of the virtual screen.
struct ScreenRect {
    float left = FLT_MAX, top = FLT_MAX, right = -FLT_MAX, bottom = -FLT_MAX;

    bool empty() const { return right <= left || bottom <= top; }
    void add(const KX::Vector2<float>& p) {
        left = std::min(left, p.x);
        top = std::min(top, p.y);
        right = std::max(right, p.x);
        bottom = std::max(bottom, p.y);
    }
    bool overlaps(const ScreenRect& other) const {
        return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
    }
};
std::ostream& operator<<(std::ostream& out, const ScreenRect& r) {
    return out << "(" << r.left << ", " << r.top << ")-(" << r.right << ", " << r.bottom << ")";
}

// Where the visible sprites of a scene tree are drawn.
void addDrawnSprites(AE::ISceneNode* node, ScreenRect& rect) {
    if (!node || !node->mVisible) {
        return;
    }
    if (dynamic_cast<AE::SpriteSceneNode*>(node)) {
        const KX::Vector2<float> size = node->getSize();
        for (const KX::Vector2<float>& corner : {KX::Vector2<float>(0.0f, 0.0f), KX::Vector2<float>(size.x, size.y)}) {
            rect.add(node->mWorldMatrix.transformPoint(corner));
        }
    }
    for (AE::ISceneNode* child : node->mChildren) {
        addDrawnSprites(child, rect);
    }
}

// Every lines level of the campaign (one in room 2, one in room 3), opened as the
// player meets it, shows the lines preview, the crystal meter at the right
// edge and the board side by side: none covers another, on the shown window
// the meter's column reads the same down its middle (nothing lies over it)
// and the preview's frame shows on both sides.
class LinesLevelScreen : public ModePlay {};

TEST_F(LinesLevelScreen, ThePreviewTheMeterAndTheBoardLieApartInEveryLinesLevel) {
    // A seen lesson's window would lie over the board and the preview.
    for (M3::Tutorial::Lesson* lesson : M3::Tutorial::checkInstance()->getLessons()) {
        lesson->mFinished = true;
    }
    for (const char* name : {"level_1_26_lvl", "level_1_55_lvl"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(open(name));
        ASSERT_EQ(level()->mLevelLoader->mLevelInfo.mLevelType, "LinesLevelMode");
        passes(30);
        const M3::LinesMinimap* preview = level()->mLinesMode->mMinimap;
        ASSERT_NE(preview, nullptr);
        ScreenRect previewRect;
        addDrawnSprites(preview->mBackground, previewRect);
        addDrawnSprites(preview->mForeground, previewRect);
        ScreenRect meterRect;
        ASSERT_NE(level()->mCrystalsUI->mBarScene, nullptr);
        addDrawnSprites(level()->mCrystalsUI->mBarScene, meterRect);
        // The board with its frame of 16 world units around the cells.
        const M3::GameField* field = level()->mField;
        ScreenRect boardRect;
        boardRect.add(cellOnScreen(0, 0, -16.0f, -16.0f));
        boardRect.add(cellOnScreen(field->getWidth() - 1, field->getHeight() - 1, field->mCellSize.x + 16.0f,
                                   field->mCellSize.y + 16.0f));
        ASSERT_FALSE(previewRect.empty());
        ASSERT_FALSE(meterRect.empty());
        EXPECT_FALSE(previewRect.overlaps(meterRect)) << "preview " << previewRect << ", meter " << meterRect;
        EXPECT_FALSE(previewRect.overlaps(boardRect)) << "preview " << previewRect << ", board " << boardRect;
        EXPECT_FALSE(meterRect.overlaps(boardRect)) << "meter " << meterRect << ", board " << boardRect;
        for (const ScreenRect& r : {previewRect, meterRect}) {
            EXPECT_TRUE(r.left >= 0.0f && r.top >= 0.0f && r.right <= 1024.0f && r.bottom <= 768.0f) << r;
        }

        int width = 0, height = 0;
        const std::vector<uint32_t> shown = shownPicture(width, height);
        ASSERT_FALSE(shown.empty());
        auto shownAt = [&](float x, float y) {
            const auto [sx, sy] = shownPoint(x, y);
            return shown[size_t(std::clamp(sy, 0, height - 1)) * size_t(width) + size_t(std::clamp(sx, 0, width - 1))];
        };
        auto near = [](uint32_t a, uint32_t b) { return pixelsNear(a, b, 12); };
        // The column down the meter's middle, from its upper quarter to its
        // lower quarter, where no end cap or count is drawn, reads as at its
        // top.
        const float meterX = (meterRect.left + meterRect.right) / 2.0f;
        const float meterTop = meterRect.top + (meterRect.bottom - meterRect.top) / 4.0f;
        const float meterBottom = meterRect.bottom - (meterRect.bottom - meterRect.top) / 4.0f;
        const uint32_t column = shownAt(meterX, meterTop);
        for (float y = meterTop; y < meterBottom; y += 8.0f) {
            EXPECT_TRUE(near(shownAt(meterX, y), column))
                << "the meter at (" << meterX << ", " << y << ") shows " << std::hex << shownAt(meterX, y)
                << " where its column is " << column;
        }
        // The preview's frame is a pale sand colour, left and right.
        const float middle = (previewRect.top + previewRect.bottom) / 2.0f;
        for (float x : {previewRect.left + 3.0f, previewRect.right - 3.0f}) {
            const uint32_t frame = shownAt(x, middle);
            EXPECT_TRUE(near(frame, 0xD9CC99)) << "the preview's frame at (" << x << ", " << middle << ") shows "
                                               << std::hex << frame;
        }
    }
}

} // namespace
