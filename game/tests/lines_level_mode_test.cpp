// The lines level: how lines are made, stacked, hit by removed tokens,
// chained, dropped and refilled, and what a broken configuration gives.
#include "level_test_support.h"

#include "game/core/game_field_token.h"
#include "game/core/game_field_token_manager.h"
#include "game/core/game_field_token_spawner.h"
#include "game/core/level_mode.h"
#include "game/level/colour_line.h"
#include "game/level/level_stats_ext.h"
#include "game/level/lines_level_mode.h"
#include "game/level/lines_minimap.h"
#include "game/level/token_crystals_ui.h"
#include "game/shell/game_message.h"
#include "kx_crt_rand.h"

#include "object_factory.h"
#include "particles/particle_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The plain tokens with the game's colour groups, in the spawner's order:
// blue 1, green 2, orange 3, red 4, yellow 5, purple 6, white 7.
const char* const kColourNames[7] = {"token_blue",   "token_green",  "token_orange", "token_red",
                                     "token_yellow", "token_purple", "token_white"};

// Builds the prototypes resource for the seven plain tokens. Each gets group i + 1, so blue is
// group 1 and white group 7, the same numbers put and addLine take. Each also gets its own scene
// name, formed by appending _xml. All seven share one layer, listed as "token_blue, token_green,
// ..." with a separator before every name but the first.
std::string groupedPrototypesXml() {
    std::vector<BoardTest::ComponentEntry> components;
    std::string layer0;
    for (int i = 0; i < 7; ++i) {
        components.push_back({kColourNames[i], i + 1, true, std::string(kColourNames[i]) + "_xml"});
        layer0 += (i ? ", " : "") + std::string(kColourNames[i]);
    }
    return BoardTest::tokenPrototypesXml(components, {{layer0}});
}

// Wraps the key elements in the root element the configuration resource is read from.
std::string config(const std::string& body) { return "<root>" + body + "</root>"; }

// The two values go in as raw, unescaped text, so a test can pass a non-number such as "fast" and
// see how the mode reads it.
std::string speedAndStep(const std::string& speed, const std::string& step) {
    return config("<LinesSpeeed value=\"" + speed + "\"/><LinesToIncDifficulty value=\"" + step + "\"/>");
}

// A score goal of a million points, which no test here comes near, so a level built with it keeps
// playing.
std::string unreachable() { return LevelTest::goalXml("LevelGoalScoreNPoints", "mTargetPoints", 1000000); }

// Test rig around a loaded lines level. It owns the LevelTest::Level, exposes the mode and field,
// and has helpers that build lines, place tokens and report removals without running the whole
// board. The defaults are speed 50, difficulty step 10 and an 8 by 10 board.
class LinesLevel {
public:
    explicit LinesLevel(const std::string& configXml = speedAndStep("50", "10"), int width = 8, int height = 10)
        : mLevel(BoardTest::FieldConfig(), [&](BoardTest::Content& content) {
              content.add("token_prototypes_xml", groupedPrototypesXml());
              // An empty string leaves the configuration resource out altogether, which the
              // missing-resource case relies on.
              if (!configXml.empty()) {
                  content.add("lines_level_mode_config_xml", configXml);
              }
          }) {
        // Zero means the level loaded, and every test checks it or relies on it before touching
        // the mode.
        mLoaded = mLevel.load("lines_xml", LevelTest::levelXml("LinesLevelMode", width, height, unreachable()));
    }

    // Both accessors dereference the game's members unchecked, so they need a level that has
    // loaded.
    M3::LinesLevelMode& mode() { return *mLevel.mGame->mLinesMode; }
    M3::GameField& field() { return *mLevel.mGame->mField; }
    // Cell size in board units, used to turn rows and columns into positions, so row 9 sits at y
    // 945.
    float cell() const { return 105.0f; }

    // Replaces the generated lines by hand-made ones.
    void clearLines() {
        // Each line is deleted before the list is cleared, because the list holds raw pointers.
        // Clearing alone would leak them, and deleting alone would leave them dangling in the
        // mode.
        for (M3::ColourLine* line : mode().mLines) {
            delete line;
        }
        mode().mLines.clear();
    }
    // Builds a cell-aligned line with one block per cell, marks the first crystals blocks as
    // crystal, and hands it to the mode's list. For addLine(3, 0, 9, 4, 2), the position is (0,
    // 945), the block offsets are 0, 105, 210 and 315, and blocks 0 and 1 carry crystals.
    M3::ColourLine* addLine(int colour, int column, int row, int length, int crystals = 0) {
        auto* line = new M3::ColourLine();
        line->colour = colour;
        line->length = length;
        line->column = column;
        line->row = row;
        line->position = KX::Vector2<float>(column * cell(), row * cell());
        line->blocks.resize(static_cast<size_t>(length));
        for (int i = 0; i < length; ++i) {
            line->blocks[static_cast<size_t>(i)].offsetX = i * cell();
            line->blocks[static_cast<size_t>(i)].crystal = i < crystals ? 1 : 0;
        }
        mode().mLines.push_back(line);
        return line;
    }
    // A token of a colour 1..7 in the cell, in place of what was there.
    M3::GameFieldToken* put(int x, int y, int colour) {
        M3::GameFieldCell* cell = field().getCell(x, y);
        // The old token goes silently first so placeToken gets an empty cell. The expectation on
        // its return catches a placement that fails.
        if (cell->mToken) {
            field().removeToken(cell->mToken, M3::DestroySilent);
        }
        M3::GameFieldTokenManager& tokens = *mLevel.mGame->mTokenManager;
        // Colour n picks kColourNames[n - 1], so the argument must be 1..7.
        M3::GameFieldToken* token = tokens.createToken(tokens.findPrototype(kColourNames[colour - 1]));
        EXPECT_EQ(field().placeToken(cell, token, false), 0);
        return token;
    }
    // Sends a TokenRemoved message for the token straight onto the bus while the token itself
    // stays in its cell. This tests the mode's reaction with no match or cascade behind it.
    void removed(M3::GameFieldToken* token) {
        M3::GameMessage message;
        message.mType = M3::TokenRemoved;
        message.mParam0 = M3::GameMessage::fromPointer(token);
        mLevel.mBus.dispatch(message);
    }
    // Frames of the mode's own update only, so the board does not refill.
    void step(float seconds, float dt = 0.05f) {
        // The tolerance stops float drift from adding a frame: 0.75 seconds at 0.05 gives 15
        // updates even if the running sum lands just under 0.75.
        for (float t = 0.0f; t < seconds - 1e-4f; t += dt) {
            mode().update(dt);
        }
    }

    LevelTest::Level mLevel;
    int mLoaded = -1;
};

// A fresh start makes 15 lines, line i on row 9 - i, each 4 to 8 blocks long and inside the 8
// columns. The mode's speed and step come from the default configuration.
TEST(LinesMode, StartStacksFifteenLinesFromTheBottomRowUpInTheFirstColours) {
    LinesLevel lines;
    ASSERT_EQ(lines.mLoaded, 0);
    M3::LinesLevelMode& mode = lines.mode();
    EXPECT_EQ(&lines.mLevel.mode(), &mode);
    EXPECT_EQ(mode.mUnlimited, 1);
    EXPECT_FLOAT_EQ(mode.LinesSpeeed, 50.0f);
    EXPECT_EQ(mode.LinesToIncDifficulty, 10);
    ASSERT_EQ(mode.mLines.size(), 15u);
    EXPECT_EQ(mode.mLinesMade, 15);
    for (size_t i = 0; i < mode.mLines.size(); ++i) {
        const M3::ColourLine& line = *mode.mLines[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(line.row, 9 - static_cast<int>(i));
        EXPECT_FLOAT_EQ(line.position.y, line.row * 105.0f);
        EXPECT_GE(line.length, 4);
        EXPECT_LE(line.length, 8);
        EXPECT_GE(line.column, 0);
        EXPECT_LE(line.column + line.length, 8);
        EXPECT_GE(line.colour, 1);
        // The eleventh line starts the second difficulty step.
        EXPECT_LE(line.colour, i < 10 ? 5 : 6);
        ASSERT_EQ(line.blocks.size(), static_cast<size_t>(line.length));
        EXPECT_FLOAT_EQ(line.blocks.back().offsetX, (line.length - 1) * 105.0f);
        if (i > 0) {
            // Each line rests on the one below it.
            EXPECT_TRUE(mode.linesOverlap(line, *mode.mLines[i - 1], -1.0f, 0.0f));
        }
    }
    // Only the colours of the last step refill the board.
    const auto& infos = lines.mLevel.spawner().mSpawnInfos;
    // There is one spawn entry per colour. With 15 lines made, the first six hold -1 and white,
    // the seventh, holds 0.
    ASSERT_EQ(infos.size(), 7u);
    for (size_t k = 0; k < infos.size(); ++k) {
        EXPECT_EQ(infos[k].mMaximumCountOnField, k < 6 ? -1 : 0) << k;
    }
}

TEST(LinesMode, MoreLinesMadeMeanShorterRunsAndMoreColours) {
    LinesLevel lines;
    M3::LinesLevelMode& mode = lines.mode();
    struct Band {
        int first;
        int last;
        int run;
        int colours;
    };
    const Band bands[] = {{0, 9, 3, 5}, {10, 19, 2, 6}, {20, 44, 1, 7}};
    for (unsigned seed : {1u, 7u, 1234u}) {
        SCOPED_TRACE(seed);
        KX::crtSrand(seed);
        lines.clearLines();
        mode.mLinesMade = 0;
        mode.mLastColour = -1;
        mode.generateLines(45);
        ASSERT_EQ(mode.mLines.size(), 45u);
        bool sawTopColour = false;
        for (const Band& band : bands) {
            for (int i = band.first; i <= band.last; ++i) {
                const int colour = mode.mLines[static_cast<size_t>(i)]->colour;
                EXPECT_GE(colour, 1);
                EXPECT_LE(colour, band.colours) << i;
                sawTopColour = sawTopColour || colour == 7;
                if (i == 0) {
                    continue;
                }
                const int previous = mode.mLines[static_cast<size_t>(i - 1)]->colour;
                if (i % band.run == 0) {
                    EXPECT_NE(colour, previous) << "a new run repeats its predecessor at " << i;
                } else {
                    EXPECT_EQ(colour, previous) << "a run broken at " << i;
                }
            }
        }
        // Forty-five lines reach the third band, so white must occur and every spawn entry becomes
        // -1.
        EXPECT_TRUE(sawTopColour);
        for (const auto& info : lines.mLevel.spawner().mSpawnInfos) {
            EXPECT_EQ(info.mMaximumCountOnField, -1);
        }
    }
}

TEST(LinesMode, AboveTheBoardEveryNewLineTouchesTheLineBelowIt) {
    // Uses an empty configuration and a 9-column board. Each of 39 seeds makes 20 lines, and every
    // consecutive pair is checked.
    LinesLevel lines("", 9, 10);
    M3::LinesLevelMode& mode = lines.mode();
    for (unsigned seed = 1; seed < 40; ++seed) {
        KX::crtSrand(seed);
        lines.clearLines();
        mode.generateLines(20);
        for (size_t i = 1; i < mode.mLines.size(); ++i) {
            const M3::ColourLine& line = *mode.mLines[i];
            const M3::ColourLine& below = *mode.mLines[i - 1];
            // Each line sits exactly one row above its predecessor and stays within the 9 columns.
            ASSERT_EQ(line.row, below.row - 1);
            ASSERT_GE(line.column, 0);
            ASSERT_LE(line.column + line.length, 9) << "seed " << seed << " line " << i;
            // It ends no further left than the block of the line below that
            // it was placed over, so it always has something to rest on.
            ASSERT_TRUE(mode.linesOverlap(line, below, -1.0f, 0.0f)) << "seed " << seed << " line " << i;
        }
    }
}

TEST(LinesMode, ARemovedTokenOfTheLinesColourOnTheLineDestroysItAndItsTouchingSameColourLines) {
    LinesLevel lines;
    M3::LinesLevelMode& mode = lines.mode();
    lines.clearLines();
    // hit covers columns 0-3 of row 9, with crystals on its first two blocks. touchingRight covers
    // columns 4-6 of the same row, and chained covers columns 6-7 of row 8, above touchingRight
    // only. otherColour sits above hit in green, and apart lies on row 6, clear of the rest.
    M3::ColourLine* hit = lines.addLine(3, 0, 9, 4, 2);
    M3::ColourLine* touchingRight = lines.addLine(3, 4, 9, 3);     // end to end
    M3::ColourLine* chained = lines.addLine(3, 6, 8, 2);           // on the right one only
    M3::ColourLine* otherColour = lines.addLine(2, 0, 8, 4);       // on the hit line
    M3::ColourLine* apart = lines.addLine(3, 0, 6, 4);             // two rows above
    M3::LevelStatsExt* stats = &lines.mLevel.statsExt();
    const int crystalsBefore = stats->mCrystalCount;
    lines.mLevel.mLog.clear();

    // A token of another colour, or beside the line, leaves it alone.
    lines.removed(lines.put(1, 9, 2));
    lines.removed(lines.put(5, 8, 3));
    EXPECT_FALSE(hit->destroying);
    EXPECT_EQ(lines.mLevel.mLog.count(M3::LineDestroyed), 0);

    M3::TokenCrystalsUI* bar = lines.mLevel.crystalsBar();
    ASSERT_NE(bar, nullptr);
    const size_t flyingBefore = bar->mCrystals.size();
    // An orange token at column 2 of row 9 lies on hit. hit, touchingRight beside it and chained
    // resting on that all go, yet the chain logs one LineDestroyed and counts as one line. Only
    // hit has crystals, so two fly to the bar and the stats gain two.
    lines.removed(lines.put(2, 9, 3));
    ASSERT_EQ(bar->mCrystals.size(), flyingBefore + 2) << "each crystal block flies to the bar";
    EXPECT_EQ(bar->mCrystals.back().mColour, M3::LinesLevelMode::crystalKind(3));
    EXPECT_TRUE(hit->destroying);
    EXPECT_TRUE(touchingRight->destroying);
    EXPECT_TRUE(chained->destroying);
    EXPECT_FALSE(otherColour->destroying);
    EXPECT_FALSE(apart->destroying);
    EXPECT_EQ(lines.mLevel.mLog.count(M3::LineDestroyed), 1);
    EXPECT_EQ(mode.mLinesDestroyed, 1);
    EXPECT_EQ(stats->mCrystalCount, crystalsBefore + 2);

    // The other tokens of the same match find the line already going.
    lines.removed(lines.put(1, 9, 3));
    lines.removed(lines.put(3, 9, 3));
    EXPECT_EQ(lines.mLevel.mLog.count(M3::LineDestroyed), 1);
    EXPECT_EQ(mode.mLinesDestroyed, 1);
}

TEST(LinesMode, ATokenCountsOnALineOnlyWhenTheirCellsOverlapByFiveUnits) {
    LinesLevel lines;
    M3::LinesLevelMode& mode = lines.mode();
    lines.clearLines();
    M3::ColourLine* line = lines.addLine(1, 2, 5, 4);
    line->position.x += 10.0f; // not aligned to the cells
    struct Case {
        float x;
        float y;
        bool inside;
    };
    const Case cases[] = {
        {2 * 105.0f, 5 * 105.0f, true},           {5 * 105.0f + 110.0f, 5 * 105.0f, true},
        {5 * 105.0f + 111.0f, 5 * 105.0f, false}, {2 * 105.0f - 90.0f, 5 * 105.0f, true},
        {2 * 105.0f - 91.0f, 5 * 105.0f, false},  {3 * 105.0f, 5 * 105.0f + 100.0f, true},
        {3 * 105.0f, 5 * 105.0f + 101.0f, false}, {3 * 105.0f, 4 * 105.0f + 5.0f, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mode.lineContainsPoint(*line, KX::Vector2<float>(c.x, c.y)), c.inside) << c.x << ", " << c.y;
    }
}

TEST(LinesMode, MatchingThreeTokensOnALineDestroysItOnceThroughTheBoard) {
    LinesLevel lines;
    lines.clearLines();
    M3::ColourLine* line = lines.addLine(4, 1, 9, 5);
    lines.addLine(1, 0, 8, 8);
    std::vector<M3::GameFieldToken*> match;
    for (int x = 2; x <= 4; ++x) {
        match.push_back(lines.put(x, 9, 4));
    }
    lines.mLevel.mLog.clear();
    for (M3::GameFieldToken* token : match) {
        // Here the tokens go through the field's own destroyToken, so the board itself dispatches
        // the TokenRemoved messages the mode hears.
        lines.field().destroyToken(token, M3::DestroyByMove, false, -1.0f);
    }
    lines.mLevel.run(0.5f);
    EXPECT_EQ(lines.mLevel.mLog.count(M3::TokenRemoved), 3);
    // Three tokens on one line give a single LineDestroyed, since the later ones find the line
    // already destroying.
    EXPECT_EQ(lines.mLevel.mLog.count(M3::LineDestroyed), 1);
    // Gone after its destruction time, and others came to keep the stack full.
    lines.mLevel.run(1.0f);
    for (const M3::ColourLine* rest : lines.mode().mLines) {
        EXPECT_NE(rest, line);
    }
    // Only the colour-1 line was left besides the destroyed one, so reaching 16 means the mode
    // generated the rest.
    EXPECT_GE(lines.mode().mLines.size(), 16u);
}

TEST(LinesMode, ALineKeepsRestingWhileItsSupportIsDestroyedThenFallsToTheBottom) {
    LinesLevel lines;
    M3::LinesLevelMode& mode = lines.mode();
    lines.clearLines();
    M3::ColourLine* support = lines.addLine(2, 0, 9, 4);
    M3::ColourLine* top = lines.addLine(5, 2, 8, 4);
    // Enough lines far above that none is generated meanwhile.
    for (int i = 0; i < 16; ++i) {
        lines.addLine(1, 0, -40 - i, 4);
    }
    mode.destroyLine(support);
    // While support is destroying, top stays put at row 8 after 0.75 seconds. Support is gone by
    // 0.85, so its destruction time lies between the two.
    lines.step(0.75f);
    EXPECT_FLOAT_EQ(top->position.y, 8 * 105.0f);
    lines.step(0.1f); // the support goes
    EXPECT_EQ(std::count(mode.mLines.begin(), mode.mLines.end(), support), 0);
    const float before = top->position.y;
    lines.step(1.0f);
    // One second at the default LinesSpeeed of 50 moves it 50 units.
    EXPECT_NEAR(top->position.y, before + 50.0f, 0.01f);
    lines.step(2.0f);
    // Two more seconds could take it 100 units, but only about 55 remain to row 9 at 945. It stops
    // there and its row is updated.
    EXPECT_FLOAT_EQ(top->position.y, 9 * 105.0f);
    EXPECT_EQ(top->row, 9);
    // At the bottom row it stays.
    lines.step(1.0f);
    EXPECT_FLOAT_EQ(top->position.y, 9 * 105.0f);
}

TEST(LinesMode, AFallingLineStopsOnTheFirstLineBelowIt) {
    LinesLevel lines(speedAndStep("400", "10"));
    lines.clearLines();
    M3::ColourLine* floor = lines.addLine(2, 0, 9, 5);
    M3::ColourLine* faller = lines.addLine(3, 3, 5, 4);
    // A line that ends just left of where the faller lands does not hold it.
    M3::ColourLine* neighbour = lines.addLine(6, 0, 5, 3);
    // neighbour keeps row 5 in its row field but is placed at row 8's height on columns 0-2,
    // already resting on floor. faller starts at column 3, never overlaps it, and lands on floor,
    // which reaches columns 3 and 4.
    neighbour->position.y = 8 * 105.0f;
    for (int i = 0; i < 16; ++i) {
        lines.addLine(1, 0, -40 - i, 4);
    }
    lines.step(3.0f);
    EXPECT_FLOAT_EQ(floor->position.y, 9 * 105.0f);
    EXPECT_FLOAT_EQ(faller->position.y, 8 * 105.0f);
    EXPECT_FLOAT_EQ(neighbour->position.y, 8 * 105.0f);
}

TEST(LinesMode, WhilePausedLinesNeitherFallNorComeButHitsStillCount) {
    LinesLevel lines;
    M3::LinesLevelMode& mode = lines.mode();
    lines.clearLines();
    M3::ColourLine* line = lines.addLine(4, 0, 3, 4);
    mode.mPaused = 1;
    lines.step(1.0f);
    // While paused, the single line stays at row 3 and no line is generated, although one is far
    // below the 15 a start makes.
    EXPECT_EQ(mode.mLines.size(), 1u);
    EXPECT_FLOAT_EQ(line->position.y, 3 * 105.0f);
    lines.removed(lines.put(1, 3, 4));
    EXPECT_TRUE(line->destroying);
    lines.step(2.0f);
    // The removal still marked it destroying, yet two paused seconds do not take it away.
    EXPECT_EQ(mode.mLines.size(), 1u);
    // The next start clears the flag.
    ASSERT_EQ(lines.mLevel.load("again_xml", LevelTest::levelXml("LinesLevelMode", 8, 10, unreachable())), 0);
    EXPECT_EQ(mode.mPaused, 0);
    // Restarting regenerates the 15 start lines, and one unpaused frame already adds more.
    EXPECT_EQ(mode.mLines.size(), 15u);
    lines.step(0.1f);
    EXPECT_GE(mode.mLines.size(), 16u);
}

// The mode listens for the controller's whole life: it does not ask which
// mode is current (a controller plays one level and its restarts).
TEST(LinesMode, TheModeHearsRemovedTokensWhateverModeIsCurrent) {
    LinesLevel lines;
    M3::LinesLevelMode& mode = lines.mode();
    lines.clearLines();
    M3::ColourLine* line = lines.addLine(4, 0, 3, 4);
    // Loading a classic level makes it the level's current mode, while the lines mode object and
    // its hand-made line stay alive and still react.
    ASSERT_EQ(lines.mLevel.load("plain_xml", LevelTest::levelXml("ClassicLevelMode", 8, 10, unreachable())), 0);
    lines.mLevel.mLog.clear();
    lines.removed(lines.put(1, 3, 4));
    EXPECT_TRUE(line->destroying);
    EXPECT_EQ(lines.mLevel.mLog.count(M3::LineDestroyed), 1);
    EXPECT_EQ(lines.mLevel.mode().mUnlimited, 0);
    EXPECT_EQ(mode.mUnlimited, 1);
}

// A missing resource or key gives 0; a step below 1 counts as 1 when the
// lines are made.
TEST(LinesMode, AMissingConfigurationOrKeyGivesZero) {
    struct Case {
        const char* name;
        std::string xml;
        float speed;
        int step;
    };
    // Each key is read on its own: a speed that is not a number gives 0 while the step beside it
    // still reads 3. Every case, a speed of 0 included, still makes the 15 start lines.
    const Case cases[] = {
        {"missing resource", "", 0.0f, 0},
        {"missing keys", config(""), 0.0f, 0},
        {"zero step", speedAndStep("30", "0"), 30.0f, 0},
        {"not a number", speedAndStep("fast", "3"), 0.0f, 3},
        {"a still stack", speedAndStep("0", "12"), 0.0f, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LinesLevel lines(c.xml);
        ASSERT_EQ(lines.mLoaded, 0);
        EXPECT_FLOAT_EQ(lines.mode().LinesSpeeed, c.speed);
        EXPECT_EQ(lines.mode().LinesToIncDifficulty, c.step);
        // difficultyStep never goes below 1, so the zero and missing steps both give 1.
        EXPECT_EQ(lines.mode().difficultyStep(), std::max(c.step, 1));
        EXPECT_EQ(lines.mode().mLines.size(), 15u);
    }
}

// The effect a mode plays when it destroys a line or a queue ball is part of
// the game: a missing file is fatal and names the file.
TEST(LinesMode, AMissingDestroyEffectOfTheLinesOrQueueModeIsFatal) {
    const std::pair<const char*, const char*> cases[] = {{"LinesLevelMode", "destroy_line_cell_fx"},
                                                         {"QueueLevelMode", "destroy_queue_item_fx"}};
    for (const auto& [mode, effect] : cases) {
        SCOPED_TRACE(mode);
        // The body runs in a child process, where the environment variables are set before the
        // level loads. The expected message is matched as a regular expression against the child's
        // standard error, and its exit code must be 255.
        EXPECT_EXIT(
            {
                setenv("GLINTMOOR_FATAL", "cancel", 1);
                setenv("GLINTMOOR_LOG", "stderr", 1);
                LevelTest::Level level;
                KX::ObjectFactory factory;
                KX::ParticleSystem particles;
                level.load("mode_xml", LevelTest::levelXml(mode, 8, 10, unreachable()));
            },
            ::testing::ExitedWithCode(255), std::string("Failed to open file to load xml_iarchive: ") + effect);
    }
}

TEST(LinesMode, AConfigurationThatDoesNotParseKeepsTheValuesOfTheLastStart) {
    LinesLevel lines(speedAndStep("80", "7"));
    ASSERT_FLOAT_EQ(lines.mode().LinesSpeeed, 80.0f);
    // Re-adding the key gives the next load unterminated XML. The load still returns 0, and the
    // earlier 80 and 7 stay.
    lines.mLevel.mContent.add("lines_level_mode_config_xml", "<root><LinesSpeeed value=\"3\"");
    ASSERT_EQ(lines.mLevel.load("again_xml", LevelTest::levelXml("LinesLevelMode", 8, 10, unreachable())), 0);
    EXPECT_FLOAT_EQ(lines.mode().LinesSpeeed, 80.0f);
    EXPECT_EQ(lines.mode().LinesToIncDifficulty, 7);
    bool logged = false;
    for (const std::string& line : lines.mLevel.mLogCapture.lines()) {
        logged = logged || line.find("'lines_level_mode_config_xml' does not parse") != std::string::npos;
    }
    EXPECT_TRUE(logged);
}

TEST(LinesMode, AnEndlessLevelEndsByItsPlayTimeAndItsLinesCrystalsReachTheProfile) {
    LinesLevel lines;
    // The profile starts at 3 crystals, so the last check can tell the level's crystals were added
    // to them rather than replacing them.
    lines.mLevel.profile()->mGamePlayParams.mCrystalsCount = 3;
    const std::string xml = LevelTest::levelXml(
        "LinesLevelMode", 8, 10, LevelTest::goalXml("LevelGoalPlayNSeconds", "mTargetSecondsNum", 4));
    ASSERT_EQ(lines.mLevel.load("timed_xml", xml), 0);
    // Three of the four goal seconds pass in 0.1-second frames with the board running and
    // refilling, so the level is still playing.
    lines.mLevel.run(3.0f, 0.1f);
    ASSERT_EQ(lines.mLevel.state(), M3::Match3GameExtension::Playing);
    // A token of the board as it lies, over a line of its colour.
    M3::GameFieldToken* token = lines.field().getCell(2, 9)->mToken;
    ASSERT_NE(token, nullptr);
    lines.clearLines();
    // The new line takes the token's own group as its colour and covers columns 0-4 of row 9,
    // under the token at column 2, with three crystal blocks.
    M3::ColourLine* line =
        lines.addLine(M3::GameFieldToken::getGroup(token->mComponents, token->mComponentCount), 0, 9, 5, 3);
    lines.removed(token);
    EXPECT_TRUE(line->destroying);
    // The board's own cascades may take a while to settle after the end.
    for (int i = 0; i < 60 && lines.mLevel.state() != M3::Match3GameExtension::Finished; ++i) {
        lines.mLevel.run(1.0f, 0.1f);
    }
    ASSERT_EQ(lines.mLevel.state(), M3::Match3GameExtension::Finished);
    EXPECT_TRUE(lines.mLevel.won());
    // The board's cascades may break more lines, with crystals of their own.
    const int crystals = lines.mLevel.statsExt().mCrystalCount;
    // At least the three crystals of the hit line; the profile then holds its starting 3 plus
    // whatever the level counted.
    EXPECT_GE(crystals, 3);
    EXPECT_EQ(lines.mLevel.profile()->mGamePlayParams.mCrystalsCount, 3 + crystals);
}

TEST(LinesMode, TheMinimapShowsTheWholeBoardIn240Units) {
    const KX::Vector2<float> origin(700.0f, 500.0f);
    const KX::Vector2<float> board(8 * 105.0f, 10 * 105.0f);
    // The two corners fix the mapping. Board (0, 1050), the bottom-left, lands on the origin, and
    // board (840, 0), the top-right, lands 240 right and 240 up. So 840 units across and 1050 down
    // both shrink to 240, with board y and screen y growing together.
    const KX::Vector2<float> bottomLeft = M3::LinesMinimap::mapPoint(origin, KX::Vector2<float>(0.0f, board.y), board);
    EXPECT_FLOAT_EQ(bottomLeft.x, 700.0f);
    EXPECT_FLOAT_EQ(bottomLeft.y, 500.0f);
    const KX::Vector2<float> topRight = M3::LinesMinimap::mapPoint(origin, KX::Vector2<float>(board.x, 0.0f), board);
    EXPECT_FLOAT_EQ(topRight.x, 940.0f);
    EXPECT_FLOAT_EQ(topRight.y, 260.0f);
    // Lines above the board land above the minimap's top edge.
    EXPECT_LT(M3::LinesMinimap::mapPoint(origin, KX::Vector2<float>(0.0f, -105.0f), board).y, 260.0f);
}

TEST(LinesMode, ColourTablesFollowTheColourNumbers) {
    EXPECT_STREQ(M3::LinesLevelMode::lineSceneName(1, false), "blue_line_xml");
    EXPECT_STREQ(M3::LinesLevelMode::lineSceneName(7, true), "white_cristal_line_xml");
    EXPECT_STREQ(M3::LinesLevelMode::minimapBlockName(6, true), "purple_cristal_block");
    EXPECT_EQ(M3::LinesLevelMode::lineSceneName(0, false), nullptr);
    EXPECT_EQ(M3::LinesLevelMode::lineSceneName(8, false), nullptr);
    // Colours outside 1..7 give no scene name, but crystalKind gives 1 for both 0 and 8. Colours 1
    // to 4 keep their own number, while 5, 6 and 7 map to 7, 5 and 6.
    const int kinds[9] = {1, 1, 2, 3, 4, 7, 5, 6, 1};
    for (int colour = 0; colour <= 8; ++colour) {
        EXPECT_EQ(M3::LinesLevelMode::crystalKind(colour), kinds[colour]) << colour;
    }
}

} // namespace
