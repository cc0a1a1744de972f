// The windows of a level: the panel's counters, timer and goal slots, the
// interface controller's modal tracking and end windows, the menu, the key
// award, the confirmation and message windows, the close question and the
// modal dimming layer. Layouts and scenes are small fixtures of groups and
// text nodes, so nothing needs a drawing device.
#include "level_test_support.h"

#include "function.h"
#include "game/core/game_field.h"
#include "game/core/game_field_controller.h"
#include "game/core/game_field_controller_swap.h"
#include "game/core/game_field_token_component.h"
#include "game/core/game_field_token_component_def.h"
#include "game/core/game_field_token_manager.h"
#include "game/core/game_field_level_loader.h"
#include "game/core/level_goal.h"
#include "game/core/level_goals_controller.h"
#include "game/core/level_mode.h"
#include "game/core/level_stats.h"
#include "game/level/close_question_wnd.h"
#include "game/level/finish_level_ui.h"
#include "game/level/goal_slot_filler.h"
#include "game/level/in_game_ui.h"
#include "game/level/ingame_booster_panel.h"
#include "game/level/ingame_interface.h"
#include "game/level/ingame_menu.h"
#include "game/level/level_failed_ui.h"
#include "game/level/rolling_counter.h"
#include "game/level/token_crystals_controller.h"
#include "game/powerups/bonus_manager.h"
#include "game/powerups/booster.h"
#include "game/powerups/collect_cristals_booster_fx.h"
#include "game/powerups/totem.h"
#include "game/powerups/totems_manager.h"
#include "game/widgets/confirm_wnd.h"
#include "game/widgets/message_wnd.h"
#include "game/widgets/modal_ui_shader.h"
#include "game/widgets/progress_slider.h"
#include "game/screens/start_level_ui.h"
#include "game/widgets/widget_component_helpers.h"
#include "game/shell/app_state.h"
#include "game/shell/app_state_manager.h"
#include "game/shell/kies_bounty_helper.h"
#include "game/shell/map_message_dispatcher.h"
#include "scene/marker.h"
#include "scene/scene_node.h"
#include "scene/text_scene_node.h"
#include "ui/lex_binded_function_manager.h"
#include "ui/ui_pc_controller.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using Flow = M3::Match3GameExtension;

// Scene fixtures.
std::string frames() {
    return "<frames loop=\"0\"><frame StartFrame=\"0\"><Attributes X=\"0\" Y=\"0\" scaleX=\"1\" scaleY=\"1\" R=\"1\" G=\"1\" "
           "B=\"1\" A=\"1\"/></frame><frame StartFrame=\"30\"><Attributes X=\"10\" Y=\"0\" scaleX=\"1\" scaleY=\"1\" "
           "R=\"1\" G=\"1\" B=\"1\" A=\"1\"/></frame></frames>";
}
std::string params() {
    return "<Parameters X=\"0\" Y=\"0\" Z=\"0\" angle=\"0\" scaleX=\"1\" scaleY=\"1\" R=\"1\" G=\"1\" B=\"1\" A=\"1\" "
           "Enable=\"1\"/>";
}
std::string markersXml(const std::vector<std::pair<std::string, std::string>>& markers) {
    if (markers.empty()) {
        return "";
    }
    std::string out = "<markers>";
    for (const auto& [name, node] : markers) {
        out += "<marker name=\"" + name + "\"><playList><entry name=\"" + node + "\" from=\"0\" to=\"30\"/></playList></marker>";
    }
    return out + "</markers>";
}
std::string group(const std::string& name, const std::string& children = "",
                  const std::vector<std::pair<std::string, std::string>>& markers = {}) {
    return "<Object type=\"Group\" name=\"" + name + "\">" + params() + frames() +
           (children.empty() ? "" : "<Childs>" + children + "</Childs>") + markersXml(markers) + "</Object>";
}
std::string text(const std::string& name) {
    return "<Object type=\"Text\" name=\"" + name +
           "\" filename=\"no_font\"><Parameters X=\"0\" Y=\"0\" Z=\"0\" angle=\"0\" scaleX=\"1\" scaleY=\"1\" R=\"1\" "
           "G=\"1\" B=\"1\" A=\"1\" Enable=\"1\" Text=\"\" LocaleEnable=\"0\" TextAreaX=\"100\" TextAreaY=\"20\" "
           "HAlign=\"1\" VAlign=\"1\" PixelPrec=\"1\" MaxChar=\"-1\"/>" +
           frames() + "</Object>";
}
std::string sceneXml(const std::string& body, const std::vector<std::pair<std::string, std::string>>& markers = {}) {
    return "<?xml version=\"1.0\"?><Scene>" + body + markersXml(markers) + "</Scene>";
}
std::string slots(int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        // Pictured goals show their count beside the icon, worded ones on
        // the line under their caption.
        const std::string captions = text("LevelGoalScoreNPoints") + text("LevelGoalFinishInNMoves");
        out += group("slot" + std::to_string(i), group("fon") +
                                                     group("icon", group("token_red") + group("Bottle") + captions) +
                                                     text("text") + text("value") + group("checkbox"));
    }
    return out;
}
// A state that shows the widget: without one a window cannot be shown.
std::string shownState(const std::string& id) {
    return "states = { { id = 'onIdle', propertyChanges = { { target = '" + id +
           "', property = 'transparency', value = 1 } } } }";
}
std::string sceneWindow(const std::string& table, const std::string& scene, const std::string& extra = "") {
    return table + " = { id = '" + table + "', class = 'UISceneNode', scene = '" + scene + "', initialState = 'onHide', " +
           shownState(table) + extra + " }\n";
}
std::string plainWindow(const std::string& table, const std::string& extra = "") {
    return table + " = { id = '" + table + "', class = 'UIWidget', initialState = 'onHide', " + shownState(table) + extra +
           " }\n";
}

std::string wText(AE::ISceneNode* node) {
    auto* label = dynamic_cast<AE::TextSceneNode*>(node);
    if (!label) {
        return "<no text node>";
    }
    return std::string(label->mText.begin(), label->mText.end());
}

bool isPlaying(AE::ISceneNode* node, const char* marker) {
    AE::Marker* found = node ? node->findMarker(marker) : nullptr;
    return found && found->mState == AE::Marker::Playing;
}

class MapStateStub : public M3::IAppState {
public:
    const char* getName() const override { return "MapState"; }
};

// A level with the UI manager and every window built from fixture layouts.
class IngameWindowsTest : public testing::Test {
protected:
    IngameWindowsTest() {
        level = std::make_unique<LevelTest::Level>(BoardTest::FieldConfig(),
                                                   [this](BoardTest::Content& content) { addContent(content); });
    }
    ~IngameWindowsTest() override { level.reset(); }

    void addContent(BoardTest::Content& content) {
        // The colours, a crystal of each and the dynamite, which the boosters
        // put on tokens; neither is ever spawned.
        std::vector<BoardTest::ComponentEntry> layers;
        for (size_t i = 0; i < BoardTest::colours().size(); ++i) {
            BoardTest::ComponentEntry crystal{"token_component_crystal_" + BoardTest::colours()[i].substr(6),
                                              static_cast<int>(i), true, ""};
            crystal.spawnChance = 0;
            layers.push_back(crystal);
        }
        BoardTest::ComponentEntry dynamite{"token_bonus_dynamite", -1, true, ""};
        dynamite.spawnChance = 0;
        layers.push_back(dynamite);
        content.add("token_prototypes_xml", BoardTest::coloursWith(layers, {}));
        content.addPlainLayouts(
            {{"options_wnd_ui", "OptionsWnd"}, {"info_wnd_ui", "InfoWnd"}, {"start_level_ui_ui", "StartLevelWnd"}});
        content.add("panel_scene_xml",
                    sceneXml(group("goals_panel", text("goals_caption") + group("goals", slots(5))) +
                                 group("timer", text("label") + group("bar"), {{"progress", "bar"}}) + text("score_value") +
                                 group("additional_goal", text("agoal_text"),
                                       {{"additional_goal", "agoal_text"}, {"additional_goal_achieved", "agoal_text"}}) +
                                 group("additional_goal_cap") + group("booster_panel"),
                             {{"show", "timer"}}));
        content.add("slot_scene_xml", sceneXml(group("icons", group("booster4")) + group("disabled_icons", group("booster4"))));
        content.add("ingame_ui", "InGameUI = { id = 'InGameUI', class = 'UISceneNode', scene = 'panel_scene_xml', modal = 0, " +
                                     shownState("InGameUI") +
                                     ", childs = { { id = 'booster_0_btn', class = 'UISceneNode', scene = 'slot_scene_xml', "
                                     "modal = 0, " + shownState("booster_0_btn") + " } } }");
        content.add("menu_scene_xml", sceneXml(group("back")));
        content.add("ingame_menu_ui", sceneWindow("IngameMenu", "menu_scene_xml"));
        content.add("confirm_scene_xml", sceneXml(text("title") + text("text_node")));
        content.add("confirm_wnd_ui", sceneWindow("ConfirnWnd", "confirm_scene_xml"));
        content.add("message_wnd_ui", sceneWindow("MessageWnd", "confirm_scene_xml"));
        std::string keys;
        std::string icons;
        for (int i = 0; i < 5; ++i) {
            keys += group("key" + std::to_string(i), group("lock_icon") + group("key_icon"),
                          {{"lock", "lock_icon"}, {"show_key", "key_icon"}});
            icons += group("icon" + std::to_string(i), group("key"));
        }
        content.add("finish_scene_xml",
                    sceneXml(group("goals", slots(3)) + text("cristals_value") + text("score_value") + text("score_text") +
                                 group("additional_goal_panel", group("enable") + text("text") + group("check_icon") +
                                                                    group("failed_icon")) +
                                 group("kies", keys) + group("kies_icon", icons) + group("box"),
                             {{"open_box", "box"}, {"close_box", "box"}}));
        content.add("finish_level_ui_ui", sceneWindow("FinishLevelWnd", "finish_scene_xml"));
        content.add("failed_scene_xml", sceneXml(group("goals", slots(3)) + text("cristals_value") + text("score_value")));
        content.add("level_failed_ui_ui",
                    sceneWindow("LevelFailedWnd", "failed_scene_xml") + sceneWindow("UnlimitedLevelFailedWnd", "failed_scene_xml"));
        content.add("modal_ui", plainWindow("Dialog") + plainWindow("Other") + plainWindow("Loose", ", modal = 0"));
    }

    int loadLevel(const std::string& goals, int additionalPoints = 0) {
        std::string xml = LevelTest::levelXml("ClassicLevelMode", 6, 6, goals);
        const std::string points = "<mAdditionalGoalPoints v=\"" + std::to_string(additionalPoints) + "\"/>";
        xml.replace(xml.find("</LevelInfo>"), 0, points);
        return level->load("test_level_xml", xml);
    }
    void playUntilPlaying() {
        for (int i = 0; i < 40 && level->state() != Flow::Playing; ++i) {
            level->run(0.1f, 0.1f);
        }
        ASSERT_EQ(level->state(), Flow::Playing);
    }
    M3::IngameInterface* ui() { return level->mGame->mIngameInterface; }
    M3::InGameUI* panel() { return ui()->mPanel; }
    KX::UIWidget* finishedWindow() { return ui()->mFinishLevel->mWidget; }
    KX::UIWidget* failedWindow() { return ui()->mLevelFailed->mWidget; }
    AE::ISceneNode* panelScene() { return M3::sceneOfWidget(panel()->mPanel); }
    // Plays the level's ending frame by frame up to its last few frames, so
    // that what happens next happens while the level settles.
    void runEndingToItsLastFrames() {
        while (level->state() == Flow::Ending && level->mGame->mStates[Flow::Ending].mElapsed < 1.0f - 3.0f * kFrame) {
            level->run(kFrame, kFrame);
        }
    }
    void runUntilTheFinishedWindowShows() {
        for (int i = 0; i < 600 && !finishedWindow()->mShown; ++i) {
            level->run(kFrame, kFrame);
        }
    }
    // The finished window shows the level's score, and the panel beside it
    // the same number.
    void expectWindowAndPanelShowTheScore(const char* when) {
        const std::string shown = wText(ui()->mFinishLevel->mScene->findChild("score_value"));
        EXPECT_EQ(shown, std::to_string(level->stats().mTotalScore)) << "the window " << when;
        EXPECT_EQ(wText(panelScene()->findChild("score_value")), shown) << "the panel " << when;
    }
    // Lays the board out by rows of colour digits, '.' for an empty cell,
    // with nothing refilling it.
    void placeRows(const char* const rows[]) {
        level->spawner().mRefillEnabled = 0;
        M3::GameField& field = level->field();
        M3::GameFieldTokenManager& tokens = *level->mGame->mTokenManager;
        for (int y = 0; y < field.getHeight(); ++y) {
            for (int x = 0; x < field.getWidth(); ++x) {
                M3::GameFieldCell* cell = field.getCell(x, y);
                ASSERT_NE(cell, nullptr);
                if (cell->mToken) {
                    field.removeToken(cell->mToken, 1);
                }
                if (rows[y][x] == '.') {
                    continue;
                }
                const std::string& colour = BoardTest::colours()[size_t(rows[y][x] - '0')];
                ASSERT_EQ(field.placeToken(cell, tokens.createToken(tokens.findPrototype(colour.c_str())), false), 0);
            }
        }
    }
    static constexpr float kFrame = 1.0f / 60.0f;

    KX::LexBindedFunctionManager functions;
    KX::UIManager uiManager;
    M3::MapMessageDispatcher mapMessages;
    M3::KiesBountyHelper bounty;
    std::unique_ptr<LevelTest::Level> level;
};

TEST(RollingCounter, RollsFifteenPercentPerStepAndSnapsWithinOne) {
    M3::RollingCounter counter;
    counter.setTarget(100.0f, 0.0f);
    counter.update(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(counter.mShown, 15.0f);
    counter.update(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(counter.mShown, 27.75f);
    counter.update(10.0f);
    EXPECT_EQ(counter.mShown, 100.0f);
    // A delay holds the roll until it has passed.
    counter.setTarget(200.0f, 0.5f);
    counter.update(0.25f);
    EXPECT_EQ(counter.mShown, 100.0f);
    counter.update(0.3f);
    EXPECT_GT(counter.mShown, 100.0f);
}

TEST(InGameUIText, TimerAndPointsAreWrittenAsShown) {
    EXPECT_EQ(M3::InGameUI::formatTimer(90.0f - 85.2f), "00 : 04");
    EXPECT_EQ(M3::InGameUI::formatTimer(754.9f), "12 : 34");
    // Shortened only where nothing is lost: a key's points are read exactly.
    const std::pair<int, const char*> points[] = {{999, "999"},   {2000, "2K"},     {2500, "2500"},
                                                  {2600, "2600"}, {14200, "14200"}, {20000, "20K"}};
    for (const auto& [value, shown] : points) {
        EXPECT_EQ(M3::InGameUI::formatPoints(value), shown) << value;
    }
}

TEST(GoalSlotFiller, GoalKindsAndTheirIcons) {
    M3::LevelGoalDestroyTokens tokens(nullptr);
    tokens.mTokenName = "token_red";
    tokens.mTarget = 10;
    tokens.mCounter = 3;
    M3::LevelGoalDestroyTokenComponents bottles(nullptr);
    bottles.mTokenComponentNames[0] = "token_bottle_red";
    M3::LevelGoalDestroyTokenComponents other(nullptr);
    other.mTokenComponentNames[0] = "token_ice";
    M3::LevelGoalGatherCrystals crystals(nullptr);
    M3::LevelGoalDestroyFireFly fireflies;
    fireflies.mTarget = 4;
    M3::LevelGoalScoreNPoints score(nullptr);
    M3::LevelGoalFinishInNSeconds seconds(nullptr);

    struct Case {
        const M3::ILevelGoal* goal;
        bool shown;
        int kind;
        std::string icon;
    } cases[] = {
        {&tokens, true, 1, "token_red"},
        {&bottles, true, 5, "Bottle"},
        {&other, true, 5, "LevelGoalDestroyTokenComponents"},
        {&crystals, true, 6, "LevelGoalGatherCrystals"},
        {&fireflies, true, 4, "LevelGoalDestroyFireflys"},
        {&score, false, 0, ""},
        {&seconds, false, 0, ""},
    };
    for (const Case& c : cases) {
        M3::GoalSlotFiller::GoalView view;
        EXPECT_EQ(M3::GoalSlotFiller::describe(c.goal, view), c.shown) << c.goal->getTypeName();
        EXPECT_EQ(view.kind, c.kind) << c.goal->getTypeName();
        EXPECT_EQ(view.icon, c.icon) << c.goal->getTypeName();
    }
    M3::GoalSlotFiller::GoalView view;
    ASSERT_TRUE(M3::GoalSlotFiller::describe(&fireflies, view));
    EXPECT_EQ(view.current, 0) << "no mode attached";
}

// The panel names the goals that count things on the board, in list order:
// a score goal and a move limit before them take no counted slot, nor does a
// time goal (the clock shows it); counts roll up to their target and no
// further. The score to reach is named in the next free slot, under its
// caption, and stays as it is while the score line counts.
TEST_F(IngameWindowsTest, GoalSlotsSkipScoreMovesAndTimeAndCountUpToTheirTarget) {
    ASSERT_EQ(loadLevel(LevelTest::goalXml("LevelGoalScoreNPoints", "mTargetPoints", 1000000)), 0);
    M3::LevelGoalFinishInNMoves* moves = new M3::LevelGoalFinishInNMoves(level->mGame->mLevelStats);
    moves->mTarget = 20;
    level->goals().push_back(moves);
    M3::LevelGoalPlayNSeconds* time = new M3::LevelGoalPlayNSeconds(level->mGame->mLevelStats);
    time->mTarget = 90;
    level->goals().push_back(time);
    M3::LevelGoalDestroyTokens* tokens = new M3::LevelGoalDestroyTokens(level->mGame->mLevelStats);
    tokens->mTokenName = "token_red";
    tokens->mTarget = 5;
    level->goals().push_back(tokens);
    ASSERT_EQ(level->goals().size(), 4u);
    panel()->onLevelLoaded();
    EXPECT_TRUE(panelScene()->findChild("goals")->mVisible) << "the goals are shown, not left hidden from the setup";
    AE::ISceneNode* slot0 = panelScene()->findChild("goals")->getChildren()[0];
    EXPECT_TRUE(slot0->findChild("fon")->mVisible);
    EXPECT_TRUE(slot0->findChild("token_red")->mVisible);
    EXPECT_FALSE(slot0->findChild("Bottle")->mVisible);
    EXPECT_FALSE(slot0->findChild("LevelGoalScoreNPoints")->mVisible);
    EXPECT_FALSE(slot0->findChild("LevelGoalFinishInNMoves")->mVisible);
    EXPECT_FALSE(slot0->findChild("value")->mVisible);
    EXPECT_EQ(wText(slot0->findChild("text")), "0/5");
    AE::ISceneNode* slot1 = panelScene()->findChild("goals")->getChildren()[1];
    EXPECT_TRUE(slot1->findChild("fon")->mVisible);
    EXPECT_TRUE(slot1->findChild("LevelGoalScoreNPoints")->mVisible);
    EXPECT_FALSE(slot1->findChild("token_red")->mVisible);
    EXPECT_TRUE(slot1->findChild("value")->mVisible);
    EXPECT_EQ(wText(slot1->findChild("value")), "1000000");
    EXPECT_TRUE(panelScene()->findChild("goals_caption")->mVisible);
    for (size_t i = 2; i < panelScene()->findChild("goals")->getChildren().size(); ++i) {
        EXPECT_FALSE(panelScene()->findChild("goals")->getChildren()[i]->findChild("fon")->mVisible) << "slot " << i;
    }

    tokens->mCounter = 7;
    level->stats().mTotalScore = 1000;
    level->stats().mMoves = 3;
    for (int i = 0; i < 120; ++i) {
        panel()->update(1.0f / 60.0f);
    }
    EXPECT_EQ(wText(slot0->findChild("text")), "5/5") << "capped at the target";
    EXPECT_TRUE(slot0->findChild("checkbox")->mVisible);
    EXPECT_EQ(wText(slot1->findChild("value")), "1000000") << "the target, not the score";
    EXPECT_FALSE(slot1->findChild("checkbox")->mVisible);
    EXPECT_FALSE(panelScene()->findChild("goals")->getChildren()[2]->findChild("fon")->mVisible);
    EXPECT_EQ(wText(panelScene()->findChild("score_value")), "1000");
}

// A level whose goals the slots cannot name (here a time limit only) shows
// neither a slot nor the goals' caption over the empty column; its clock is
// the goal.
TEST_F(IngameWindowsTest, ALevelWithNoGoalForTheSlotsShowsNoGoalsCaption) {
    ASSERT_EQ(loadLevel(LevelTest::goalXml("LevelGoalPlayNSeconds", "mTargetSecondsNum", 90)), 0);
    for (AE::ISceneNode* slot : panelScene()->findChild("goals")->getChildren()) {
        EXPECT_FALSE(slot->findChild("fon")->mVisible) << slot->mName;
    }
    EXPECT_FALSE(panelScene()->findChild("goals_caption")->mVisible);
    ASSERT_EQ(loadLevel(LevelTest::goalXml("LevelGoalScoreNPoints", "mTargetPoints", 2500)), 0);
    EXPECT_TRUE(panelScene()->findChild("goals_caption")->mVisible) << "the score target fills a slot";
}

// A slot's icon shows in colour while it waits, greyed once used, and in
// colour again when the slot is filled anew: the set a used slot hid is
// shown again, or a booster bought for the next level would have no icon.
TEST_F(IngameWindowsTest, ABoosterSlotShowsItsIconInColourAgainAfterItWasUsed) {
    M3::IngameBoosterPanel* bar = panel()->mBoosterPanel;
    ASSERT_NE(bar, nullptr);
    bar->mSlots[0].button = panel()->mPanel->findChild("booster_0_btn");
    ASSERT_NE(bar->mSlots[0].button, nullptr);
    bar->mSlots[0].kind = 4;
    AE::ISceneNode* scene = M3::sceneOfWidget(bar->mSlots[0].button);
    auto shown = [&](const char* set) {
        AE::ISceneNode* icon = scene->findChild(set)->findChild("booster4");
        return scene->findChild(set)->mVisible && icon->mVisible;
    };
    const bool steps[] = {true, false, true};
    for (bool enabled : steps) {
        bar->showIcons(enabled, 0);
        EXPECT_EQ(shown("icons"), enabled);
        EXPECT_EQ(shown("disabled_icons"), !enabled);
    }
}

TEST_F(IngameWindowsTest, TheTimerCountsDownWarnsThreeTimesAndEndsAsAFullBar) {
    ASSERT_EQ(loadLevel(LevelTest::goalXml("LevelGoalFinishInNSeconds", "mSecondsNum", 90)), 0);
    M3::LevelStats* stats = level->mGame->mLevelStats;
    AE::ISceneNode* label = panelScene()->findChild("timer")->findChild("label");
    struct Step {
        float played;
        std::string shown;
        int warned;
    } steps[] = {{85.2f, "00 : 04", 0}, {85.6f, "00 : 04", 1}, {87.1f, "00 : 02", 2}, {88.6f, "00 : 01", 3}, {89.9f, "00 : 00", 3}};
    for (const Step& step : steps) {
        stats->mPlayTime = step.played;
        panel()->update(1.0f / 60.0f);
        EXPECT_EQ(wText(label), step.shown) << step.played;
        EXPECT_EQ(std::count(panel()->mWarned, panel()->mWarned + 3, true), step.warned) << step.played;
    }
    EXPECT_GT(panel()->mTimerBar->mTarget, 0.99f);
    EXPECT_LE(panel()->mTimerBar->mTarget, 1.0f);
    stats->mPlayTime = 95.0f;
    panel()->update(1.0f / 60.0f);
    EXPECT_EQ(panel()->mTimerBar->mValue, 1.0f) << "a fraction, not the 90 seconds";
    EXPECT_EQ(panel()->mTimerBar->mTarget, 1.0f);
    // A new level clears the warnings.
    level->send(M3::LevelStarted);
    EXPECT_EQ(std::count(panel()->mWarned, panel()->mWarned + 3, true), 0);
}

// A clock of no seconds reads 00 : 00 with its bar at a number, never
// divides by its total.
TEST_F(IngameWindowsTest, AClockOfNoSecondsShowsNoTimeLeft) {
    ASSERT_EQ(loadLevel(LevelTest::goalXml("LevelGoalFinishInNSeconds", "mSecondsNum", 0)), 0);
    level->stats().mPlayTime = 0.0f;
    panel()->update(1.0f / 60.0f);
    EXPECT_EQ(wText(panelScene()->findChild("timer")->findChild("label")), "00 : 00");
    EXPECT_TRUE(std::isfinite(panel()->mTimerBar->mTarget));
    EXPECT_TRUE(std::isfinite(panel()->mTimerBar->mValue));
}

// An endless level hides the goals; the next level with an end shows them.
TEST_F(IngameWindowsTest, GoalsHiddenByAnEndlessLevelComeBackWithTheNextLevel) {
    ASSERT_EQ(loadLevel(LevelTest::goalXml("LevelGoalDestroyTokens", "mTargetNum", 5)), 0);
    level->mode().mUnlimited = 1;
    panel()->onLevelLoaded();
    EXPECT_FALSE(panelScene()->findChild("goals_panel")->mVisible);
    level->mode().mUnlimited = 0;
    panel()->onLevelLoaded();
    EXPECT_TRUE(panelScene()->findChild("goals_panel")->mVisible);
}

TEST_F(IngameWindowsTest, TheAdditionalGoalShowsItsPointsUntilItsKeyIsEarned) {
    ASSERT_EQ(loadLevel(LevelTest::goalXml("LevelGoalScoreNPoints", "mTargetPoints", 1000000), 2500), 0);
    AE::ISceneNode* goal = panelScene()->findChild("additional_goal");
    EXPECT_TRUE(goal->mVisible);
    EXPECT_FALSE(panelScene()->findChild("additional_goal_cap")->mVisible);
    EXPECT_EQ(wText(goal->findChild("agoal_text")), "2500") << "the exact points of the key";
    level->stats().mTotalScore = 2600;
    panel()->update(0.01f);
    EXPECT_TRUE(panel()->mAdditionalGoalAchieved);
    EXPECT_TRUE(isPlaying(goal, "additional_goal_achieved"));

    level->profile()->mGamePlayParams.mCompletedKeyLevelsList.push_back("test_level_xml");
    ASSERT_EQ(loadLevel(LevelTest::goalXml("LevelGoalScoreNPoints", "mTargetPoints", 1000000), 2500), 0);
    EXPECT_FALSE(goal->mVisible) << "completed before";
    EXPECT_TRUE(panelScene()->findChild("additional_goal_cap")->mVisible);
    EXPECT_FALSE(panel()->mAdditionalGoalAchieved);
}

TEST_F(IngameWindowsTest, ModalWindowsTurnTheFieldOffUntilTheLastOneHides) {
    ASSERT_EQ(loadLevel(LevelTest::goalXml("LevelGoalScoreNPoints", "mTargetPoints", 1000000)), 0);
    playUntilPlaying();
    ASSERT_TRUE(ui()->isFieldEnabled());
    KX::UIWidget* dialog = uiManager.loadUI("modal_ui", "Dialog", nullptr, "default");
    KX::UIWidget* other = uiManager.loadUI("modal_ui", "Other", nullptr, "default");
    KX::UIWidget* loose = uiManager.loadUI("modal_ui", "Loose", nullptr, "default");

    loose->show();
    EXPECT_TRUE(ui()->isFieldEnabled()) << "a window that is not modal";
    dialog->show();
    other->show();
    EXPECT_FALSE(ui()->isFieldEnabled());
    other->hide();
    EXPECT_FALSE(ui()->isFieldEnabled()) << "one is still open";
    dialog->hide();
    EXPECT_TRUE(ui()->isFieldEnabled());

    // Shown twice, hidden once: nothing is left behind.
    dialog->show();
    dialog->show();
    dialog->hideForcibly();
    EXPECT_TRUE(ui()->isFieldEnabled());
    EXPECT_TRUE(ui()->mModalWindows.empty());

    // Destroyed while shown: its entry goes with it.
    other->show();
    uiManager.destroyWidget(other);
    EXPECT_TRUE(ui()->mModalWindows.empty());
    EXPECT_TRUE(ui()->isFieldEnabled());

    // Once the goals are decided a closing window does not give the swaps back.
    dialog->show();
    level->send(M3::GoalsReached);
    dialog->hide();
    EXPECT_FALSE(ui()->isFieldEnabled());
    level->send(M3::LevelStarted);
    EXPECT_TRUE(ui()->isFieldEnabled()) << "a new level start with no window open";
}

TEST_F(IngameWindowsTest, TheMenuPausesOnlyDuringPlayAndItsCloseResumes) {
    ASSERT_EQ(loadLevel(LevelTest::goalXml("LevelGoalScoreNPoints", "mTargetPoints", 1000000)), 0);
    M3::IngameMenu* menu = panel()->mMenu;
    ASSERT_NE(menu->mWidget, nullptr);
    panel()->menuClick();
    EXPECT_EQ(level->mode().mPaused, 0) << "still in the intro";
    EXPECT_FALSE(menu->mWidget->mShown);
    playUntilPlaying();
    panel()->menuClick();
    EXPECT_EQ(level->mode().mPaused, 1);
    EXPECT_TRUE(menu->mWidget->mShown);
    EXPECT_FALSE(ui()->isFieldEnabled());
    menu->btnClosePushed();
    EXPECT_EQ(level->mode().mPaused, 0);
    EXPECT_TRUE(ui()->isFieldEnabled());

    // The leave and restart questions carry their texts.
    EXPECT_EQ(wText(menu->mLeaveConfirm->mTitleNode), "WEXTGMPL_TITLE");
    EXPECT_EQ(wText(menu->mRestartConfirm->mTextNode), "WRSTGMPL_INFO_TEXT");
}

TEST_F(IngameWindowsTest, LeavingAsksForTheMapOnceAndRestartOffersTheLevelAgain) {
    // The stub outlives the manager, which still names it as current when it goes.
    MapStateStub map;
    M3::AppStateManager states;
    states.addState(&map);
    states.mPendingState = nullptr;
    ASSERT_EQ(loadLevel(LevelTest::goalXml("LevelGoalScoreNPoints", "mTargetPoints", 1000000)), 0);
    M3::IngameMenu* menu = panel()->mMenu;
    menu->mLeaveConfirm->onOk();
    EXPECT_EQ(states.getPendingState(), &map);
    MapStateStub other;
    states.mPendingState = &other;
    menu->mLeaveConfirm->onOk();
    EXPECT_EQ(states.getPendingState(), &other) << "a pending switch stays";
    states.mPendingState = nullptr;

    level->mode().mPaused = 1;
    menu->mRestartConfirm->onOk();
    EXPECT_EQ(level->mode().mPaused, 0);
    auto* startWindow = dynamic_cast<M3::StartLevelUI*>(ui()->mStartLevel);
    ASSERT_NE(startWindow, nullptr) << "the game's start-level window is installed";
    EXPECT_EQ(startWindow->getStartInfo().mLevelName, "test_level_xml");
    EXPECT_TRUE(startWindow->isVisible());
    states.mStates.clear();
}

TEST_F(IngameWindowsTest, AWonLevelOpensTheFinishedWindowAndALostOneTheFailedWindow) {
    ASSERT_EQ(loadLevel(LevelTest::goalXml("LevelGoalScoreNPoints", "mTargetPoints", 1000000)), 0);
    M3::LevelFailedUI* firstFailed = ui()->mLevelFailed;
    ASSERT_NE(firstFailed, nullptr);
    level->stats().mTotalScore = 4321;
    level->send(M3::GoalsReached);
    EXPECT_FALSE(ui()->isFieldEnabled());
    level->send(M3::LevelWon);
    EXPECT_EQ(mapMessages.getMessages(), std::vector<int>{M3::MapMessageDispatcher::kLevelWon});
    EXPECT_FALSE(finishedWindow()->mShown) << "opens from its update";
    ui()->update(0.01f);
    EXPECT_TRUE(finishedWindow()->mShown);
    EXPECT_EQ(wText(ui()->mFinishLevel->mScene->findChild("score_value")), "4321");
    EXPECT_FALSE(failedWindow()->mShown);

    // A restart builds a new failed window; a lost level opens it.
    ASSERT_EQ(loadLevel(LevelTest::goalXml("LevelGoalScoreNPoints", "mTargetPoints", 1000000)), 0);
    EXPECT_NE(ui()->mLevelFailed, nullptr);
    level->send(M3::GoalsFailed);
    level->send(M3::LevelLost);
    ui()->update(0.01f);
    EXPECT_TRUE(failedWindow()->mShown);
    EXPECT_EQ(failedWindow()->mName, "LevelFailedWnd");
}

// The level's last line scores while the level settles, a tenfold line of a
// player who has gathered crystals; the board rests as soon as it has gone.
// The finished window opens on the number the panel beside it shows, not on
// one the panel is still rolling towards, and the two stay together.
TEST_F(IngameWindowsTest, TheFinishedWindowOpensOnTheScoreThePanelShows) {
    ASSERT_EQ(loadLevel(LevelTest::goalXml("LevelGoalScoreNPoints", "mTargetPoints", 1000000)), 0);
    playUntilPlaying();
    // The player has moved: what falls from now on scores.
    auto* swap = dynamic_cast<M3::GameFieldControllerSwap*>(level->mGame->mSwapController);
    ASSERT_NE(swap, nullptr);
    swap->mOpening = false;
    level->run(1.0f);
    level->statsExt().mCrystalCount = 45;
    level->send(M3::GoalsReached);
    runEndingToItsLastFrames();
    ASSERT_EQ(level->state(), Flow::Ending);

    // Colours by row: a line of 5 at the top of column 0, no other line, and
    // one move (the 6 at (4, 2) up) so that the board is not shuffled.
    // Nothing refills it.
    const char* const rows[] = {"523451", "546623", "512365", "034512", "451234", "366451"};
    placeRows(rows);
    if (HasFatalFailure()) {
        return;
    }
    const int before = level->stats().mTotalScore;

    runUntilTheFinishedWindowShows();
    ASSERT_TRUE(finishedWindow()->mShown);
    ASSERT_EQ(level->stats().mTotalScore, before + 300) << "the line scored";
    expectWindowAndPanelShowTheScore("as it opens");
    level->run(3.0f, kFrame);
    expectWindowAndPanelShowTheScore("later");
}

// A totem fired by the level's last cascade still runs when the board has
// come to rest: the yellow one adds its points some time after it fires. The
// level ends, and its window opens, only once it has, so the window and the
// panel show the score with them and it changes no more.
TEST_F(IngameWindowsTest, ATotemFiredByTheLastCascadeScoresBeforeTheFinishedWindowOpens) {
    ASSERT_EQ(loadLevel(LevelTest::goalXml("LevelGoalScoreNPoints", "mTargetPoints", 1000000)), 0);
    level->upgrades().mTotemYellow = 4;
    playUntilPlaying();
    level->send(M3::GoalsReached);
    runEndingToItsLastFrames();
    ASSERT_EQ(level->state(), Flow::Ending);
    M3::ITotem* yellow = level->mGame->mTotemsManager->getTotem(M3::TotemsManager::Yellow);
    ASSERT_NE(yellow, nullptr);
    yellow->tryActivate();
    ASSERT_TRUE(yellow->isActive());
    const int before = level->stats().mTotalScore;

    runUntilTheFinishedWindowShows();
    ASSERT_TRUE(finishedWindow()->mShown);
    EXPECT_FALSE(yellow->isActive());
    EXPECT_EQ(level->stats().mTotalScore, before + 35000) << "the totem's points as the window opens";
    expectWindowAndPanelShowTheScore("as it opens");
    level->run(3.0f, kFrame);
    EXPECT_EQ(level->stats().mTotalScore, before + 35000) << "nothing scores after the window opened";
    expectWindowAndPanelShowTheScore("later");
}

// Played with Crystal Rain, the Bomb and the Crystal Magnet: crystals on the
// board, the Bomb's dynamite, the magnet's crystals in the multiplier. The
// level's last token to land, one of Crystal Rain's crystals, completes a
// line; the board finds lines before its tokens move, so that line is found
// an update after the landing, and the tokens above it fall into a second
// line a moment later. The level ends, and its window opens, only once both
// have scored: window and panel show the level's score, and it changes no
// more.
TEST_F(IngameWindowsTest, TheLastTokenToLandScoresItsLineBeforeTheFinishedWindowOpensWithTheThreeBoosters) {
    M3::ProfileGameplayParams& params = level->profile()->mGamePlayParams;
    params.mEntitiesUpgrades.mEntityScoresPerCrystal = 4;
    params.mEntitiesUpgrades.mBonusDynamite = 1;
    const int kinds[] = {1, 4, 6};  // Crystal Rain, the Bomb, the Crystal Magnet
    std::copy(std::begin(kinds), std::end(kinds), params.mBoosterSlots);
    const std::string effects = "<root><BombBooster><BombCount value='2'/><Effect><LifeTime value='0.5'/></Effect>"
                                "</BombBooster><CrystalCollectorBooster><Effect><LifeTime value='0.5'/></Effect>"
                                "</CrystalCollectorBooster></root>";
    level->mBoosters.loadConfig(effects.data(), effects.size());
    // The bonuses a level offers are read when its controller is built.
    level->mGame.reset();
    level->mGame = std::make_unique<M3::Match3GameExtension>();
    level->mGame->init();
    ASSERT_EQ(loadLevel(LevelTest::goalXml("LevelGoalScoreNPoints", "mTargetPoints", 1000000)), 0);
    const int rained = level->crystals().countCrystals();
    EXPECT_GT(rained, 0) << "Crystal Rain put no crystal on the board";
    EXPECT_EQ(rained, level->crystals().getMaxCrystals());
    playUntilPlaying();
    auto* swap = dynamic_cast<M3::GameFieldControllerSwap*>(level->mGame->mSwapController);
    ASSERT_NE(swap, nullptr);
    swap->mOpening = false;
    level->run(1.0f);
    // The bar fires the Bomb and the magnet on the board at rest.
    for (int kind : {4, 6}) {
        M3::IBooster* booster = level->mBoosters.getBoosterByKind(kind);
        ASSERT_NE(booster, nullptr);
        level->mBoosters.activateBooster(booster);
    }
    M3::GameField& field = level->field();
    int dynamites = 0;
    for (int y = 0; y < field.getHeight(); ++y) {
        for (int x = 0; x < field.getWidth(); ++x) {
            const M3::GameFieldToken* token = field.getCell(x, y)->mToken;
            const M3::GameFieldTokenComponent* top = token ? token->mComponents[token->mComponentCount - 1] : nullptr;
            dynamites += top && top->mDef && top->mDef->mName == "token_bonus_dynamite" ? 1 : 0;
        }
    }
    EXPECT_GT(dynamites, 0) << "the Bomb's dynamite";
    const auto* magnet =
        static_cast<const M3::CollectCristalsBoosterFX*>(level->mBoosters.findEffect("CrystalCollectorBooster"));
    ASSERT_NE(magnet, nullptr);
    EXPECT_EQ(int(magnet->mCells.size()), level->crystals().countCrystals()) << "the magnet takes every crystal";
    level->run(1.0f);
    EXPECT_TRUE(level->mBoosters.mRunning.empty()) << "the boosters are done";
    EXPECT_GT(level->statsExt().mCrystalCount, 0);
    // The level is won on a board at rest.
    Flow::TokenCensus census;
    for (int i = 0; i < 600; ++i) {
        level->mGame->countTokens(census);
        if (census.byState[M3::TokenResting] == census.tokens) {
            break;
        }
        level->run(kFrame, kFrame);
    }
    ASSERT_EQ(census.byState[M3::TokenResting], census.tokens);
    level->send(M3::GoalsReached);
    runEndingToItsLastFrames();
    ASSERT_EQ(level->state(), Flow::Ending);

    // Colours by row, no line: the one token of column 0, with a crystal,
    // falls three cells and lands in row 4 beside two of its colour. The
    // tokens above that line then fall into a second one. Nothing refills
    // the board.
    const char* const rows[] = {".23456", "452316", ".31645", ".55123", ".44512", "623451"};
    placeRows(rows);
    if (HasFatalFailure()) {
        return;
    }
    M3::GameFieldTokenManager& tokens = *level->mGame->mTokenManager;
    M3::GameFieldToken* last = field.getCell(0, 1)->mToken;
    last->mStagedDefs[last->mComponentCount] = tokens.findComponentDef("token_component_crystal_red");
    ++last->mComponentCount;
    tokens.acquireComponents(last);
    const int before = level->stats().mTotalScore;
    const int crystals = level->statsExt().mCrystalCount;

    runUntilTheFinishedWindowShows();
    ASSERT_TRUE(finishedWindow()->mShown);
    ASSERT_GT(level->stats().mTotalScore, before) << "the line scored before the window opened";
    EXPECT_EQ(level->statsExt().mCrystalCount, crystals + 1) << "its crystal was gathered";
    const int atWindow = level->stats().mTotalScore;
    expectWindowAndPanelShowTheScore("as it opens");
    level->run(3.0f, kFrame);
    EXPECT_EQ(level->stats().mTotalScore, atWindow) << "nothing scores after the window opened";
    expectWindowAndPanelShowTheScore("later");
}

// The intro locks the UI until play begins. Goals decided before that skip
// play; the lock must not outlive the intro, or the finished window that
// follows could never be clicked and the player would be stuck on it.
TEST_F(IngameWindowsTest, GoalsReachedDuringTheIntroLeaveTheFinishedWindowClickable) {
    ASSERT_EQ(loadLevel(LevelTest::goalXml("LevelGoalScoreNPoints", "mTargetPoints", 0)), 0);
    ASSERT_EQ(level->state(), Flow::Intro);
    EXPECT_TRUE(uiManager.getPCController()->mLocked);
    for (int i = 0; i < 80 && !finishedWindow()->mShown; ++i) {
        level->run(0.1f, 0.1f);
    }
    ASSERT_EQ(level->state(), Flow::Finished);
    EXPECT_EQ(level->mLog.count(M3::PlayStarted), 0) << "play never started";
    EXPECT_TRUE(finishedWindow()->mShown);
    EXPECT_FALSE(uiManager.getPCController()->mLocked) << "the finished window takes clicks";
}

TEST_F(IngameWindowsTest, AWonLevelOfAnEndlessModeOpensTheFailedWindowWithoutAKey) {
    ASSERT_EQ(loadLevel(LevelTest::goalXml("LevelGoalScoreNPoints", "mTargetPoints", 1000000), 100), 0);
    level->mode().mUnlimited = 1;
    level->send(M3::LevelStarted);
    EXPECT_EQ(failedWindow()->mName, "UnlimitedLevelFailedWnd");
    level->stats().mTotalScore = 5000;
    level->send(M3::GoalsReached);
    level->send(M3::LevelWon);
    ui()->update(0.01f);
    EXPECT_TRUE(failedWindow()->mShown);
    EXPECT_FALSE(finishedWindow()->mShown);
    EXPECT_EQ(level->profile()->mGamePlayParams.mKeyCount, 0);
    level->mode().mUnlimited = 0;
}

TEST_F(IngameWindowsTest, KeysAreAwardedOnceForTheAdditionalGoalAndTheRowStopsAtFive) {
    ASSERT_EQ(loadLevel(LevelTest::goalXml("LevelGoalScoreNPoints", "mTargetPoints", 1000000), 20000), 0);
    M3::FinishLevelUI* finish = ui()->mFinishLevel;
    AE::ISceneNode* scene = finish->mScene;
    M3::ProfileGameplayParams& params = level->profile()->mGamePlayParams;
    params.mKeyCount = 4;
    level->stats().mTotalScore = 23500;

    ASSERT_TRUE(finish->awardKey());
    EXPECT_EQ(params.mKeyCount, 5);
    EXPECT_EQ(params.mCompletedKeyLevelsList, std::vector<std::string>{"test_level_xml"});
    AE::ISceneNode* panelNode = scene->findChild("additional_goal_panel");
    EXPECT_TRUE(panelNode->findChild("check_icon")->mVisible);
    EXPECT_TRUE(panelNode->findChild("enable")->mVisible);
    EXPECT_FALSE(panelNode->findChild("failed_icon")->mVisible);
    finish->showKeys(true);
    EXPECT_TRUE(isPlaying(scene, "open_box"));
    const auto& keys = scene->findChild("kies")->getChildren();
    const auto& icons = scene->findChild("kies_icon")->getChildren();
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(keys[size_t(i)]->mVisible, i == 4) << i;
        EXPECT_EQ(icons[size_t(i)]->findChild("key")->mVisible, i < 4) << i;
    }
    EXPECT_TRUE(isPlaying(keys[4], "show_key"));

    // Won again below the points: no key, the goal shows as met before.
    level->stats().mTotalScore = 100;
    EXPECT_FALSE(finish->awardKey());
    EXPECT_TRUE(panelNode->findChild("enable")->mVisible);
    EXPECT_TRUE(panelNode->findChild("failed_icon")->mVisible);

    // A key level won with the row full is recorded, the row stays at five
    // and the open box shows the bounty that continue pays.
    level->loader().mLevelName = "other_level_xml";
    level->mGame->mLevelName = "other_level_xml";
    level->stats().mTotalScore = 23500;
    ASSERT_TRUE(finish->awardKey());
    EXPECT_EQ(params.mKeyCount, 5);
    EXPECT_EQ(params.mCompletedKeyLevelsList, (std::vector<std::string>{"test_level_xml", "other_level_xml"}));
    scene->stopMarkers(true, true);
    ASSERT_FALSE(isPlaying(scene, "open_box"));
    finish->showKeys(true);
    EXPECT_TRUE(isPlaying(scene, "open_box"));
    EXPECT_TRUE(isPlaying(keys[4], "show_key"));
}

TEST_F(IngameWindowsTest, ALevelWithoutAdditionalGoalShowsNoKeys) {
    ASSERT_EQ(loadLevel(LevelTest::goalXml("LevelGoalScoreNPoints", "mTargetPoints", 1000000)), 0);
    M3::FinishLevelUI* finish = ui()->mFinishLevel;
    level->profile()->mGamePlayParams.mKeyCount = 2;
    EXPECT_FALSE(finish->awardKey());
    finish->showKeys(false);
    EXPECT_FALSE(finish->mScene->findChild("additional_goal_panel")->mVisible);
    EXPECT_TRUE(isPlaying(finish->mScene, "close_box"));
    for (AE::ISceneNode* key : finish->mScene->findChild("kies")->getChildren()) {
        EXPECT_FALSE(key->mVisible);
    }
    for (AE::ISceneNode* icon : finish->mScene->findChild("kies_icon")->getChildren()) {
        EXPECT_FALSE(icon->findChild("key")->mVisible);
    }
}

// Windows without a level.
class WindowsTest : public testing::Test {
protected:
    KXTest::LogCapture logs;
    KX::LexBindedFunctionManager functions;
    KX::UIManager uiManager;
    BoardTest::Content content;
};

class Counter {
public:
    void hit() { ++mHits; }
    int mHits = 0;
};

TEST_F(WindowsTest, ConfirmationRunsItsActionOnlyOnOk) {
    content.add("confirm_scene_xml", sceneXml(text("title") + text("text_node")));
    content.add("confirm_wnd_ui", sceneWindow("ConfirnWnd", "confirm_scene_xml"));
    M3::ConfirmWnd confirm;
    confirm.build();
    ASSERT_NE(confirm.mWindow, nullptr);
    confirm.setTitle("Title");
    confirm.setText("Text");
    EXPECT_EQ(wText(confirm.mTitleNode), "Title");
    EXPECT_EQ(wText(confirm.mTextNode), "Text");

    confirm.mWindow->show();
    confirm.onOk();
    EXPECT_FALSE(confirm.mWindow->mShown) << "without an action OK only closes";
    Counter counter;
    confirm.setOkAction(new KX::Function<Counter>(&counter, &Counter::hit));
    confirm.mWindow->show();
    confirm.onClose();
    EXPECT_EQ(counter.mHits, 0);
    EXPECT_FALSE(confirm.mWindow->mShown);
    confirm.mWindow->show();
    confirm.onOk();
    EXPECT_EQ(counter.mHits, 1);
    EXPECT_FALSE(confirm.mWindow->mShown);
}

TEST_F(WindowsTest, AWindowWithoutSceneLeavesNoCallbackNamesBehind) {
    content.add("confirm_wnd_ui", plainWindow("ConfirnWnd"));
    {
        M3::ConfirmWnd confirm;
        confirm.build();
        EXPECT_EQ(confirm.mTextNode, nullptr);
        confirm.setText("ignored");
    }
    EXPECT_EQ(functions.findFunction("confirmWnd_btnOKClick"), nullptr);
    EXPECT_EQ(functions.findFunction("confirmWnd_btnCloseClick"), nullptr);
    content.add("message_wnd_ui", plainWindow("MessageWnd"));
    M3::MessageWnd message;
    message.build();
    EXPECT_EQ(functions.findFunction("messageWnd_btnOKClick"), nullptr);
}

TEST_F(WindowsTest, MessageWindowsPickTheirLayoutAndAreDrawnOnlyByTheirOwner) {
    content.add("message_wnd_ui", plainWindow("MessageWnd") + plainWindow("Other"));
    content.add("game_complete_wnd_ui", "MessageWnd = { id = 'Complete', class = 'UIWidget' }");
    struct Case {
        std::string script;
        std::string table;
        std::string widget;
    } cases[] = {{"", "", "MessageWnd"}, {"game_complete_wnd_ui", "", "Complete"}, {"", "Other", "Other"}};
    for (const Case& c : cases) {
        M3::MessageWnd message;
        message.mScriptName = c.script;
        message.mTableName = c.table;
        message.build();
        ASSERT_NE(message.mWindow, nullptr);
        EXPECT_EQ(message.mWindow->mName, c.widget);
        EXPECT_TRUE(message.mWindow->mDrawExplicitly);
        message.mWindow->render(false);
        EXPECT_FALSE(message.mWindow->mDrawn) << "the UI manager's pass skips it";
        message.mWindow->render(true);
        EXPECT_TRUE(message.mWindow->mDrawn);
        message.mWindow->mDrawn = false;
    }
}

TEST_F(WindowsTest, TheCloseQuestionLeavesAfterItsClosingAnimation) {
    // The stub outlives the manager, which still names it as current when it goes.
    MapStateStub map;
    M3::AppStateManager states;
    states.addState(&map);
    states.mPendingState = nullptr;
    // Without a marker of the empty name it leaves at once.
    content.add("question_scene_xml", sceneXml(group("back")));
    content.add("close_level_question_wnd_ui", sceneWindow("CloseLevelWnd", "question_scene_xml"));
    {
        M3::CloseQuestionWnd question;
        question.show();
        ASSERT_NE(question.mWidget, nullptr);
        question.btnOKClick();
        EXPECT_EQ(states.getPendingState(), &map);
    }
    states.mPendingState = nullptr;
    // A closing marker of no length leaves at once too: a delay of 0 means
    // no leave is pending, so waiting for it would never end.
    content.add("question_scene_xml", "<?xml version=\"1.0\"?><Scene>" + group("back") +
                                          "<markers><marker name=\"\"><playList><entry name=\"back\" from=\"0\" "
                                          "to=\"0\"/></playList></marker></markers></Scene>");
    {
        M3::CloseQuestionWnd question;
        question.show();
        question.btnOKClick();
        EXPECT_EQ(question.mLeaveDelay, 0.0f);
        EXPECT_EQ(states.getPendingState(), &map);
    }
    states.mPendingState = nullptr;
    content.add("question_scene_xml", sceneXml(group("back"), {{"", "back"}}));
    M3::CloseQuestionWnd question;
    question.show();
    question.btnOKClick();
    ASSERT_GT(question.mLeaveDelay, 0.0f);
    EXPECT_EQ(states.getPendingState(), nullptr);
    const float delay = question.mLeaveDelay;
    question.update(delay * 0.5f);
    EXPECT_EQ(states.getPendingState(), nullptr);
    question.update(delay * 0.6f);
    EXPECT_EQ(states.getPendingState(), &map);
    EXPECT_EQ(question.mLeaveDelay, 0.0f);
    states.mStates.clear();
}

TEST_F(WindowsTest, TheDimmingFollowsTheTopWindow) {
    content.add("modal_ui_shader_scene_xml", sceneXml(group("shade"), {{"show", "shade"}, {"hide", "shade"}}));
    content.add("modal_ui", plainWindow("Dialog") + plainWindow("Loose", ", modal = 0"));
    M3::ModalUIShader shader;
    ASSERT_NE(shader.mScene, nullptr);
    KX::UIWidget* dialog = uiManager.loadUI("modal_ui", "Dialog", nullptr, "default");
    KX::UIWidget* loose = uiManager.loadUI("modal_ui", "Loose", nullptr, "default");
    shader.update(0.01f);
    EXPECT_FALSE(shader.mDimmed);
    loose->show();
    shader.update(0.01f);
    EXPECT_FALSE(shader.mDimmed) << "a window that is not modal";
    dialog->show();
    shader.update(0.01f);
    EXPECT_TRUE(shader.mDimmed);
    EXPECT_TRUE(isPlaying(shader.mScene, "show"));
    dialog->hideForcibly();
    shader.update(0.01f);
    EXPECT_FALSE(shader.mDimmed);
    EXPECT_TRUE(isPlaying(shader.mScene, "hide"));
    EXPECT_FALSE(isPlaying(shader.mScene, "show"));
    // A new screen starts undimmed.
    dialog->show();
    shader.update(0.01f);
    shader.hide();
    EXPECT_FALSE(shader.mDimmed);
}

TEST_F(WindowsTest, WithoutItsSceneTheDimmingOnlyKeepsItsFlag) {
    M3::ModalUIShader shader;
    EXPECT_EQ(shader.mScene, nullptr);
    shader.show();
    EXPECT_TRUE(shader.mDimmed);
    shader.update(0.1f);
    shader.render();
    shader.hide();
    EXPECT_FALSE(shader.mDimmed);
}

} // namespace
