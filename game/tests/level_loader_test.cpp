/*
 * Exercises GameFieldLevelLoader on a BoardTest::Board. LevelXml writes a level file, and load()
 * stores it in the board's content under a name, clears both logs and calls loadLevel. The tests
 * then check the resulting field, spawner, goals, mode calls, camera, background, statistics and
 * logged lines. The prototypes include layered ones whose top layer may not spawn, and a fixed
 * seed of 3 keeps the random fills repeatable. The last test round-trips a LevelInfo through the
 * save-game serializers and reads Variant values by their type codes.
 */
#include "board_messages.h"
#include "board_test_support.h"
#include "game/core/camera.h"
#include "game/core/game_element.h"
#include "game/core/game_field_controller_swap.h"
#include "game/core/game_elements_manager.h"
#include "game/core/game_field_level_loader.h"
#include "game/core/level_background.h"
#include "game/core/level_goal.h"
#include "game/core/level_goals_controller.h"
#include "game/core/level_info.h"
#include "game/core/level_mode.h"
#include "game/core/level_stats.h"
#include "game/shell/save_game_input_serializer.h"
#include "game/shell/save_game_output_serializer.h"
#include "kx_crt_rand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

using BoardTest::Board;
using BoardTest::MessageLog;
using M3::GameFieldToken;
using M3::GameMessageType;

// One mCells entry: cell type, coordinates and token prototype name. An empty name places no
// token, and "<RND>" asks for a random prototype whose top layer can spawn.
struct CellEntry {
    int type;
    int x;
    int y;
    std::string prototype;
};

// A level file; parts left empty are left out of the file.
struct LevelXml {
    int width = 6;
    int height = 5;
    bool withSize = true;
    std::string type;
    bool withType = true;
    std::string elements;
    std::vector<CellEntry> cells;
    std::vector<std::string> goals;
    std::vector<std::pair<std::string, int>> spawn;
    std::string primary;
    float chance = 0.0f;
    float cameraX = 100.0f;
    float cameraY = 200.0f;

    // Writes the elements in a fixed order. withType false drops mLevelType and withSize false
    // drops mFieldSizeInCells, so a file can lack either. The background is always bg_xml, and the
    // camera is always written. The primary token and its chance are written together, and only
    // when primary is set; a default chance streams as "0".
    std::string str() const {
        std::ostringstream s;
        s << "<root><LevelInfo>";
        if (withType) {
            s << "<mLevelType v=\"" << type << "\"/>";
        }
        s << "<mInitialCameraPosition v0=\"" << cameraX << "\" v1=\"" << cameraY << "\"/>"
          << "<mBackgroundSceneFilename v=\"bg_xml\"/>";
        if (withSize) {
            s << "<mFieldSizeInCells v0=\"" << width << "\" v1=\"" << height << "\"/>";
        }
        if (!elements.empty()) {
            s << elements;
        }
        if (!cells.empty()) {
            s << "<mCells size=\"" << cells.size() << "\">";
            for (size_t i = 0; i < cells.size(); ++i) {
                s << "<mCells_" << i << "><mType v=\"" << cells[i].type << "\"/><mPosition v0=\"" << cells[i].x
                  << "\" v1=\"" << cells[i].y << "\"/><mTokenPrototype v=\"" << cells[i].prototype << "\"/></mCells_"
                  << i << ">";
            }
            s << "</mCells>";
        }
        if (!goals.empty()) {
            s << "<mLevelGoals size=\"" << goals.size() << "\">";
            for (size_t i = 0; i < goals.size(); ++i) {
                s << "<mLevelGoals_" << i << ">" << goals[i] << "</mLevelGoals_" << i << ">";
            }
            s << "</mLevelGoals>";
        }
        if (!spawn.empty()) {
            s << "<mSpawnableTokensInfo size=\"" << spawn.size() << "\">";
            for (size_t i = 0; i < spawn.size(); ++i) {
                s << "<mSpawnableTokensInfo_" << i << "><mTokenPrototypeName v=\"" << spawn[i].first
                  << "\"/><mMaximumCountOnField v=\"" << spawn[i].second << "\"/></mSpawnableTokensInfo_" << i << ">";
            }
            s << "</mSpawnableTokensInfo>";
        }
        if (!primary.empty()) {
            s << "<mPrimaryToken v=\"" << primary << "\"/><mPrimaryTokenSpawnChance v=\"" << chance << "\"/>";
        }
        s << "</LevelInfo></root>";
        return s.str();
    }
};

// One goal in the file's variant layout: type 0 with a vint value.
std::string scoreGoal(int points) {
    return "<mName v=\"LevelGoalScoreNPoints\"/><mParams size=\"1\"><mParams_0><mName v=\"mTargetPoints\"/>"
           "<mValue><type v=\"0\"/><vint v=\"" +
           std::to_string(points) + "\"/></mValue></mParams_0></mParams>";
}

// Records each activation, deactivation and start as "name:enter", "name:leave" or "name:start" in
// a shared vector, so tests can compare the call order across loads.
class Mode : public M3::ILevelMode {
public:
    explicit Mode(const char* name, std::vector<std::string>& calls) : mName(name), mCalls(calls) {}
    const char* getName() const override { return mName; }
    void onDeactivate() override { mCalls.push_back(std::string(mName) + ":leave"); }
    void onActivate() override { mCalls.push_back(std::string(mName) + ":enter"); }
    void start() override { mCalls.push_back(std::string(mName) + ":start"); }

private:
    const char* mName;
    std::vector<std::string>& mCalls;
};

// stone gets a spawn chance of 0 and is layered under token_red and over crate. This gives the
// prototypes token_red#stone, stone#crate and stone that the random draws are checked against.
std::string prototypesWithLayers() {
    BoardTest::ComponentEntry stone{"stone", -1, true, ""};
    stone.spawnChance = 0;
    BoardTest::ComponentEntry crate{"crate", -1, true, ""};
    return BoardTest::coloursWith({stone, crate}, {{"token_red", "stone"}, {"stone", "crate"}, {"stone"}});
}

// The background the test levels name: present, with nothing in it.
const char* kEmptyBackground = "<root><sceneSerializer><scene/></sceneSerializer></root>";

class LevelLoader : public testing::Test {
protected:
    // bg_xml is registered because every LevelXml names it as its background.
    LevelLoader() : board(BoardTest::playableScreen(), "", prototypesWithLayers()) {
        board.mContent.add("bg_xml", kEmptyBackground);
        bus.subscribe(&log);
        KX::crtSrand(3);
    }

    // Both logs are cleared first, so each check sees only this load's messages and lines.
    int load(const LevelXml& level, const char* name = "level_xml") {
        board.mContent.add(name, level.str());
        log.clear();
        board.mLog.clear();
        return loader().loadLevel(name);
    }
    M3::GameFieldLevelLoader& loader() { return *board.mGame.mLevelLoader; }
    M3::GameField& field() { return board.field(); }
    // Counts the cells holding a token; holes count as empty.
    int tokenCount() {
        int n = 0;
        for (int y = 0; y < field().getHeight(); ++y) {
            for (int x = 0; x < field().getWidth(); ++x) {
                n += field().getCell(x, y)->mToken ? 1 : 0;
            }
        }
        return n;
    }

    // A test clock that the settle loop advances by 1/60 s per frame.
    KXTest::TestClockScope clock;
    M3::GameMessageDispatcher bus;
    Board board;
    MessageLog log;
};

// A 6 by 5 field has 30 cells; the two type 1 cells are holes, leaving 28 tokens. A placed token
// starts at row -8, ten rows above row 2, and moves toward its cell. The camera moves from (0, 0)
// to the file's (100, 200). (0, 1) is an entry cell because it lies below the hole at (0, 0).
TEST_F(LevelLoader, ALevelBecomesAFilledBoardAndStartsLast) {
    LevelXml level;
    level.cells = {{1, 0, 0, ""}, {1, 1, 0, ""}, {0, 2, 2, "token_red"}, {0, 3, 3, "<RND>"}};
    level.goals = {scoreGoal(500)};
    field().getCamera()->mCentre = KX::Vector2<float>(0, 0);
    ASSERT_EQ(load(level), 0);
    EXPECT_EQ(field().getWidth(), 6);
    EXPECT_EQ(field().getHeight(), 5);
    EXPECT_EQ(tokenCount(), 28) << "every playable cell holds a token";
    EXPECT_EQ(field().getCell(0, 0)->mType, M3::CellHole);
    EXPECT_EQ(field().getCell(0, 0)->mToken, nullptr);
    std::string name;
    M3::GameFieldTokenSpawner::buildTokenName(field().getCell(2, 2)->mToken, name);
    EXPECT_EQ(name, "token_red");
    GameFieldToken* placed = field().getCell(2, 2)->mToken;
    EXPECT_EQ(placed->mState, M3::TokenMoving);
    EXPECT_EQ(placed->mPosition, field().cellToWorld(2, -8)) << "enters from ten cells above";
    EXPECT_EQ(placed->mTarget, field().cellToWorld(2, 2));
    M3::GameFieldTokenSpawner::buildTokenName(field().getCell(3, 3)->mToken, name);
    EXPECT_TRUE(name != "stone" && name != "token_red#stone") << "a random prototype whose top can spawn: " << name;
    EXPECT_EQ(field().getCamera()->mCentre, KX::Vector2<float>(100, 200));
    EXPECT_EQ(loader().mLevelName, "level_xml");
    EXPECT_EQ(board.background().mFileName, "bg_xml");
    EXPECT_NE(board.background().mScene, nullptr) << "the level's background is loaded with it";
    ASSERT_EQ(board.mGame.mGoals->getGoals().size(), 1u);
    EXPECT_STREQ(board.mGame.mGoals->getGoals()[0]->getTypeName(), "LevelGoalScoreNPoints");
    EXPECT_TRUE(board.spawner().isEntryCell(2, 0, 0));
    EXPECT_TRUE(board.spawner().isEntryCell(0, 1, 0)) << "below a hole at the top";
    ASSERT_FALSE(log.mMessages.empty());
    EXPECT_EQ(log.mMessages.back().mType, GameMessageType::LevelStarted) << "message 4 last";
    EXPECT_EQ(log.count(GameMessageType::LevelStarted), 1);
    EXPECT_EQ(board.stats().mCounting, 1);

    // The board runs: entering tokens land, the fill's lines go as
    // cascades, the entry cells refill, and the field ends full with no
    // line standing.
    int quiet = 0;
    // Runs at most 6000 frames, 100 s at 60 per second. quiet counts consecutive frames with the
    // board settled and all 28 tokens present, and 30 in a row end the loop.
    for (int frame = 0; frame < 6000 && quiet < 30; ++frame) {
        clock.advance(1.0 / 60.0);
        board.run(1);
        quiet = board.settled() && tokenCount() == 28 ? quiet + 1 : 0;
    }
    EXPECT_EQ(quiet, 30);
    EXPECT_EQ(tokenCount(), 28);
    auto* rules = static_cast<M3::GameFieldControllerSwap*>(board.mGame.mSwapController);
    // findMatch at every cell then finds no group, so the settled board holds no line.
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 6; ++x) {
            M3::MatchGroup group;
            rules->findMatch(group, M3::TokenCell{x, y}, true, false);
            EXPECT_EQ(group.mMatched, 0) << x << "," << y;
        }
    }
}

// Zero, negative and oversized widths or heights all return 1 before anything changes. The tokens,
// the level name, the stored LevelInfo and the message log stay as the first load left them. 9000
// by 1 is refused as too large, as the logged line shows.
TEST_F(LevelLoader, BadSizesLeaveTheBoardAsItWas) {
    LevelXml first;
    ASSERT_EQ(load(first), 0);
    GameFieldToken* token = field().getCell(1, 1)->mToken;
    const std::vector<std::pair<int, int>> sizes = {{0, 5}, {5, 0}, {-3, 4}, {100, 100}, {40000, 1}, {9000, 1}};
    for (auto [w, h] : sizes) {
        LevelXml bad;
        bad.width = w;
        bad.height = h;
        bad.goals = {scoreGoal(1)};
        EXPECT_EQ(load(bad, "bad_xml"), 1) << w << "x" << h;
        EXPECT_EQ(field().getWidth(), 6);
        EXPECT_EQ(field().getCell(1, 1)->mToken, token);
        EXPECT_TRUE(log.mMessages.empty());
        EXPECT_EQ(loader().mLevelName, "level_xml");
        EXPECT_EQ(loader().mLevelInfo.mFieldSizeInCells, KX::Vector2<int32_t>(6, 5)) << "the record is kept too";
    }
    EXPECT_TRUE(board.mLog.contains("[ERROR] GameFieldLevelLoader::loadLevel level bad_xml is too large (9000; 1)"));
    LevelXml sizeless;
    sizeless.withSize = false;
    EXPECT_EQ(load(sizeless, "sizeless_xml"), 1) << "no size is no level, not the previous size";
    // A null name returns 1 as well.
    EXPECT_EQ(loader().loadLevel(nullptr), 1);
}

// The spawner is put into Shuffling on the old board; loading a second level returns it to Idle,
// and 90 frames then run on the new board.
TEST_F(LevelLoader, ALoadEndsAShuffleOfTheOldBoard) {
    LevelXml first;
    ASSERT_EQ(load(first), 0);
    board.run(1);
    board.spawner().startShuffle();
    ASSERT_EQ(board.spawner().mState, M3::GameFieldTokenSpawner::Shuffling);
    // The shuffle holds the old board's tokens, which the load returns.
    LevelXml second;
    ASSERT_EQ(load(second, "second_xml"), 0);
    EXPECT_EQ(board.spawner().mState, M3::GameFieldTokenSpawner::Idle);
    board.run(90);
}

// A missing file and a truncated XML each return nonzero and log an error line. A document without
// LevelInfo returns 1, and the serializer writes its own error to stdout. The field keeps its
// width of 6 throughout.
TEST_F(LevelLoader, UnreadableFilesAreLoggedAndChangeNothing) {
    LevelXml first;
    ASSERT_EQ(load(first), 0);
    board.mLog.clear();
    EXPECT_NE(loader().loadLevel("nowhere_xml"), 0);
    EXPECT_TRUE(board.mLog.contains("[ERROR] GameFieldLevelLoader::loadLevel failed to load level nowhere_xml"));
    board.mContent.add("broken_xml", "<root><LevelInfo><mFieldSizeInCells v0=\"3\"");
    board.mLog.clear();
    EXPECT_NE(loader().loadLevel("broken_xml"), 0);
    EXPECT_TRUE(board.mLog.contains("[ERROR] GameFieldLevelLoader::loadLevel failed to load level broken_xml"));
    board.mContent.add("nolevel_xml", "<root><Other/></root>");
    testing::internal::CaptureStdout();
    EXPECT_EQ(loader().loadLevel("nolevel_xml"), 1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("[SAVEGAME ERROR] Failed to open node LevelInfo \n"),
              std::string::npos);
    EXPECT_EQ(field().getWidth(), 6);
}

// Entries are checked one by one in file order. x 9 is outside the width of 6, y -1 is negative,
// token_nothing names no prototype, and the second entry for (2, 2) finds the cell taken. The last
// entry names no prototype and draws no warning. Every skipped cell is filled like the rest,
// giving all 30 tokens.
TEST_F(LevelLoader, PerEntryProblemsAreWarnedAndSkipped) {
    LevelXml level;
    level.cells = {{0, 9, 1, "token_red"},  {0, 1, -1, ""},         {0, 1, 1, "token_nothing"},
                   {0, 2, 2, "token_blue"}, {0, 2, 2, "token_red"}, {0, 3, 1, ""}};
    ASSERT_EQ(load(level), 0);
    EXPECT_EQ(board.mLog.lines(),
              (std::vector<std::string>{
                  "[WARNING] GameFieldLevelLoader::loadLevel() Bad token coords (9; 1)",
                  "[WARNING] GameFieldLevelLoader::loadLevel() Bad token coords (1; -1)",
                  "[WARNING] GameFieldLevelLoader::loadLevel() Failed to find token prototype with name token_nothing",
                  "[WARNING] GameFieldLevelLoader::loadLevel() Cell (2; 2) already has token",
              }));
    // buildTokenName writes the token's prototype name into name.
    std::string name;
    M3::GameFieldTokenSpawner::buildTokenName(field().getCell(2, 2)->mToken, name);
    EXPECT_EQ(name, "token_blue") << "the first entry wins";
    EXPECT_EQ(tokenCount(), 30) << "the fill takes the rest";
}

// A minimal element type registered under "LoaderBlock"; clone copies the base fields through
// copyBaseInto.
class Block : public M3::IGameElement {
public:
    const char* getTypeName() const override { return "LoaderBlock"; }
    M3::IGameElement* clone() const override {
        Block* copy = new Block();
        copyBaseInto(copy);
        return copy;
    }
};
M3::IGameElement* createBlock() { return new Block(); }

// The definition reserves the box (0, 0)-(1, 0) relative to the element. The placement at (105,
// 105) reserves cells (1, 1) and (2, 1). The unique placement at (315, 315) uses its own box (0,
// 0)-(0, 1), reserving (3, 3) and (3, 4), and its reserve zone lacks the definition's offset (1,
// 0). The unknown name nothing is logged and skipped, leaving two elements. The token at (2, 1) is
// dropped because that cell is reserved, so exactly the four reserved cells stay empty.
TEST(LevelLoaderElements, ElementsArePlacedWithTheirZonesBeforeTheTokens) {
    M3::GameElementsManager::registerElementType("LoaderBlock", &createBlock);
    std::string defs = "<root><GameElements size=\"1\"><GameElements_0><mName v=\"block\"/>"
                       "<mType v=\"LoaderBlock\"/><mReserveZones size=\"1\"><mReserveZones_0 v0=\"0\" v1=\"0\" "
                       "v2=\"1\" v3=\"0\"/></mReserveZones><mResponseZones size=\"0\"/></GameElements_0>"
                       "</GameElements></root>";
    M3::GameMessageDispatcher bus;
    Board board(BoardTest::FieldConfig(), defs);
    LevelXml level;
    level.elements = "<mGameElements size=\"3\">"
                     "<mGameElements_0><mName v=\"block\"/><mPosition v0=\"105\" v1=\"105\"/>"
                     "<mUnique v=\"false\"/></mGameElements_0>"
                     "<mGameElements_1><mName v=\"nothing\"/><mPosition v0=\"0\" v1=\"0\"/>"
                     "<mUnique v=\"false\"/></mGameElements_1>"
                     "<mGameElements_2><mName v=\"block\"/><mPosition v0=\"315\" v1=\"315\"/><mUnique v=\"true\"/>"
                     "<mReserveZones size=\"1\"><mReserveZones_0 v0=\"0\" v1=\"0\" v2=\"0\" v3=\"1\"/>"
                     "</mReserveZones><mResponseZones size=\"1\"><mResponseZones_0 v0=\"-1\" v1=\"0\" v2=\"0\" "
                     "v3=\"0\"/></mResponseZones></mGameElements_2>"
                     "</mGameElements>";
    level.cells = {{0, 2, 1, "token_red"}};
    board.mContent.add("level_xml", level.str());
    board.mContent.add("bg_xml", kEmptyBackground);
    board.mLog.clear();
    ASSERT_EQ(board.mGame.mLevelLoader->loadLevel("level_xml"), 0);
    EXPECT_EQ(board.mLog.lines(),
              std::vector<std::string>{"[GameFieldLevelLoader] Failed to get game element with name 'nothing'"});
    ASSERT_EQ(board.field().getElements().size(), 2u);
    M3::IGameElement* unique = board.field().getElements()[1];
    EXPECT_EQ(unique->mIsUnique, 1);
    EXPECT_TRUE(unique->mResponseZone.testBit(-1, 0));
    EXPECT_FALSE(unique->mReserveZone.testBit(1, 0)) << "the placement's zones replace the definition's";
    const std::vector<std::pair<int, int>> reserved = {{1, 1}, {2, 1}, {3, 3}, {3, 4}};
    int empty = 0;
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 6; ++x) {
            const M3::GameFieldCell* cell = board.field().getCell(x, y);
            bool isReserved = std::find(reserved.begin(), reserved.end(), std::make_pair(x, y)) != reserved.end();
            EXPECT_EQ(cell->mReserved, isReserved ? 1 : 0) << x << "," << y;
            empty += cell->mToken ? 0 : 1;
            if (isReserved) {
                EXPECT_EQ(cell->mToken, nullptr) << "reserved cells get no token, not even a pre-placed one";
            }
        }
    }
    EXPECT_EQ(empty, 4);
}

// Of 200 draws under seed 3, none is stone or token_red#stone, and stone#crate appears at least
// once.
TEST_F(LevelLoader, RandomCellsDrawOnlyPrototypesWhoseTopCanSpawn) {
    // "token_red#stone" and "stone" end in a layer that cannot spawn;
    // "stone#crate" counts by its top layer, which can.
    int layered = 0;
    for (int i = 0; i < 200; ++i) {
        const M3::TokenPrototype* prototype = loader().getRandomSpawnablePrototype();
        ASSERT_NE(prototype, nullptr);
        std::string name = prototype->mName;
        EXPECT_TRUE(name != "stone" && name != "token_red#stone") << name;
        layered += name == "stone#crate" ? 1 : 0;
    }
    EXPECT_GT(layered, 0);
}

// The board's mode list is replaced by two recording modes. The first level enters and starts
// plain. Its hole at (4, 4) leaves 29 cells, and with token_red as the only spawn rule all 29 are
// red. The second file has no type, so plain is left and entered again. Its hole, goals, spawn
// rules and primary chance fall back to the defaults: seven colours and 0.2. An unknown type
// leaves plain and sets no mode.
TEST_F(LevelLoader, ASecondLevelInheritsNoCellsGoalsOrSpawnRules) {
    std::vector<std::string> calls;
    Mode plain("plain", calls);
    Mode other("other", calls);
    board.mGame.mLevelModes = {&plain, &other};

    LevelXml first;
    first.type = "plain";
    first.cells = {{1, 4, 4, ""}};
    first.goals = {scoreGoal(100), scoreGoal(200)};
    first.spawn = {{"token_red", -1}};
    first.primary = "token_red";
    first.chance = 0.5f;
    ASSERT_EQ(load(first), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"plain:enter", "plain:start"}));
    EXPECT_EQ(board.spawner().countTokensWithPrototype("token_red"), 29);
    EXPECT_FLOAT_EQ(board.spawner().mPrimaryTokenChance, 0.5f);

    LevelXml second;
    second.withType = false;
    calls.clear();
    ASSERT_EQ(load(second, "second_xml"), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"plain:leave", "plain:enter", "plain:start"}))
        << "a file without a type keeps the previous type";
    EXPECT_EQ(field().getCell(4, 4)->mType, M3::CellPlayable);
    EXPECT_EQ(tokenCount(), 30);
    EXPECT_TRUE(board.mGame.mGoals->getGoals().empty());
    EXPECT_EQ(board.spawner().mSpawnInfos.size(), 7u) << "the seven default colours";
    EXPECT_FLOAT_EQ(board.spawner().mPrimaryTokenChance, 0.2f);
    EXPECT_LT(board.spawner().countTokensWithPrototype("token_red"), 29);

    LevelXml unknown;
    unknown.type = "fireflies";
    calls.clear();
    ASSERT_EQ(load(unknown, "third_xml"), 0);
    EXPECT_EQ(calls, std::vector<std::string>{"plain:leave"});
    EXPECT_EQ(board.mGame.mLevelMode, nullptr);
}

// A NaN camera, cell type 7, coordinates at the int limits and spawn chances of NaN, 1e30 and -5
// still load. The out-of-range cell is skipped, 30 tokens are placed, and 30 frames of play keep
// cell (1, 1) at type 7.
TEST_F(LevelLoader, NumbersOutOfRangeAreHarmless) {
    LevelXml level;
    level.primary = "token_red";
    level.cameraX = std::numeric_limits<float>::quiet_NaN();
    level.cells = {{7, 1, 1, ""}, {0, 2147483647, -2147483647, "token_red"}};
    for (const char* chance : {"nan", "1e30", "-5"}) {
        std::string xml = level.str();
        const std::string key = "<mPrimaryTokenSpawnChance v=\"0\"/>";
        // The default chance of 0 is written as v="0", which is replaced by each odd value in
        // turn.
        xml.replace(xml.find(key), key.size(), std::string("<mPrimaryTokenSpawnChance v=\"") + chance + "\"/>");
        board.mContent.add("odd_xml", xml);
        ASSERT_EQ(loader().loadLevel("odd_xml"), 0) << chance;
        EXPECT_EQ(tokenCount(), 30) << chance;
        board.run(30);
        EXPECT_EQ(field().getCell(1, 1)->mType, 7) << "an unknown cell type is kept and played";
    }
}

// A reload of the same level zeroes the score and the move count set in between.
TEST_F(LevelLoader, AReloadStartsTheStatisticsAfresh) {
    LevelXml level;
    ASSERT_EQ(load(level), 0);
    board.stats().mTotalScore = 500;
    board.stats().mMoves = 4;
    ASSERT_EQ(load(level), 0);
    EXPECT_EQ(board.stats().mTotalScore, 0);
    EXPECT_EQ(board.stats().mMoves, 0);
}

// A level replayed after its mode stopped the refill (a stack, restarted
// from its failed window) starts on a full board, not an empty one.
TEST_F(LevelLoader, AReloadAfterAModeWithoutRefillFillsTheBoard) {
    LevelXml level;
    ASSERT_EQ(load(level), 0);
    const int full = tokenCount();
    ASSERT_GT(full, 0);
    // Refill is turned off before the reload, yet the reload still places as many tokens as the
    // first load.
    board.spawner().mRefillEnabled = 0;
    ASSERT_EQ(load(level), 0);
    EXPECT_EQ(tokenCount(), full);
}

// A LevelInfo written by SaveGameOutputSerializer and read by SaveGameInputSerializer keeps its
// type, size, cells, element zones, goals and spawn limits. Text parameters keep their first 255
// characters. A float stays typed Float and reads 12.7 as 12, and parameter lookup is
// case-sensitive.
TEST(LevelInfo, RecordsRoundTripAndVariantsReadByType) {
    M3::LevelInfo info;
    info.mLevelType = "plain";
    info.mFieldSizeInCells = KX::Vector2<int32_t>(8, 9);
    M3::LevelInfo::CellInfo cell;
    cell.mType = 1;
    cell.mPosition = KX::Vector2<int32_t>(3, 4);
    info.mCells.push_back(cell);
    M3::LevelInfo::GameElementInfo element;
    element.mName = "tile";
    element.mUnique = true;
    element.mReserveZones.push_back(M3::ElementBox{-1, 0, 1, 0});
    info.mGameElements.push_back(element);
    M3::LevelGoalDef goal;
    goal.mName = "LevelGoalDestroyTokens";
    M3::LevelGoalDef::ParamDef param;
    param.mName = "mTokenName";
    param.mValue.setString(std::string(300, 'x').c_str());
    goal.mParams.push_back(param);
    param.mName = "mTargetNum";
    param.mValue.setFloat(12.7f);
    goal.mParams.push_back(param);
    info.mLevelGoals.push_back(goal);
    info.mSpawnableTokensInfo.emplace_back("token_red", 3);

    SaveGameOutputSerializer out;
    out.saveObject("LevelInfo", info);
    std::string xml = out.toXml();
    SaveGameInputSerializer in;
    ASSERT_EQ(in.parse(xml.data(), xml.size()), 0) << xml;
    M3::LevelInfo back;
    ASSERT_EQ(in.loadLevelInfo(back), 0);
    EXPECT_EQ(back.mLevelType, "plain");
    EXPECT_EQ(back.mFieldSizeInCells, KX::Vector2<int32_t>(8, 9));
    ASSERT_EQ(back.mCells.size(), 1u);
    EXPECT_EQ(back.mCells[0].mPosition, KX::Vector2<int32_t>(3, 4));
    ASSERT_EQ(back.mGameElements.size(), 1u);
    ASSERT_EQ(back.mGameElements[0].mReserveZones.size(), 1u);
    EXPECT_EQ(back.mGameElements[0].mReserveZones[0].x0, -1);
    ASSERT_EQ(back.mLevelGoals.size(), 1u);
    const M3::LevelGoalDef::ParamDef* text = M3::LevelGoalDef::findParam(back.mLevelGoals[0], "mTokenName");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->mValue.toText(), std::string(255, 'x')) << "text keeps its first 255 characters";
    const M3::LevelGoalDef::ParamDef* number = M3::LevelGoalDef::findParam(back.mLevelGoals[0], "mTargetNum");
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->mValue.mType, M3::Variant::Float);
    EXPECT_EQ(number->mValue.toInt(), 12) << "a float read as a float, not as int bits";
    EXPECT_EQ(M3::LevelGoalDef::findParam(back.mLevelGoals[0], "mtargetnum"), nullptr) << "case counts";
    EXPECT_EQ(back.mSpawnableTokensInfo[0].mMaximumCountOnField, 3);

    struct Case {
        const char* value;
        int asInt;
        std::string asText;
    };
    // Type codes 0 to 3 read vint, vfloat, vstr and vbool. Floats truncate to int (7.9 to 7) while
    // their text stays 7.9, and true reads as 1. The unknown code 9 reads as 0 and "0" whatever
    // value follows.
    const Case cases[] = {
        {"<type v=\"0\"/><vint v=\"42\"/>", 42, "42"},
        {"<type v=\"1\"/><vfloat v=\"7.9\"/>", 7, "7.9"},
        {"<type v=\"2\"/><vstr v=\"15\"/>", 15, "15"},
        {"<type v=\"3\"/><vbool v=\"true\"/>", 1, "1"},
        {"<type v=\"9\"/><vint v=\"42\"/>", 0, "0"},
    };
    for (const Case& c : cases) {
        std::string doc = std::string("<root><mValue>") + c.value + "</mValue></root>";
        SaveGameInputSerializer reader;
        ASSERT_EQ(reader.parse(doc.data(), doc.size()), 0);
        M3::Variant variant;
        reader.loadObject("mValue", variant);
        EXPECT_EQ(variant.toInt(), c.asInt) << c.value;
        EXPECT_EQ(variant.toText(), c.asText) << c.value;
    }
}

} // namespace
