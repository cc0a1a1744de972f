// The map of levels: level indices and labels, which levels are open for a
// profile, clicks on levels, the won frontier level unlocking the next one
// (in every room), and the start-level window's goals and boosters.
#include "board_test_support.h"
#include "shipped_ui_scope.h"
#include "game/core/level_info.h"
#include "game/shell/save_game_input_serializer.h"
#include "game/powerups/booster_system.h"
#include "game/screens/level_selection_menu.h"
#include "game/screens/map_level.h"
#include "game/screens/map_scroller.h"
#include "game/screens/map_state.h"
#include "game/screens/start_level_ui.h"
#include "game/screens/tutorial.h"
#include "game/shell/app_input_event.h"
#include "game/shell/map_message_dispatcher.h"
#include "game/shell/profile.h"
#include "game/shell/tolvaro_profile_system.h"
#include "test_support.h"

#include "job_manager.h"
#include "sprite_manager.h"
#include "texture_manager.h"

#include "scene/marker.h"
#include "scene/scene_node.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using M3::LevelSelectionMenu;
using M3::MapLevel;
using M3::StartLevelUI;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Builds one scene-graph Group as XML, with its position both in Parameters and in a single frame
// at StartFrame 0. Children are wrapped in Childs only when non-empty, and markers are appended
// raw after them. std::to_string prints floats with six decimals, so 100.0f becomes "100.000000"
// in the attributes.
std::string iconGroup(const std::string& name, float x, float y, const std::string& children = "",
                  const std::string& markers = "") {
    const std::string xs = std::to_string(x);
    const std::string ys = std::to_string(y);
    return "<Object type=\"Group\" name=\"" + name + "\"><Parameters X=\"" + xs + "\" Y=\"" + ys +
           "\" scaleX=\"1\" scaleY=\"1\" Enable=\"1\"/><frames loop=\"0\"><frame StartFrame=\"0\"><Attributes X=\"" +
           xs + "\" Y=\"" + ys + "\" scaleX=\"1\" scaleY=\"1\"/></frame></frames>" + (children.empty() ? "" : "<Childs>" + children + "</Childs>") + markers +
           "</Object>";
}

// A room whose levels stand 100 pixels apart on one line; the third has a
// sub-level named with "d".
std::string roomScene(int room, int count, const std::string& buttons = "") {
    // Levels are named "level_<room>_<i>_lvl" and counted from 1. For room 1 with count 4 this
    // gives level_1_1_lvl to level_1_4_lvl at x 100, 200, 300 and 400, all at y 300.
    std::string levels;
    for (int i = 1; i <= count; ++i) {
        const std::string name = "level_" + std::to_string(room) + "_" + std::to_string(i) + "_lvl";
        // The sub-level is a child of level 3, placed 50 pixels above it; the tests click it at
        // 300, 250.
        const std::string sub =
            i == 3 ? iconGroup("level_" + std::to_string(room) + "_3d_lvl", 0.0f, -50.0f) : std::string();
        levels += iconGroup(name, 100.0f * float(i), 300.0f, sub);
    }
    // The scene has two top groups: "levels" for the level icons and "buttons" for room buttons.
    // Each room button is named after the scene it opens, e.g. map_2_scene_xml at 600, 100.
    return "<Scene>" + iconGroup("levels", 0.0f, 0.0f, levels) + iconGroup("buttons", 0.0f, 0.0f, buttons) + "</Scene>";
}

// This is the icon template: an "unlocked" group and a "key" group 20 pixels above it. keyVisible
// relies on the "key" child.
const char* const kIcon = "<Scene><Object type=\"Group\" name=\"unlocked\"><Parameters X=\"0\" Y=\"0\" scaleX=\"1\" scaleY=\"1\" Enable=\"1\"/>"
                          "</Object><Object type=\"Group\" name=\"key\"><Parameters X=\"0\" Y=\"-20\" scaleX=\"1\" scaleY=\"1\" Enable=\"1\"/>"
                          "</Object></Scene>";

// goalCount is written as the size attribute, so it must equal the number of goal entries
// concatenated in goals. An empty mode writes an empty mLevelType.
std::string levelFile(const std::string& mode, const std::string& goals, int goalCount, int extra) {
    return "<root><LevelInfo><mLevelType v=\"" + mode + "\"/><mLevelGoals size=\"" + std::to_string(goalCount) +
           "\">" + goals + "</mLevelGoals><mAdditionalGoalPoints v=\"" + std::to_string(extra) +
           "\"/></LevelInfo></root>";
}

// An integer parameter is value type 0 stored in vint. The index i forms the tag mParams_i, so the
// parameters of one goal count up from 0.
std::string intParam(int i, const std::string& name, int value) {
    const std::string tag = "mParams_" + std::to_string(i);
    return "<" + tag + "><mName v=\"" + name + "\"/><mValue><type v=\"0\"/><vint v=\"" + std::to_string(value) +
           "\"/></mValue></" + tag + ">";
}

// A text parameter is value type 2 stored in vstr, indexed like intParam.
std::string textParam(int i, const std::string& name, const std::string& value) {
    const std::string tag = "mParams_" + std::to_string(i);
    return "<" + tag + "><mName v=\"" + name + "\"/><mValue><type v=\"2\"/><vstr v=\"" + value + "\"/></mValue></" +
           tag + ">";
}

// count becomes the size of mParams and must match the number of parameter entries in params. For
// example, two entries for a token goal means a count of 2.
std::string goal(int i, const std::string& name, const std::string& params, int count) {
    const std::string tag = "mLevelGoals_" + std::to_string(i);
    return "<" + tag + "><mName v=\"" + name + "\"/><mParams size=\"" + std::to_string(count) + "\">" + params +
           "</mParams></" + tag + ">";
}

// labelText keeps what lies between the room number and "_lvl". For example, level_1_3d_lvl gives
// "3d" and level_10_1_lvl gives "1".
TEST(MapLevelTest, LabelsIndicesAndRoomNumbers) {
    const struct {
        const char* name;
        const char* label;
    } labels[] = {{"level_1_15_lvl", "15"}, {"level_1_3d_lvl", "3d"}, {"level_2_7_lvl", "7"}, {"level_10_1_lvl", "1"}};
    for (const auto& row : labels) {
        EXPECT_EQ(MapLevel::labelText(row.name), row.label) << row.name;
    }
    // levelIndex(room, position) counts 60 levels per room from index 0. Room 3, position 4 gives
    // 2 * 60 + 4 = 124.
    EXPECT_EQ(MapLevel::levelIndex(1, 0), 0);
    EXPECT_EQ(MapLevel::levelIndex(1, 59), 59);
    EXPECT_EQ(MapLevel::levelIndex(2, 0), 60);
    EXPECT_EQ(MapLevel::levelIndex(3, 4), 124);
    // roomNumber reads the number after "map_". Names without one, such as
    // map_background_scene_xml or "plain", give 0.
    EXPECT_EQ(MapLevel::roomNumber("map_2_scene_xml"), 2);
    EXPECT_EQ(MapLevel::roomNumber("map_background_scene_xml"), 0);
    EXPECT_EQ(MapLevel::roomNumber("plain"), 0);
    // In room 1 the sub-levels after levels 3, 4 and 5 open at frontiers 10, 25 and 45. Room 2's
    // 3d gives 0.
    EXPECT_EQ(MapLevel::subLevelThreshold("level_1_3d_lvl"), 10);
    EXPECT_EQ(MapLevel::subLevelThreshold("level_1_4d_lvl"), 25);
    EXPECT_EQ(MapLevel::subLevelThreshold("level_1_5d_lvl"), 45);
    EXPECT_EQ(MapLevel::subLevelThreshold("level_2_3d_lvl"), 0);
}

TEST(MapConfigTest, RoomsAndTheirOffsets) {
    // This input covers the parsing edge cases. " 12" with a leading space reads as 12 and "0x100"
    // reads as 256. A room without a name gets "", and a missing startOffsetInPixels gives 0.
    const std::string xml = "<root><rooms>"
                            "<room name=\"a\"><maxOffset value=\"1024\"/><startOffsetInPixels value=\" 12\"/></room>"
                            "<room name=\"b\"><maxOffset value=\"0x100\"/></room>"
                            "<room><startOffsetInPixels value=\"-5\"/></room>"
                            "</rooms></root>";
    const std::vector<LevelSelectionMenu::Room> rooms = LevelSelectionMenu::readRooms(xml.data(), xml.size());
    ASSERT_EQ(rooms.size(), 3u);
    EXPECT_EQ(rooms[0].mName, "a");
    EXPECT_EQ(rooms[0].mMaxOffset, 1024);
    EXPECT_EQ(rooms[0].mStartOffsetInPixels, 12);
    EXPECT_EQ(rooms[1].mMaxOffset, 256);
    EXPECT_EQ(rooms[1].mStartOffsetInPixels, 0);
    EXPECT_EQ(rooms[2].mName, "");
    EXPECT_EQ(rooms[2].mStartOffsetInPixels, -5);
    // XML cut off mid-attribute and a null buffer both yield an empty room list rather than a
    // partial one.
    const std::string broken = "<root><rooms><room name=";
    EXPECT_TRUE(LevelSelectionMenu::readRooms(broken.data(), broken.size()).empty());
    EXPECT_TRUE(LevelSelectionMenu::readRooms(nullptr, 0).empty());
    // Out-of-range values stop at the 32-bit ends, as a 32-bit long does.
    EXPECT_EQ(LevelSelectionMenu::parseInt("0x1ffffffff"), 2147483647);
    // The lower bound is written as -2147483647 - 1 so the expected value stays an int; the
    // literal 2147483648 does not fit in an int.
    EXPECT_EQ(LevelSelectionMenu::parseInt("-99999999999"), -2147483647 - 1);
}

// Each test gets two rooms (four levels, then three), the icon template, a map config listing both
// rooms and a score-goal file for level_1_1_lvl. It also gets a fresh profile system over a scoped
// user-data folder.
class MapTest : public ::testing::Test {
protected:
    // map_room_1 has no "map_<n>" number, while map_2_scene_xml names room 2. The config order
    // makes them rooms 1 and 2.
    void SetUp() override {
        content.add("map_room_1", roomScene(1, 4));
        content.add("map_2_scene_xml", roomScene(2, 3));
        content.add("icon", kIcon);
        content.add("super_mega_fucking_map_config_xml",
                    "<root><rooms><room name=\"map_room_1\"><maxOffset value=\"400\"/></room>"
                    "<room name=\"map_2_scene_xml\"><maxOffset value=\"300\"/></room></rooms></root>");
        content.add("level_1_1_lvl", levelFile("", goal(0, "LevelGoalScoreNPoints", intParam(0, "mTargetPoints", 900), 1), 1, 0));
        // Stdout is captured and discarded so the profile system's start-up printing stays out of
        // the test output.
        CaptureStdout();
        profiles = new M3::TolvaroProfileSystem;
        GetCapturedStdout();
    }
    // The menu is deleted before the profile system it reads from. Deleting a null menu does
    // nothing.
    void TearDown() override {
        delete menu;
        delete profiles;
    }
    // This reads the current profile on every call, so it follows the new profile system after
    // savedLastUnlockedLevel replaces it.
    M3::ProfileGameplayParams& params() { return profiles->getCurrentProfile()->mGamePlayParams; }
    // Any earlier menu is dropped and a fresh one is built. The scene and icon names must be set
    // before load, which reads them.
    void open(const std::string& scene = "map_room_1") {
        delete menu;
        menu = new LevelSelectionMenu(&state);
        menu->mMapSceneName = scene;
        menu->mIconTemplateName = "icon";
        menu->load();
    }
    // This returns false when the level is missing or has no icon. The "key" child is assumed to
    // exist because kIcon defines it.
    bool keyVisible(const std::string& level) {
        MapLevel* object = menu->findLevel(level);
        return object && object->mIcon && object->mIcon->findChild("key")->mVisible;
    }
    // A press and a release at a point, moving in the given steps between.
    void click(float x, float y, const std::vector<float>& steps = {}) {
        // A press sets both the pressed edge and the held state. Each drag step only holds the
        // button. The release returns to the starting point.
        M3::AppInputEvent press;
        press.mCursor = {int(x), int(y)};
        press.mLeftPressed = 1;
        press.mLeftDown = 1;
        menu->onInput(press);
        // Steps accumulate from x. For example, {11, -11} goes to 111 and back to 100, while {4,
        // 4, -4, -4} peaks at 108.
        float at = x;
        for (float step : steps) {
            at += step;
            M3::AppInputEvent drag;
            drag.mCursor = {int(at), int(y)};
            drag.mLeftDown = 1;
            menu->onInput(drag);
        }
        M3::AppInputEvent release;
        release.mCursor = {int(x), int(y)};
        release.mLeftReleased = 1;
        menu->onInput(release);
    }
    // The saved copy of the current profile, as a fresh start reads it.
    int savedLastUnlockedLevel() {
        // Deleting and rebuilding the profile system re-reads the profile from disk. Anything
        // changed but not saved is lost, and the tests count on that.
        delete profiles;
        CaptureStdout();
        profiles = new M3::TolvaroProfileSystem;
        GetCapturedStdout();
        return params().mLastUnlockedLevel;
    }

    // log.contains checks lines that the menu and loaders logged during the test.
    KXTest::LogCapture log;
    KXTest::UserDataScope data;
    // Content registered here is what the menu and level loaders read by name, and re-adding a
    // name replaces it.
    BoardTest::Content content;
    M3::MapMessageDispatcher messages;
    M3::BoosterSystem boosters;
    // This stays null until SetUp, and it is replaced whenever savedLastUnlockedLevel rereads the
    // disk.
    M3::TolvaroProfileSystem* profiles = nullptr;
    // The menus are built on this state, and the selected level is stored in it.
    M3::MapState state;
    LevelSelectionMenu* menu = nullptr;
};

// On a new profile the frontier is index 0, so only level_1_1_lvl is open and the sub-level stays
// locked. Loading the map also marks the game as started.
TEST_F(MapTest, ANewProfileHasOnlyTheFirstLevelOpen) {
    open();
    ASSERT_EQ(menu->getLevels().size(), 5u) << "four levels and one sub-level";
    EXPECT_TRUE(menu->findLevel("level_1_1_lvl")->mUnlocked);
    for (const char* name : {"level_1_2_lvl", "level_1_3_lvl", "level_1_3d_lvl", "level_1_4_lvl"}) {
        EXPECT_FALSE(menu->findLevel(name)->mUnlocked) << name;
    }
    EXPECT_FALSE(keyVisible("level_1_1_lvl"));
    EXPECT_TRUE(params().mGameStarted);
    // A sub-level has position -1 and is linked from level 3. findLevelByIndex(3) is level_1_4_lvl
    // because the index counts from 0 and skips the sub-level.
    EXPECT_EQ(menu->findLevel("level_1_3d_lvl")->mPosition, -1);
    EXPECT_EQ(menu->findLevel("level_1_3_lvl")->mLinkedSubLevel, menu->findLevel("level_1_3d_lvl"));
    EXPECT_EQ(menu->findLevelByIndex(3)->mName, "level_1_4_lvl");
}

// A key sign promises a key: it stands on a level from the third on whose
// file sets an extra goal, until that key is earned.
TEST_F(MapTest, KeySignsStandOnLevelsWithAnExtraGoalUntilTheKeyIsEarned) {
    // Every file that is written carries the same 900-point score goal, so only the extra-goal
    // points differ between rows.
    const std::string score = goal(0, "LevelGoalScoreNPoints", intParam(0, "mTargetPoints", 900), 1);
    const struct {
        const char* level;
        int extra; // -1: no level file
        bool sign;
        const char* why;
    } cases[] = {
        {"level_1_1_lvl", 3000, false, "the first two levels carry no key"},
        {"level_1_2_lvl", 3000, false, "the first two levels carry no key"},
        {"level_1_3_lvl", 2000, true, "an extra goal still to reach"},
        {"level_1_3d_lvl", 2000, false, "sub-levels carry no key"},
        {"level_1_4_lvl", 2000, false, "earned"},
        {"level_1_5_lvl", 0, false, "no extra goal, no key to earn"},
        {"level_1_6_lvl", -1, false, "a level that does not read offers no key"},
    };
    for (const auto& row : cases) {
        // A row with extra -1 registers no file, so level_1_6_lvl cannot be read.
        if (row.extra >= 0) {
            content.add(row.level, levelFile("ClassicLevelMode", score, 1, row.extra));
        }
    }
    content.add("map_room_keys", roomScene(1, 6));
    // Frontier index 5 opens all six levels, so every key sign is decided by its file and the
    // earned list, not by locking.
    params().mLastUnlockedLevel = 5;
    params().mCompletedKeyLevelsList = {"level_1_4_lvl"};
    open("map_room_keys");
    for (const auto& row : cases) {
        EXPECT_EQ(keyVisible(row.level), row.sign) << row.level << ": " << row.why;
    }
}

// Every level of the shipped map, read from its level file: the key sign
// stands exactly where the level sets an extra goal, so a retuned level keeps
// the map's promise. A mode without a natural end ends in a window that gives
// no key, so its levels set none.
TEST(MapContent, EveryCampaignLevelShowsAKeySignExactlyWhenItSetsAnExtraGoal) {
    // This reads the shipped content files, so it tests the game's real map and levels, not the
    // fixtures above.
    BoardTest::ShippedContentFiles files;
    // Sprites load their descriptions only: no texture is drawn here.
    KX::TextureManager textures;
    KX::SpriteManager<KX::Sprite> sprites;
    M3::MapMessageDispatcher messages;
    M3::BoosterSystem boosters;
    CaptureStdout();
    M3::TolvaroProfileSystem profiles;
    GetCapturedStdout();
    M3::ProfileGameplayParams& params = profiles.getCurrentProfile()->mGamePlayParams;
    // The profile is marked as started before the menus load.
    params.mGameStarted = true;
    M3::MapState state;
    // The room count comes from the map config that a throwaway menu reads.
    const size_t rooms = LevelSelectionMenu(&state).getRooms().size();
    ASSERT_GE(rooms, 3u);
    // Setting the frontier to rooms * 60 puts it past every listed room, so every level on every
    // map is open.
    params.mLastUnlockedLevel = int(rooms) * MapLevel::kLevelsPerRoom;
    int levels = 0;
    for (int room = 1; room <= int(rooms); ++room) {
        LevelSelectionMenu menu(&state);
        menu.load();
        // Rooms are loaded by their config name. getRoom reports them from 1, matching the loop
        // variable.
        menu.loadRoom(menu.getRooms()[room - 1].mName);
        ASSERT_EQ(menu.getRoom(), room);
        for (MapLevel* level : menu.getLevels()) {
            SCOPED_TRACE(level->mName);
            SaveGameInputSerializer in;
            M3::LevelInfo info;
            // loadConfig and loadLevelInfo return 0 on success; any level whose file fails stops
            // this level's checks.
            ASSERT_EQ(in.loadConfig(level->mName.c_str()), 0);
            ASSERT_EQ(in.loadLevelInfo(info), 0);
            ASSERT_TRUE(level->mUnlocked);
            AE::ISceneNode* key = level->mIcon ? level->mIcon->findChild("key") : nullptr;
            ASSERT_NE(key, nullptr);
            EXPECT_EQ(key->mVisible, info.mAdditionalGoalPoints > 0)
                << "extra goal " << info.mAdditionalGoalPoints << ", map index " << level->getIndex();
            // These three modes count as endless here; their levels must set no extra goal points.
            const bool endless = info.mLevelType == "LinesLevelMode" || info.mLevelType == "QueueLevelMode" ||
                                 info.mLevelType == "TolvaroClassicLevelMode";
            if (endless) {
                EXPECT_EQ(info.mAdditionalGoalPoints, 0) << info.mLevelType << " gives no key at its end";
            }
            ++levels;
        }
    }
    EXPECT_EQ(levels, 71) << "seventy levels and one sub-level";
}

// The click area sits at the level's own world position, 100, 300. Level 2 at 200, 300 is locked
// on a new profile, so clicking it shows nothing.
TEST_F(MapTest, ClickingAnOpenLevelOpensTheStartWindowWithItsGoals) {
    open();
    AE::ISceneNode* area = menu->findLevel("level_1_1_lvl")->getClickNode();
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->mWorldPosition.x, 100.0f);
    EXPECT_EQ(area->mWorldPosition.y, 300.0f);
    click(200.0f, 300.0f);
    EXPECT_FALSE(menu->getStartLevelUI()->isVisible()) << "level 2 is locked";
    click(100.0f, 300.0f);
    EXPECT_TRUE(menu->getStartLevelUI()->isVisible());
    EXPECT_EQ(state.getSelectedLevel(), "level_1_1_lvl");
    ASSERT_EQ(menu->getStartLevelUI()->getGoalLines().size(), 1u);
    // Level_1_1_lvl's 900-point score goal shows as one line with the key WLG_GOAL_TYPE3 and the
    // count 900.
    EXPECT_EQ(menu->getStartLevelUI()->getGoalLines()[0].mTextKey, "WLG_GOAL_TYPE3");
    EXPECT_EQ(menu->getStartLevelUI()->getGoalLines()[0].mCount, 900);
}

// At frontier 9 the sub-level already reads as unlocked, but a click on it at 300, 250 opens
// nothing. At 10, its threshold, the click opens the start window.
TEST_F(MapTest, TheSubLevelOfLevelThreeOpensFromTheTenthLevelOn) {
    params().mLastUnlockedLevel = 9;
    open();
    EXPECT_TRUE(menu->findLevel("level_1_3d_lvl")->mUnlocked);
    click(300.0f, 250.0f);
    EXPECT_FALSE(menu->getStartLevelUI()->isVisible());
    params().mLastUnlockedLevel = 10;
    open();
    click(300.0f, 250.0f);
    EXPECT_TRUE(menu->getStartLevelUI()->isVisible());
    EXPECT_EQ(state.getSelectedLevel(), "level_1_3d_lvl");
}

// The first drag strays 11 pixels and counts as a drag, not a click. The second strays only 4 and
// 8 pixels and still clicks.
TEST_F(MapTest, AFastDragNeverClicksASlowOneDoes) {
    open();
    click(100.0f, 300.0f, {11.0f, -11.0f});
    EXPECT_FALSE(menu->getStartLevelUI()->isVisible());
    click(100.0f, 300.0f, {4.0f, 4.0f, -4.0f, -4.0f});
    EXPECT_TRUE(menu->getStartLevelUI()->isVisible());
}

// With the frontier at index 1, level_1_2_lvl is the frontier, so winning level_1_1_lvl is a
// replay and nothing advances.
TEST_F(MapTest, WinningTheFrontierLevelUnlocksTheNextAndSaves) {
    params().mLastUnlockedLevel = 1;
    open();
    menu->onLevelWon("level_1_1_lvl");
    EXPECT_EQ(params().mLastUnlockedLevel, 1) << "a replay changes nothing";
    EXPECT_FALSE(menu->findLevel("level_1_3_lvl")->mUnlocked);

    // The map message list, as the in-game interface fills it after a win.
    state.setSelectedLevel("level_1_2_lvl");
    // Refreshing handles the queued win for the selected level. It empties the message list, moves
    // the frontier to 2 and opens level 3 with its sub-level.
    messages.push(M3::MapMessageDispatcher::kLevelWon);
    menu->refresh();
    EXPECT_TRUE(messages.getMessages().empty());
    EXPECT_EQ(params().mLastUnlockedLevel, 2);
    EXPECT_TRUE(menu->findLevel("level_1_3_lvl")->mUnlocked);
    EXPECT_TRUE(menu->findLevel("level_1_3d_lvl")->mUnlocked);
    // The new frontier is read back from disk, which proves the win was saved.
    EXPECT_EQ(savedLastUnlockedLevel(), 2);
}

// Room 1's four levels are indices 0 to 3. At frontier 2, winning level_1_4_lvl is a replay. At
// frontier 3 it is the frontier and jumps to 60, which is levelIndex(2, 0).
TEST_F(MapTest, TheLastLevelOfARoomOpensTheNextRoomsFirstLevel) {
    params().mLastUnlockedLevel = 2;
    open();
    menu->onLevelWon("level_1_4_lvl");
    EXPECT_EQ(params().mLastUnlockedLevel, 2) << "not the frontier: a replay";
    params().mLastUnlockedLevel = 3;
    open();
    menu->onLevelWon("level_1_4_lvl");
    EXPECT_EQ(params().mLastUnlockedLevel, 60);
    EXPECT_EQ(savedLastUnlockedLevel(), 60);
    EXPECT_TRUE(menu->findLevel("level_1_4_lvl")->mUnlocked) << "the room keeps what was open";

    // The map opens in the room of the furthest open level, where its
    // frontier is found by its full index.
    open();
    EXPECT_EQ(menu->getRoom(), 2);
    EXPECT_EQ(menu->getMapScene()->mName, "map_2_scene_xml");
    EXPECT_TRUE(menu->findLevel("level_2_1_lvl")->mUnlocked);
    EXPECT_FALSE(menu->findLevel("level_2_2_lvl")->mUnlocked);
    menu->onLevelWon("level_2_1_lvl");
    EXPECT_EQ(params().mLastUnlockedLevel, 61);
    EXPECT_TRUE(menu->findLevel("level_2_2_lvl")->mUnlocked);

    // The last room has no room after it: its last level is the end.
    params().mLastUnlockedLevel = 62;
    open();
    menu->onLevelWon("level_2_3_lvl");
    EXPECT_EQ(params().mLastUnlockedLevel, 62);
    EXPECT_EQ(savedLastUnlockedLevel(), 62);
}

TEST_F(MapTest, WinningARoomsLastLevelBringsThePlayerIntoTheNextRoom) {
    // The local job manager lets the test count and finish the room-loading job.
    KX::JobManager jobs;
    // An icon whose unlock animation runs half a second.
    content.add("icon", "<Scene><Object type=\"Group\" name=\"unlocked\"><Parameters X=\"0\" Y=\"0\" scaleX=\"1\" "
                        "scaleY=\"1\" Enable=\"1\"/><frames loop=\"0\"><frame StartFrame=\"0\"><Attributes X=\"0\" "
                        "Y=\"0\"/></frame><frame StartFrame=\"12\"><Attributes X=\"0\" Y=\"0\"/></frame></frames>"
                        "</Object><markers><marker name=\"unlock\"><playList><entry name=\"unlocked\" from=\"0\" "
                        "to=\"12\"/></playList></marker></markers></Scene>");
    // Both paths run in one test. In one, the player clicks the room button before the first
    // update; in the other, only the win moves the map.
    for (bool walkedFirst : {false, true}) {
        SCOPED_TRACE(walkedFirst ? "the player walks there first" : "the map brings the player there");
        params().mLastUnlockedLevel = 3;
        content.add("map_1_scene_xml", roomScene(1, 4, iconGroup("map_2_scene_xml", 600.0f, 100.0f)));
        open("map_1_scene_xml");
        menu->onLevelWon("level_1_4_lvl");
        // The win itself does not swap scenes; the change is only pending until the next update.
        EXPECT_EQ(menu->getRoom(), 1) << "nothing is replaced under the frame of the win";
        EXPECT_TRUE(menu->isChangingRoom());
        if (walkedFirst) {
            click(610.0f, 110.0f);
        }
        // The first update starts exactly one loading job. stopAll finishes it, and the second
        // update completes the switch without a second job.
        menu->update(0.0f);
        ASSERT_EQ(jobs.jobs().size(), 1u) << "the room loads on a job";
        jobs.stopAll();
        menu->update(0.0f);
        EXPECT_TRUE(jobs.jobs().empty()) << "the room is loaded once";
        EXPECT_FALSE(menu->isChangingRoom());
        EXPECT_EQ(menu->getRoom(), 2);
        MapLevel* first = menu->findLevel("level_2_1_lvl");
        ASSERT_NE(first, nullptr);
        EXPECT_TRUE(first->mUnlocked);
        AE::Marker* unlock = first->mIcon->getMarker("unlock");
        ASSERT_NE(unlock, nullptr);
        // Brought by the win, the player sees the level open; a room
        // walked into by its button shows it open at once.
        EXPECT_EQ(unlock->mState == AE::Marker::Playing, !walkedFirst);
        EXPECT_EQ(menu->getScroller()->getPosition(), 0.0f);
        // Jobs are cleared so the next pass starts with none.
        jobs.stopAll();
    }
}

// Frontiers 120 and 600 fall in rooms 3 and 11, which the config does not list. The map falls back
// to room 1 with all its levels open.
TEST_F(MapTest, AFrontierInARoomTheMapDoesNotListOpensTheFirstRoom) {
    for (int last : {120, 600}) {
        params().mLastUnlockedLevel = last;
        open();
        EXPECT_EQ(menu->getRoom(), 1) << last;
        EXPECT_EQ(menu->getMapScene()->mName, "map_room_1") << last;
        EXPECT_TRUE(menu->findLevel("level_1_4_lvl")->mUnlocked) << last;
    }
}

// A sub-level's position is -1, so in room 2 it would compute to index 59,
// the last level of room 1: it must never stand for that level.
TEST_F(MapTest, ASubLevelNeverStandsForTheLastLevelOfThePreviousRoom) {
    // The frontier at 59 is room 1's last level. Room 2 is opened directly by scene name.
    params().mLastUnlockedLevel = 59;
    open("map_2_scene_xml");
    ASSERT_EQ(menu->getRoom(), 2);
    ASSERT_NE(menu->findLevel("level_2_3d_lvl"), nullptr);
    // The sub-level at position -1 would compute (2 - 1) * 60 - 1 = 59. The lookup must still
    // return nothing, while 60 and 62 find room 2's first and third levels.
    EXPECT_EQ(menu->findLevelByIndex(59), nullptr);
    EXPECT_EQ(menu->findLevelByIndex(60), menu->findLevel("level_2_1_lvl"));
    EXPECT_EQ(menu->findLevelByIndex(62), menu->findLevel("level_2_3_lvl"));
}

// This matches the job thread-creator signature, never starts a thread and returns the non-zero
// 11, so starting any job fails.
int noThread(std::thread*, void* (*)(void*), void*) { return 11; }

// A click on the room button only queues the load. The next update starts the job, and after
// stopAll room 2 has replaced room 1; its first level has index 60.
TEST_F(MapTest, ARoomButtonLoadsTheNextRoomOnAJob) {
    KX::JobManager jobs;
    content.add("map_1_scene_xml", roomScene(1, 4, iconGroup("map_2_scene_xml", 600.0f, 100.0f)));
    open("map_1_scene_xml");
    AE::ISceneNode* before = menu->getMapScene();
    click(610.0f, 110.0f);
    // Nothing is replaced under the frame that saw the click.
    EXPECT_EQ(menu->getMapScene(), before);
    EXPECT_TRUE(jobs.jobs().empty());
    menu->update(0.0f);
    ASSERT_EQ(jobs.jobs().size(), 1u) << "the room loads on a job";
    jobs.stopAll();
    EXPECT_FALSE(menu->isLoadingRoom());
    EXPECT_EQ(menu->getRoom(), 2);
    ASSERT_NE(menu->getMapScene(), nullptr);
    EXPECT_EQ(menu->getMapScene()->mName, "map_2_scene_xml");
    EXPECT_EQ(menu->findLevel("level_1_1_lvl"), nullptr);
    ASSERT_NE(menu->findLevel("level_2_1_lvl"), nullptr);
    EXPECT_EQ(menu->findLevel("level_2_1_lvl")->getIndex(), 60);

    // Without a thread to run it the room still loads, between two frames.
    KX::setJobThreadCreator(noThread);
    open("map_1_scene_xml");
    click(610.0f, 110.0f);
    menu->update(0.0f);
    KX::setJobThreadCreator(nullptr);
    EXPECT_FALSE(menu->isLoadingRoom());
    EXPECT_EQ(menu->getRoom(), 2);
    EXPECT_TRUE(log.contains("Failed to start the room loading job; loading map_2_scene_xml at once"));
    jobs.stopAll();
}

// The bird carries a "trigger" marker animating 48 frames, from y 500 to 520. The stone beside it
// has no marker.
TEST_F(MapTest, ATriggerPlaysOnAClickUnlessItIsPlaying) {
    const std::string bird = "<Object type=\"Group\" name=\"bird\"><Parameters X=\"700\" Y=\"500\" scaleX=\"1\" "
                             "scaleY=\"1\" Enable=\"1\"/><frames loop=\"0\"><frame StartFrame=\"0\"><Attributes "
                             "X=\"700\" Y=\"500\"/></frame><frame StartFrame=\"48\"><Attributes X=\"700\" Y=\"520\"/>"
                             "</frame></frames><markers><marker name=\"trigger\"><playList><entry name=\"bird\" from=\"0\" "
                             "to=\"48\"/></playList></marker></markers></Object>";
    const std::string layers =
        iconGroup("Layers", 0.0f, 0.0f,
                  iconGroup("ground", 0.0f, 0.0f,
                            iconGroup("triggers", 0.0f, 0.0f, bird + iconGroup("stone", 800.0f, 500.0f))));
    std::string scene = roomScene(1, 4);
    // The Layers/ground/triggers branch is inserted just before the closing Scene tag, after the
    // levels and buttons.
    scene.insert(scene.rfind("</Scene>"), layers);
    content.add("map_room_1", scene);
    open();
    AE::ISceneNode* node = menu->getMapScene()->findChild("bird");
    ASSERT_NE(node, nullptr);
    AE::Marker* marker = node->findMarker("trigger");
    ASSERT_NE(marker, nullptr);
    EXPECT_NE(marker->mState, AE::Marker::Playing) << "a refresh leaves the triggers still";
    const KX::Vector2<float> at = node->mWorldPosition;
    // A click on the bird's world position starts its trigger. After half a second of update, a
    // second click leaves the elapsed time unchanged.
    click(at.x, at.y);
    EXPECT_EQ(marker->mState, AE::Marker::Playing);
    menu->update(0.5f);
    const float elapsed = marker->mElapsed;
    ASSERT_GT(elapsed, 0.0f);
    click(at.x, at.y);
    EXPECT_EQ(marker->mElapsed, elapsed) << "a playing trigger is not started again";

    const KX::Vector2<float> stone = menu->getMapScene()->findChild("stone")->mWorldPosition;
    // Clicking the stone, which has no trigger marker, only logs an error.
    click(stone.x, stone.y);
    EXPECT_TRUE(log.contains("ERROR: Can't find marker 'trigger' in node 'stone'"));
}

// At frontier 1 both level 1 and level 2 are open, yet only the level that clicks are restricted
// to opens the start window.
TEST_F(MapTest, ClicksCanBeRestrictedToOneLevel) {
    params().mLastUnlockedLevel = 1;
    open();
    menu->restrictClicksToLevel("level_1_2_lvl");
    click(100.0f, 300.0f);
    EXPECT_FALSE(menu->getStartLevelUI()->isVisible());
    click(200.0f, 300.0f);
    EXPECT_TRUE(menu->getStartLevelUI()->isVisible());
}

// MapState loads its map from map_background_scene_xml with tutorial_level_icon_xml as the icon.
// Unload drops the menu, and the next load builds a new one while the selected level is kept.
TEST_F(MapTest, TheMapStateRebuildsEverythingOnEachLoad) {
    content.add("map_background_scene_xml", roomScene(1, 2));
    content.add("tutorial_level_icon_xml", kIcon);
    state.setSelectedLevel("level_1_2_lvl");
    state.load();
    LevelSelectionMenu* first = state.getLevelSelectionMenu();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getLevels().size(), 2u);
    state.unload();
    EXPECT_EQ(state.getLevelSelectionMenu(), nullptr);
    state.load();
    ASSERT_NE(state.getLevelSelectionMenu(), nullptr);
    EXPECT_EQ(state.getLevelSelectionMenu()->getLevels().size(), 2u);
    EXPECT_EQ(state.getSelectedLevel(), "level_1_2_lvl");
    state.unload();
}

// The start window belongs to the map menu. Its tests share MapTest's content and profile.
class StartLevelTest : public MapTest {
protected:
    // The map is opened lazily on first use, so a test that deletes the menu gets a fresh one on
    // its next show.
    StartLevelUI& window() {
        if (!menu) {
            open();
        }
        return *menu->getStartLevelUI();
    }
    // The start info is reset to the named level before showing, so the goal lines come from that
    // level's file.
    void show(const std::string& level) {
        window().getStartInfo().reset(level);
        window().show();
    }
};

// Five goals yield three lines: the first token goal (red, 15), one bottle line for the component
// goal and one crystal line with 6. The blue token goal and the move goal add no line. With no
// extra points the panel is "one_goal".
TEST_F(StartLevelTest, GoalLinesOnePerGoalClass) {
    content.add("goals_lvl",
                levelFile("", goal(0, "LevelGoalDestroyTokens", textParam(0, "mTokenName", "token_red") + intParam(1, "mTargetNum", 15), 2) +
                                  goal(1, "LevelGoalDestroyTokens", textParam(0, "mTokenName", "token_blue") + intParam(1, "mTargetNum", 9), 2) +
                                  goal(2, "LevelGoalDestroyTokenComponents", textParam(0, "mTokenComponentName01", "token_bottle_green") + intParam(1, "mTargetNum", 4), 2) +
                                  goal(3, "LevelGoalGatherCrystals", intParam(0, "mTargetNum", 6), 1) +
                                  goal(4, "LevelGoalMakeNMoves", intParam(0, "mTargetNum", 6), 1),
                          5, 0));
    show("goals_lvl");
    const std::vector<StartLevelUI::GoalLine>& lines = window().getGoalLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].mTextKey, "WLG_GOAL_token_red");
    EXPECT_EQ(lines[0].mIconName, "token_red");
    EXPECT_EQ(lines[0].mCount, 15);
    EXPECT_EQ(lines[1].mTextKey, "WLG_GOAL_BOTTLES");
    EXPECT_EQ(lines[1].mIconName, "Bottle");
    EXPECT_EQ(lines[2].mTextKey, "WLG_GOAL_CRYSTALS");
    EXPECT_EQ(lines[2].mCount, 6);
    EXPECT_EQ(window().getShownGoalPanel(), "one_goal");

    // A score goal counts the points to reach.
    content.add("score_lvl", levelFile("", goal(0, "LevelGoalScoreNPoints", intParam(0, "mTargetPoints", 900), 1), 1, 0));
    show("score_lvl");
    ASSERT_EQ(window().getGoalLines().size(), 1u);
    EXPECT_EQ(window().getGoalLines()[0].mTextKey, "WLG_GOAL_TYPE3");
    EXPECT_EQ(window().getGoalLines()[0].mCount, 900);
}

TEST_F(StartLevelTest, GoalPanelsByModeAndAdditionalGoal) {
    // A file with no goals but 300 extra points shows the "two_goal" panel and keeps the 300 in
    // the start info.
    content.add("extra_lvl", levelFile("", "", 0, 300));
    show("extra_lvl");
    EXPECT_EQ(window().getShownGoalPanel(), "two_goal");
    EXPECT_EQ(window().getStartInfo().mAdditionalGoalPoints, 300);
    // Once the level is in the completed key list, the same file shows only "one_goal".
    params().mCompletedKeyLevelsList = {"extra_lvl"};
    show("extra_lvl");
    EXPECT_EQ(window().getShownGoalPanel(), "one_goal") << "the key of a completed key level is earned";
    const struct {
        const char* mode;
        bool two;
        const char* panel;
    } rows[] = {{"LinesLevelMode", true, "mode_line"},   {"QueueLevelMode", false, "mode_ball"},
                {"TolvaroClassicLevelMode", false, "mode_classic"}, {"BottleLevelMode", true, "two_goal"},
                {"", false, "one_goal"}};
    // The panel name depends on the mode and on whether an extra goal is shown. QueueLevelMode and
    // TolvaroClassicLevelMode get their own panels when no extra goal is shown, and an unknown or
    // empty mode falls back to the plain goal panels.
    for (const auto& row : rows) {
        EXPECT_STREQ(StartLevelUI::goalPanelName(row.mode, row.two), row.panel) << row.mode;
    }
}

// A failed load logs the loader's error and leaves the previous level's goal line, down to its
// goal class, in place.
TEST_F(StartLevelTest, ALevelThatDoesNotLoadIsLoggedAndLeavesTheLinesAsTheyWere) {
    show("level_1_1_lvl");
    ASSERT_EQ(window().getGoalLines().size(), 1u);
    const std::string goal = window().getGoalLines()[0].mGoalClass;
    show("no_such_lvl");
    EXPECT_TRUE(log.contains("[ERROR] GameFieldLevelLoader::loadLevel failed to load level no_such_lvl"));
    ASSERT_EQ(window().getGoalLines().size(), 1u);
    EXPECT_EQ(window().getGoalLines()[0].mGoalClass, goal);
}

// The lessons that teach a booster pay for it: opening their level's start
// window gives the booster's price unless the booster is chosen already.
TEST_F(StartLevelTest, TheBoosterLessonsGiveTheirBoostersPrice) {
    // Both lesson levels get a plain score goal, so only the lessons decide the gift.
    const std::string plain = levelFile("", goal(0, "LevelGoalScoreNPoints", intParam(0, "mTargetPoints", 900), 1), 1, 0);
    content.add("level_1_8_lvl", plain);
    content.add("level_1_10_lvl", plain);
    // Prices of their own, so that each gift shows whose price it is.
    boosters.getBoosterByKind(2)->mPrice = 120;
    boosters.getBoosterByKind(5)->mPrice = 70;
    // Each case pairs a level with its lesson. level_1_8_lvl teaches kind 2 (price 120) and
    // level_1_10_lvl teaches kind 5 (price 70). Having the taught kind already in slot 0 cancels
    // the gift, and having another kind there does not.
    struct Case {
        const char* level;
        int lesson;
        int chosen; // a kind already in a slot, or -1
        int gift;   // crystals given
    };
    const Case cases[] = {
        {"level_1_8_lvl", 1011, -1, 120},
        {"level_1_8_lvl", 1011, 2, 0},
        {"level_1_8_lvl", 1011, 5, 120},
        {"level_1_10_lvl", 1014, -1, 70},
        {"level_1_10_lvl", 1014, 5, 0},
        {"level_1_1_lvl", 0, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.level) + " with kind " + std::to_string(c.chosen) + " chosen");
        // Each case gets a fresh tutorial loaded with both lesson ids, and crystals reset to 40.
        // The expected total is 40 plus the gift, e.g. 160 for the first case.
        M3::Tutorial tutorial;
        const std::string lessons = "<root><Lessons><Lesson id=\"1011\"/><Lesson id=\"1014\"/></Lessons></root>";
        tutorial.loadLessonsFromText(lessons.data(), lessons.size());
        // The menu is dropped before and after each case so that show builds a new start window
        // for every case.
        delete menu;
        menu = nullptr;
        params().mBoosterSlots[0] = c.chosen;
        params().mCrystalsCount = 40;
        show(c.level);
        const M3::Tutorial::Lesson* current = tutorial.getCurrentLesson();
        EXPECT_EQ(current ? current->mId : 0, c.lesson);
        EXPECT_EQ(params().mCrystalsCount, 40 + c.gift);
        delete menu;
        menu = nullptr;
    }
}

// The profile is saved first with 250 crystals and three unlocks, so the later reread shows what
// is on disk.
TEST_F(StartLevelTest, BoostersAreBoughtOnceRefundedAndLeftToTheNextSave) {
    params().mCrystalsCount = 250;
    params().mUnlocks.mTimeBooster = true;
    params().mUnlocks.mBombBooster = true;
    params().mUnlocks.mRushModeBooster = true;
    CaptureStdout();
    ASSERT_TRUE(profiles->saveProfilesList());
    profiles->saveProfileData(profiles->mCurrentProfileID);
    GetCapturedStdout();
    show("level_1_1_lvl");
    // Kind 1 is not unlocked and costs nothing. Choosing kind 3 twice charges only once, leaving
    // 150. Kind 4 takes slot 1 and leaves 50. Kind 0 is refused for lack of crystals and leaves
    // slot 2 empty.
    window().onSelectBooster(1);
    EXPECT_EQ(params().mCrystalsCount, 250) << "locked";
    window().onSelectBooster(3);
    window().onSelectBooster(3);
    EXPECT_EQ(params().mCrystalsCount, 150);
    EXPECT_EQ(params().mBoosterSlots[0], 3);
    window().onSelectBooster(4);
    EXPECT_EQ(params().mBoosterSlots[1], 4);
    window().onSelectBooster(0);
    EXPECT_EQ(params().mCrystalsCount, 50) << "too few crystals for a third";
    EXPECT_EQ(params().mBoosterSlots[2], -1);

    // Deselecting slot 0 refunds what it cost, back to 150. A second deselect of the now empty
    // slot changes nothing.
    window().onDeselectBooster(0);
    EXPECT_EQ(params().mCrystalsCount, 150);
    EXPECT_EQ(params().mBoosterSlots[0], -1);
    window().onDeselectBooster(0);
    EXPECT_EQ(params().mCrystalsCount, 150) << "an empty slot refunds nothing";

    // The profile's files wait for the game's usual saves: a crash now takes
    // back the crystals and the boosters together.
    delete menu;
    menu = nullptr;
    // The reread shows the saved state: frontier 0, 250 crystals and no boosters. The purchases
    // were never written.
    EXPECT_EQ(savedLastUnlockedLevel(), 0);
    EXPECT_EQ(params().mCrystalsCount, 250);
    EXPECT_EQ(params().mBoosterSlots[1], -1);
}

TEST_F(StartLevelTest, BoosterStrength) {
    M3::ProfileGameplayParams p;
    p.mUnlocks.mTimeBooster = true;
    p.mCrystalsCount = 100;
    // boosterAlpha returns 1.0 for a locked kind. An unlocked kind is 1.0 at a price up to the
    // crystals held (100 of 100) and 0.5 at 101.
    EXPECT_EQ(StartLevelUI::boosterAlpha(p, 0, 100), 1.0f) << "locked";
    EXPECT_EQ(StartLevelUI::boosterAlpha(p, 3, 100), 1.0f);
    EXPECT_EQ(StartLevelUI::boosterAlpha(p, 3, 101), 0.5f) << "too dear";
    // A kind already in a slot dims to 0.5 even at price 0. With all three slots taken, any other
    // kind also dims to 0.5.
    p.mBoosterSlots[0] = 3;
    EXPECT_EQ(StartLevelUI::boosterAlpha(p, 3, 0), 0.5f) << "selected";
    p.mUnlocks.mBombBooster = true;
    p.mBoosterSlots[1] = 5;
    p.mBoosterSlots[2] = 6;
    EXPECT_EQ(StartLevelUI::boosterAlpha(p, 4, 0), 0.5f) << "no slot free";
    // Kinds 5 and 6 map to their title and description text keys.
    EXPECT_STREQ(StartLevelUI::boosterTitleKey(5), "BOOSTER_TITLE_RUSH_MODE_ACTIVATOR");
    EXPECT_STREQ(StartLevelUI::boosterDescKey(6), "BOOSTER_DESC_CRYSTAL_COLLECTOR");
}

} // namespace
