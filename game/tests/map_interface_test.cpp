// The map's interface and menu: the buttons bound by the layouts, the
// crystal counter, the keys panel, the attention icons, the way back to the
// main menu, and missing layouts.
#include "board_test_support.h"
#include "game/screens/level_selection_menu.h"
#include "game/screens/map_interface.h"
#include "game/screens/map_menu.h"
#include "game/widgets/options_wnd.h"
#include "game/screens/shop_wnd.h"
#include "game/screens/tutorial.h"
#include "game/screens/map_state.h"
#include "game/shell/achivments_system.h"
#include "game/shell/app_state.h"
#include "game/shell/app_state_manager.h"
#include "game/shell/profile.h"
#include "game/shell/tolvaro_profile_system.h"
#include "test_support.h"

#include "function.h"
#include "scene/marker.h"
#include "scene/scene_node.h"
#include "scene/text_scene_node.h"
#include "ui/lex_binded_function_manager.h"
#include "ui/ui_button.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Two keyframes at frames 0 and 30 with identical attributes, so every object stands still; the
// showKies marker's 0-to-30 playlist spans exactly this range.
std::string mapFrames() {
    return "<frames loop=\"0\"><frame StartFrame=\"0\"><Attributes X=\"0\" Y=\"0\" scaleX=\"1\" scaleY=\"1\"/></frame>"
           "<frame StartFrame=\"30\"><Attributes X=\"0\" Y=\"0\" scaleX=\"1\" scaleY=\"1\"/></frame></frames>";
}
// Places each object at the origin at full alpha and enabled, so the interface is the only thing
// that hides nodes.
std::string params() { return "<Parameters X=\"0\" Y=\"0\" Z=\"0\" scaleX=\"1\" scaleY=\"1\" A=\"1\" Enable=\"1\"/>"; }
// Emits a Childs element only when children is non-empty, so a leaf group such as "cristals"
// carries no empty Childs block.
std::string mapGroup(const std::string& name, const std::string& children = "") {
    return "<Object type=\"Group\" name=\"" + name + "\">" + params() + mapFrames() +
           (children.empty() ? "" : "<Childs>" + children + "</Childs>") + "</Object>";
}
// Starts with empty text and the font "no_font"; CrystalsAndAttentionIcons later reads this node's
// text back as the crystal count.
std::string mapText(const std::string& name) {
    return "<Object type=\"Text\" name=\"" + name +
           "\" filename=\"no_font\"><Parameters X=\"0\" Y=\"0\" Z=\"0\" scaleX=\"1\" scaleY=\"1\" A=\"1\" Enable=\"1\" "
           "Text=\"\" LocaleEnable=\"0\" TextAreaX=\"100\" TextAreaY=\"20\" HAlign=\"1\" VAlign=\"1\" PixelPrec=\"1\" "
           "MaxChar=\"-1\"/>" + mapFrames() + "</Object>";
}
// Names the groups key1 to keyN counting from 1, matching the 1-to-7 loop in
// KeysPanelFollowsTheProfile; a count of 0 yields an empty string.
std::string keys(int count) {
    std::string out;
    for (int i = 1; i <= count; ++i) {
        out += mapGroup("key" + std::to_string(i));
    }
    return out;
}
// The keys sit under an extra "kies" group inside keys_panel, and the showKies marker is attached
// to the scene root, which is why the test reaches it through keys_panel's parent.
std::string interfaceScene() {
    return "<Scene>" +
           mapGroup("top_ui", mapText("cristals_text") + mapGroup("cristals")) +
           mapGroup("bottom_ui", mapGroup("achievement_attention_icon") + mapGroup("shop_attention_icon") +
                                  mapGroup("slot_machine_attention_icon")) +
           mapGroup("keys_panel", mapGroup("kies", keys(7))) +
           "<markers><marker name=\"showKies\"><playList><entry name=\"keys_panel\" from=\"0\" to=\"30\"/></playList>"
           "</marker></markers></Scene>";
}
// An onIdle state that sets the target's transparency to 1; each layout names onIdle as its
// initialState.
std::string shown(const std::string& id) {
    return "states = { { id = 'onIdle', propertyChanges = { { target = '" + id +
           "', property = 'transparency', value = 1 } } } }";
}
// Uses class UIButton so that fire() passes its TypeButton check and can reach mClickedHandlers.
std::string button(const std::string& id) {
    return "{ id = '" + id + "', class = 'UIButton', size = { 40, 40 }, " + shown(id) + " }";
}
// Binds the button's clicked slot to a command name; the first test checks that none of these
// names remain registered in the function manager once the layouts are loaded.
std::string event(const std::string& id, const std::string& command) {
    return "{ element = '" + id + "', slot = 'clicked', command = '" + command + "' }";
}

// Non-modal, and its scene key names the map_interface_scene_xml content registered in SetUp; each
// of the five buttons gets one clicked event.
const std::string kInterfaceLayout =
    "MapInterface = { id = 'MapInterface', class = 'UISceneNode', scene = 'map_interface_scene_xml', modal = 0, "
    "initialState = 'onIdle', " + shown("MapInterface") + ", childs = { " + button("btn_menu") + ", " +
    button("btn_shop") + ", " + button("btn_slot") + ", " + button("btn_keys") + ", " + button("btn_achievements") +
    " }, events = { " + event("btn_menu", "btnMenuClick") + ", " + event("btn_shop", "btnShopClick") + ", " +
    event("btn_slot", "btnSlotMachineClick") + ", " + event("btn_keys", "btnKiesClick") + ", " +
    event("btn_achievements", "btnAchivmentsClick") + " } }\n";
// Has no scene, unlike the interface; the first test expects it to start hidden, open from
// btn_menu and close from btn_close.
const std::string kMenuLayout =
    "MapMenu = { id = 'MapMenu', class = 'UIWidget', initialState = 'onIdle', " + shown("MapMenu") +
    ", childs = { " + button("btn_options") + ", " + button("btn_main_menu") + ", " + button("btn_close") +
    " }, events = { " + event("btn_options", "btnOptionsClick") + ", " + event("btn_main_menu", "btnMainMenuClick") +
    ", " + event("btn_close", "btnCloseClick") + " } }\n";
// A shop selling one step of the red totem, for 10 crystals from level 1.
const std::string kShopLayout =
    "ShopWnd = { id = 'ShopWnd', class = 'UIWidget', initialState = 'onIdle', " + shown("ShopWnd") +
    ", childs = { " + button("btn_close") + ", { id = 'slot1_btn', class = 'UIWidget', childs = { " + button("btn") +
    " }, events = { " + event("btn", "btnUpgradeClick:0") + " } } }, events = { " + event("btn_close", "btnCloseClick") +
    " } }\n";
// With mTotemRed at 1, the shop test expects 9 crystals to be short and 10 to be enough; after
// buying, 0 crystals remain against the next price of 20, so the icon goes off.
const char* const kShopPrices = "<root><SlotPrice slot=\"slot1\" price=\"10\" price1=\"20\" price2=\"30\"/></root>";

// A minimal app state that only reports a fixed name, letting AppStateManager hold states without
// any real screens.
class NamedState : public M3::IAppState {
public:
    explicit NamedState(const char* name) : mName(name) {}
    const char* getName() const override { return mName; }

private:
    // Not owned; the tests pass string literals, which outlive the state.
    const char* mName;
};

// Because ASSERT_* in a void helper returns only from the helper, a missing or unbound button
// fails the test but lets the caller keep running. Every bound handler is invoked in registration
// order.
void fire(KX::UIWidget* root, const char* id) {
    KX::UIWidget* widget = root ? root->findChild(id) : nullptr;
    ASSERT_NE(widget, nullptr) << id;
    ASSERT_EQ(widget->getType(), KX::UIWidget::TypeButton) << id;
    auto* button = static_cast<KX::UIButton*>(widget);
    ASSERT_FALSE(button->mClickedHandlers.empty()) << id << " is bound to nothing";
    for (KX::IFunction* handler : button->mClickedHandlers) {
        handler->invoke();
    }
}

class MapInterfaceTest : public ::testing::Test {
protected:
    // Registers placeholder layouts for the windows the map creates, so they can be built without
    // real content; individual tests add more content before calling open().
    void SetUp() override {
        content.addPlainLayouts({{"options_wnd_ui", "OptionsWnd"},
                                 {"info_wnd_ui", "InfoWnd"},
                                 {"shop_wnd_ui", "ShopWnd"},
                                 {"achiv_wnd_ui_ui", "AchivWnd"},
                                 {"achiv_reward_wnd_ui", "AchivRewardWnd"},
                                 {"slot_machine_ui", "SlotMachine"},
                                 {"kies_wnd_ui", "KiesWnd"},
                                 {"start_level_ui_ui", "StartLevelWnd"},
                                 {"entity_unlock_ui", "EntityUnlockWnd"}});
        content.add("scroll_buttons_ui", "LeftScrollButton = { id = 'LeftScrollButton', class = 'UIWidget' }\n"
                                         "RightScrollButton = { id = 'RightScrollButton', class = 'UIWidget' }\n");
        content.add("map_interface_scene_xml", interfaceScene());
        content.addFile("map_interface_ui", "map_interface.lua", kInterfaceLayout);
        content.addFile("map_menu_ui", "map_menu.lua", kMenuLayout);
        // The map's two message windows, as plain hidden widgets.
        const char* const message = "MessageWnd = { id = 'MessageWnd', class = 'UIWidget', initialState = 'onHide' }";
        content.addFile("message_wnd_ui", "message_wnd.lua", message);
        content.addFile("game_complete_wnd_ui", "game_complete_wnd.lua", message);
        // Profile system construction writes to stdout; it is captured and thrown away to keep the
        // test output quiet.
        CaptureStdout();
        profiles = new M3::TolvaroProfileSystem;
        GetCapturedStdout();
    }
    // The map is deleted before the profiles; either pointer may still be null if open() was never
    // called, and deleting null does nothing.
    void TearDown() override {
        delete map;
        delete profiles;
    }
    M3::ProfileGameplayParams& params() { return profiles->getCurrentProfile()->mGamePlayParams; }
    // Deletes any earlier interface first, so a test can rebuild the map after changing the
    // profile or content.
    void open() {
        delete map;
        map = new M3::MapInterface(&state);
    }
    // A missing node counts as hidden, so a wrong name fails as "not visible" rather than
    // crashing.
    bool visible(const char* name) {
        AE::ISceneNode* node = map->findNode(name);
        return node && node->mVisible;
    }

    // Members are built in declaration order and destroyed in reverse, so the log capture, user
    // data and content outlive the UI manager, the profiles and the map state.
    KXTest::LogCapture log;
    KXTest::UserDataScope data;
    BoardTest::Content content;
    KX::LexBindedFunctionManager functions;
    KX::UIManager uiManager;
    M3::TolvaroProfileSystem* profiles = nullptr;
    // Passed by address to every MapInterface that open() builds, so it must outlive map.
    M3::MapState state;
    M3::MapInterface* map = nullptr;
};

TEST_F(MapInterfaceTest, TheLayoutsResolveTheirButtonsAndReleaseTheNames) {
    open();
    ASSERT_NE(map->getWidget(), nullptr);
    EXPECT_TRUE(map->getWidget()->mShown);
    EXPECT_FALSE(map->getWidget()->mModal) << "the map under it stays playable";
    ASSERT_NE(map->getMapMenu()->getWidget(), nullptr);
    KX::UIWidget* menu = map->getMapMenu()->getWidget();
    EXPECT_FALSE(menu->mShown) << "the menu starts hidden";
    for (const char* name : {"btnMenuClick", "btnShopClick", "btnSlotMachineClick", "btnKiesClick",
                             "btnAchivmentsClick", "btnCloseClick", "btnOptionsClick", "btnMainMenuClick"}) {
        EXPECT_EQ(functions.findFunction(name), nullptr) << name;
    }
    // The crystals group is expected hidden right after construction, even though its Parameters
    // enable it.
    EXPECT_FALSE(visible("cristals"));

    fire(map->getWidget(), "btn_menu");
    EXPECT_TRUE(menu->mShown);
    fire(menu, "btn_close");
    EXPECT_FALSE(menu->mShown);

    // The other windows have no layouts here, so their buttons open nothing
    // and break nothing.
    ASSERT_NE(map->getShopWnd(), nullptr);
    // Only the shop's presence is checked before its click; the other windows are checked after,
    // then every remaining button is clicked to show that it is bound.
    fire(map->getWidget(), "btn_shop");
    ASSERT_NE(map->getOptionsWnd(), nullptr);
    ASSERT_NE(map->getAchievementsWnd(), nullptr);
    ASSERT_NE(map->getSlotMachine(), nullptr);
    ASSERT_NE(map->getKeysWnd(), nullptr);
    fire(map->getWidget(), "btn_slot");
    fire(map->getWidget(), "btn_keys");
    fire(map->getWidget(), "btn_achievements");
    // The options button is expected to close the menu even though no options layout exists here.
    fire(menu, "btn_options");
    EXPECT_FALSE(menu->mShown);
}

// Lesson 1007 is the only lesson loaded, so finishing it leaves the tutorial with no current
// lesson.
TEST_F(MapInterfaceTest, TheKeysButtonEndsTheKeysLessonOnlyOnceThePlayerHasSeenIt) {
    M3::Tutorial tutorial;
    const std::string lessons = "<root><Lessons><Lesson id=\"1007\"/></Lessons></root>";
    tutorial.loadLessonsFromText(lessons.data(), lessons.size());
    tutorial.prepareLessons({1007});
    M3::Tutorial::Lesson* keysLesson = tutorial.findLesson(1007);
    ASSERT_NE(keysLesson, nullptr);
    open();
    tutorial.startLessonById(1007);
    // The first click comes before the lesson has been shown and must leave it unfinished.
    fire(map->getWidget(), "btn_keys");
    EXPECT_FALSE(keysLesson->mFinished) << "still waiting for its delay";
    // An update with zero elapsed time is enough to show the lesson here.
    keysLesson->update(0.0f);
    ASSERT_TRUE(keysLesson->mShown);
    fire(map->getWidget(), "btn_keys");
    EXPECT_TRUE(keysLesson->mFinished);
    EXPECT_EQ(tutorial.getCurrentLesson(), nullptr);
}

// Both states are registered under names; the test expects the menu button to choose the one named
// "MainMenuState".
TEST_F(MapInterfaceTest, TheMainMenuButtonAsksForTheMainMenuOnce) {
    NamedState mapState("MapState");
    NamedState mainMenu("MainMenuState");
    M3::AppStateManager states;
    states.addState(&mapState);
    states.addState(&mainMenu);
    open();
    KX::UIWidget* menu = map->getMapMenu()->getWidget();
    fire(menu, "btn_main_menu");
    EXPECT_EQ(states.getPendingState(), &mainMenu);
    NamedState other("Other");
    // Simulates a switch already in flight, which a second click must not replace.
    states.mPendingState = &other;
    fire(menu, "btn_main_menu");
    EXPECT_EQ(states.getPendingState(), &other) << "a pending switch stays";
    // Cleared because other is destroyed before states in reverse declaration order, which would
    // leave the pending pointer dangling while the manager is destroyed.
    states.mPendingState = nullptr;
    states.mStates.clear();
}

TEST_F(MapInterfaceTest, KeysPanelFollowsTheProfile) {
    params().mKeyCount = 3;
    open();
    // Three keys alone do not show the panel while mKeysWndEnable is false.
    EXPECT_FALSE(visible("keys_panel")) << "no keys window yet, whatever the keys";

    params().mUnlocks.mKeysWndEnable = true;
    map->refreshKeysPanel();
    EXPECT_TRUE(visible("keys_panel"));
    for (int i = 1; i <= 7; ++i) {
        const std::string key = "key" + std::to_string(i);
        // With mKeyCount 3, key1 to key3 are expected visible and key4 to key7 hidden.
        EXPECT_EQ(visible(key.c_str()), i <= 3) << key;
    }

    // Unlocking the keys window on the map shows the panel with its marker.
    params().mUnlocks.mKeysWndEnable = false;
    map->refreshKeysPanel();
    EXPECT_FALSE(visible("keys_panel"));
    params().mUnlocks.mKeysWndEnable = true;
    params().mKeyCount = 7;
    // Unlike refreshKeysPanel, showKeysPanel is expected to start the showKies marker as well as
    // show the panel.
    map->showKeysPanel();
    EXPECT_TRUE(visible("keys_panel"));
    EXPECT_TRUE(visible("key7"));
    AE::Marker* marker = map->findNode("keys_panel")->getParent()->getMarker("showKies");
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->mState, AE::Marker::Playing);
}

TEST_F(MapInterfaceTest, CrystalsAndAttentionIcons) {
    params().mCrystalsCount = 1234;
    params().mSlotMachineChipsCount = 2;
    open();
    // Crystal text and icons are checked only after an update, so update is what refreshes them.
    map->update(0.016f);
    auto* crystals = dynamic_cast<AE::TextSceneNode*>(map->findNode("cristals_text"));
    ASSERT_NE(crystals, nullptr);
    EXPECT_EQ(std::string(crystals->mText.begin(), crystals->mText.end()), "1234");
    EXPECT_TRUE(visible("slot_machine_attention_icon"));
    // The test expects no achievements to mean no reward to collect and no icon.
    EXPECT_FALSE(visible("achievement_attention_icon")) << "no achievements, no rewards";
    EXPECT_FALSE(visible("shop_attention_icon"));

    params().mSlotMachineChipsCount = 0;
    map->update(0.016f);
    EXPECT_FALSE(visible("slot_machine_attention_icon"));

    // Hiding the bottom bar hides every attention icon.
    params().mSlotMachineChipsCount = 5;
    // The attention icons sit under bottom_ui, and even with 5 chips the slot icon is expected off
    // once the bar is hidden.
    map->findNode("bottom_ui")->setVisible(false);
    map->update(0.016f);
    EXPECT_FALSE(visible("slot_machine_attention_icon"));
    EXPECT_FALSE(visible("achievement_attention_icon"));
    EXPECT_FALSE(visible("shop_attention_icon"));
}

TEST_F(MapInterfaceTest, TheShopOpensFromItsButtonAndItsIconFollowsWhatIsAffordable) {
    // Added before open() so that the shop window built by the interface finds its prices and its
    // layout.
    content.add("shop_config_xml", kShopPrices);
    content.addFile("shop_wnd_ui", "shop_wnd_ui.lua", kShopLayout);
    params().mEntitiesUpgrades.mTotemRed = 1;
    params().mCrystalsCount = 9;
    open();
    M3::ShopWnd* shop = map->getShopWnd();
    ASSERT_NE(shop, nullptr);
    ASSERT_NE(shop->getWidget(), nullptr);
    EXPECT_FALSE(shop->getWidget()->mShown) << "the shop starts hidden";
    // Like the map's handler names, the shop's upgrade command is expected not to stay registered.
    EXPECT_EQ(functions.findFunction("btnUpgradeClick"), nullptr);
    map->update(0.016f);
    EXPECT_FALSE(visible("shop_attention_icon")) << "one crystal short";
    params().mCrystalsCount = 10;
    map->update(0.016f);
    EXPECT_TRUE(visible("shop_attention_icon"));

    fire(map->getWidget(), "btn_shop");
    EXPECT_TRUE(shop->getWidget()->mShown);
    EXPECT_FALSE(log.contains("not available"));
    map->update(0.016f);
    map->renderWindows();

    // The open shop's own buttons take the player's clicks.
    fire(shop->getWidget()->findChild("slot1_btn"), "btn");
    EXPECT_EQ(params().mEntitiesUpgrades.mTotemRed, 2);
    EXPECT_EQ(params().mCrystalsCount, 0);
    map->update(0.016f);
    EXPECT_FALSE(visible("shop_attention_icon")) << "nothing left to afford";
    fire(shop->getWidget(), "btn_close");
    EXPECT_FALSE(shop->getWidget()->mShown);

    params().mCrystalsCount = 100;
    // With 100 crystals the shop is affordable, so only the hidden bottom bar keeps the icon off.
    map->findNode("bottom_ui")->setVisible(false);
    map->update(0.016f);
    EXPECT_FALSE(visible("shop_attention_icon")) << "no bottom bar, no icon";
}

TEST_F(MapInterfaceTest, AMissingInterfaceLayoutIsFatal) {
    BoardTest::Content empty;
    // With a second, empty Content in scope, building the interface is expected to fail fatally
    // with this message rather than carry on without its layout.
    KXTEST_EXPECT_FATAL(M3::MapInterface bare(&state), "Failed to load ui script map_interface_ui");
}

TEST_F(MapInterfaceTest, TheKeysWindowFlagShowsThePanelOnTheMap) {
    content.add("map_background_scene_xml", "<Scene>" + mapGroup("levels", mapGroup("level_1_1_lvl")) + "</Scene>");
    content.add("tutorial_level_icon_xml", "<Scene>" + mapGroup("unlocked") + "</Scene>");
    // Loading the map state builds its own interface, which is separate from the test's map
    // member; the keys panel starts hidden because mKeysWndEnable is still false.
    state.load();
    ASSERT_NE(state.getMapInterface(), nullptr);
    M3::MapInterface* loaded = state.getMapInterface();
    AE::ISceneNode* panel = loaded->findNode("keys_panel");
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->mVisible);
    params().mUnlocks.mKeysWndEnable = true;
    unsigned char flags[24] = {};
    flags[16] = 1;
    // Applying a flag array with the unlock flags set is expected to show the panel on the loaded
    // interface.
    state.getLevelSelectionMenu()->applyUnlocks(flags);
    EXPECT_TRUE(panel->mVisible);
    state.unload();
    // Unloading is expected to drop the interface so that no pointer to it remains.
    EXPECT_EQ(state.getMapInterface(), nullptr);
}

} // namespace
