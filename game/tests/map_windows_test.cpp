// The map's small windows: the entity-unlock window after a won level (which
// unlocks it shows, how it hands them back to the map, that it comes once),
// the keys window's count and the information window.
#include "board_test_support.h"
#include "shipped_ui_scope.h"
#include "window_scene_xml.h"

#include "game/powerups/booster_system.h"
#include "game/screens/achiv_wnd.h"
#include "game/screens/entity_unlock_wnd.h"
#include "game/widgets/hide_callback_component.h"
#include "game/widgets/info_wnd.h"
#include "game/screens/kies_wnd.h"
#include "game/screens/level_selection_menu.h"
#include "game/screens/map_level.h"
#include "game/screens/map_state.h"
#include "game/screens/shop_wnd.h"
#include "game/screens/start_level_ui.h"
#include "game/shell/kies_bounty_helper.h"
#include "game/widgets/progress_slider.h"
#include "game/screens/vertical_scroll_behavior.h"
#include "game/widgets/widget_component_helpers.h"
#include "game/shell/achivments_system.h"
#include "game/shell/map_message_dispatcher.h"
#include "game/shell/profile.h"
#include "game/shell/tolvaro_profile_system.h"
#include "game/shell/unlock_elements_manager.h"

#include "config_manager.h"
#include "file_system.h"
#include "sprite_manager.h"
#include "texture_manager.h"
#include "scene/marker.h"
#include "scene/scene_loader.h"
#include "scene/scene_node.h"
#include "scene/text_scene_node.h"
#include "test_support.h"
#include "ui/lex_binded_function_manager.h"
#include "ui/text_manager.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"
#include "ui/ui_widget_component.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cwctype>
#include <map>
#include <memory>

#include <string>
#include <vector>

namespace {

using M3::EntityUnlockWnd;
using M3::LevelSelectionMenu;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

using WindowXml::group;
using WindowXml::nodeText;
using WindowXml::text;
using WindowXml::window;

// One room of twelve levels on a line.
std::string roomScene() {
    std::string levels;
    for (int i = 1; i <= 12; ++i) {
        levels += group("level_1_" + std::to_string(i) + "_lvl", 100.0f * float(i), 300.0f);
    }
    return "<Scene>" + group("levels", 0.0f, 0.0f, levels) + "</Scene>";
}
class MapWindowsTest : public ::testing::Test {
protected:
    MapWindowsTest() {
        // The builder is registered before any layout loads, so the unlock window's layout, which
        // names HideCallbackComponent, can build that component when the menu loads it.
        ui.registerComponentBuilder("HideCallbackComponent", new KX::UIWidgetComponentBuilder<M3::HideCallbackComponent>);
        content.addPlainLayouts({{"start_level_ui_ui", "StartLevelWnd"}});
        content.add("scroll_buttons_ui", "LeftScrollButton = { id = 'LeftScrollButton', class = 'UIWidget' }\n"
                                         "RightScrollButton = { id = 'RightScrollButton', class = 'UIWidget' }\n");
        content.add("map_room_1", roomScene());
        content.add("icon", "<Scene>" + group("unlocked") + group("key") + "</Scene>");
        // Gives map_room_1 a maxOffset of 400; the room's scene comes from roomScene above, whose
        // name the menu is pointed at in open.
        content.add("super_mega_fucking_map_config_xml",
                    "<root><rooms><room name=\"map_room_1\"><maxOffset value=\"400\"/></room></rooms></root>");
        // Only some of the window's nodes exist: the rest are skipped.
        std::string nodes;
        // Each node gets a child named after it with "_icon", e.g.
        // dynamite_bonus/dynamite_bonus_icon, so the first test can check that a child shows with
        // its parent; the other nodes the window may look for are left out on purpose.
        for (const char* name : {"red_totem", "dynamite_bonus", "coins_bonus", "crystals_count_booster", "bomb_booster"}) {
            nodes += group(name, 0.0f, 0.0f, group(std::string(name) + "_icon"));
        }
        content.add("unlock_scene_xml", "<Scene>" + nodes + "</Scene>");
        content.add("entity_unlock_ui", window("EntityUnlockWnd", "unlock_scene_xml", "HideCallbackComponent"));
        // Level 3 unlocks one booster; level 4 unlocks both the keys window and a booster, which
        // the WhichWinsOpenTheWindow test uses to check that a keys-window unlock suppresses this
        // window.
        content.add("unlocks_config_xml", "<root><unlock level=\"level_1_3_lvl\" unlock=\"CrystalsCountBooster\"/>"
                                          "<unlock level=\"level_1_4_lvl\" unlock=\"KeysWnd\"/>"
                                          "<unlock level=\"level_1_4_lvl\" unlock=\"BombBooster\"/></root>");
        // Must run after the content above is added, since it reads unlocks_config_xml.
        unlocks.loadConfig();
        startProfiles();
    }
    // The destructor body runs before member destructors, so the menu and profiles are deleted
    // while ui, state and the managers they use still exist.
    ~MapWindowsTest() override {
        delete menu;
        delete profiles;
    }
    // Deletes any previous profile system first, so a second call acts as a restart that builds a
    // new one from what the user-data scope saved; stdout is captured and dropped so construction
    // output stays out of the test log.
    void startProfiles() {
        delete profiles;
        CaptureStdout();
        profiles = new M3::TolvaroProfileSystem;
        GetCapturedStdout();
    }
    // The tests read and write the current profile's gameplay fields through this reference, e.g.
    // mLastUnlockedLevel and mKeyCount.
    M3::ProfileGameplayParams& params() { return profiles->getCurrentProfile()->mGamePlayParams; }
    void open() {
        delete menu;
        // A new menu is built on each call, so calling open again after startProfiles rebuilds it
        // against the new profile system.
        menu = new LevelSelectionMenu(&state);
        menu->mMapSceneName = "map_room_1";
        menu->mIconTemplateName = "icon";
        // The scene and icon template names are set before load, which reads them.
        menu->load();
    }
    // Makes a level the furthest open one and wins it.
    void win(const std::string& level) {
        // Setting the frontier to the won level's own index is what makes onLevelWon count it as a
        // first win; calling onLevelWon without this, as the restart test does, shows no window.
        params().mLastUnlockedLevel = menu->findLevel(level)->getIndex();
        menu->onLevelWon(level);
    }
    EntityUnlockWnd& unlockWnd() { return *menu->getEntityUnlockWnd(); }
    // The node must exist in the unlock window's scene, since findChild's result is dereferenced
    // directly.
    bool shown(const char* node) { return M3::sceneOfWidget(unlockWnd().mWindow)->findChild(node)->mVisible; }

    // Members are built in this order, so the log capture and user-data scope exist before the
    // managers and the profile system, and are destroyed after them.
    KXTest::LogCapture log;
    KXTest::UserDataScope data;
    BoardTest::Content content;
    KX::LexBindedFunctionManager functions;
    KX::UIManager ui;
    M3::UnlockElementsManager unlocks;
    M3::MapMessageDispatcher messages;
    M3::BoosterSystem boosters;
    M3::TolvaroProfileSystem* profiles = nullptr;
    M3::MapState state;
    LevelSelectionMenu* menu = nullptr;
};

TEST_F(MapWindowsTest, AWonLevelAnnouncesItsUnlocksAndTheMapAppliesThemOnOk) {
    open();
    ASSERT_NE(menu->getEntityUnlockWnd(), nullptr);
    ASSERT_NE(unlockWnd().mWindow, nullptr);
    EXPECT_FALSE(unlockWnd().mWindow->mShown);

    // Level 10 has no entry in this fixture's unlock config, yet its win announces the dynamite
    // bonus.
    win("level_1_10_lvl");
    EXPECT_TRUE(unlockWnd().mWindow->mShown);
    EXPECT_TRUE(shown("dynamite_bonus"));
    EXPECT_TRUE(shown("dynamite_bonus_icon")) << "a node shows with its children";
    for (const char* other : {"red_totem", "coins_bonus", "crystals_count_booster", "bomb_booster"}) {
        EXPECT_FALSE(shown(other)) << other;
    }
    // -1 means no temple has been animated; the map waits until the window hands its unlocks back.
    EXPECT_EQ(menu->getLastAnimatedTemple(), -1) << "the temple waits for the window to close";
    EXPECT_EQ(params().mEntitiesUpgrades.mBonusDynamite, 1) << "the profile has it already";

    // Pressing OK hides the window and hands its flags to the map, which then animates temple 1
    // for the dynamite.
    unlockWnd().btnOkPressed();
    EXPECT_FALSE(unlockWnd().mWindow->mShown);
    EXPECT_EQ(menu->getLastAnimatedTemple(), 1) << "the dynamite temple";

    // The hand-back runs once: a late click outside changes nothing.
    menu->applyUnlocks(std::vector<unsigned char>(24, 0).data());
    unlockWnd().mWindow->hideOnOutsideClick();
    EXPECT_EQ(menu->getLastAnimatedTemple(), -1);
}

TEST_F(MapWindowsTest, AClickOutsideClosesLikeOk) {
    open();
    // Level 3 unlocks the crystals-count booster from the fixture's config.
    win("level_1_3_lvl");
    ASSERT_TRUE(unlockWnd().mWindow->mShown);
    EXPECT_TRUE(shown("crystals_count_booster"));
    EXPECT_FALSE(shown("dynamite_bonus"));
    // The flag at index 18 is the one set for the crystals-count booster.
    EXPECT_EQ(unlockWnd().mFlags[18], 1);
    // A booster has no temple.
    unlockWnd().mWindow->hideOnOutsideClick();
    EXPECT_FALSE(unlockWnd().mWindow->mShown);
    EXPECT_EQ(menu->getLastAnimatedTemple(), -1);

    // The same window opens again for a later win after a click outside closed it; this time the
    // click hands back the dynamite and temple 1 animates.
    win("level_1_10_lvl");
    ASSERT_TRUE(unlockWnd().mWindow->mShown);
    unlockWnd().mWindow->hideOnOutsideClick();
    EXPECT_EQ(menu->getLastAnimatedTemple(), 1);
}

TEST_F(MapWindowsTest, WhichWinsOpenTheWindow) {
    open();
    // Nothing unlocked: no window.
    win("level_1_2_lvl");
    // Level 2 has no entry in the unlock config, so nothing is announced.
    EXPECT_FALSE(unlockWnd().mWindow->mShown);
    // The keys window brings its own announcement, so its level's booster
    // unlock applies at once too.
    win("level_1_4_lvl");
    // Level 4's unlocks include KeysWnd, so this window stays hidden and both of that level's
    // unlocks are written to the profile straight away.
    EXPECT_FALSE(unlockWnd().mWindow->mShown);
    EXPECT_TRUE(params().mUnlocks.mKeysWndEnable);
    EXPECT_TRUE(params().mUnlocks.mBombBooster);
}

TEST_F(MapWindowsTest, TheWindowComesOnceAndNotAgainAfterARestart) {
    open();
    win("level_1_10_lvl");
    unlockWnd().btnOkPressed();
    // Winning level 10 moves the frontier one step on, to level 11's index.
    const int frontier = params().mLastUnlockedLevel;
    EXPECT_EQ(frontier, menu->findLevel("level_1_11_lvl")->getIndex());

    // Replaying the won level is no longer a win at the frontier.
    menu->onLevelWon("level_1_10_lvl");
    EXPECT_FALSE(unlockWnd().mWindow->mShown);

    // A fresh start reads the saved profile: the frontier moved on and the
    // dynamite is already unlocked.
    startProfiles();
    open();
    EXPECT_EQ(params().mLastUnlockedLevel, frontier);
    EXPECT_EQ(params().mEntitiesUpgrades.mBonusDynamite, 1);
    menu->onLevelWon("level_1_10_lvl");
    EXPECT_FALSE(unlockWnd().mWindow->mShown);
}

TEST_F(MapWindowsTest, AMissingUnlockLayoutIsFatal) {
    // The layout is replaced by a table without EntityUnlockWnd, so loading the menu must stop
    // with the quoted fatal message.
    content.add("entity_unlock_ui", "Other = {}");
    KXTEST_EXPECT_FATAL(open(), "Failed to load UI table EntityUnlockWnd from entity_unlock_ui");
}

// ---------------------------------------------------------------- keys window

TEST_F(MapWindowsTest, TheKeysWindowShowsTheCollectedKeys) {
    std::string slots;
    // Seven slots, each holding a frame and a key node, under one "kies" row.
    for (int i = 1; i <= 7; ++i) {
        slots += group("slot" + std::to_string(i), 0.0f, 0.0f, group("frame") + group("key"));
    }
    content.add("kies_scene_xml", "<Scene>" + group("key_panel", 0.0f, 0.0f, text("key_count")) + group("kies", 0.0f, 0.0f, slots) + "</Scene>");
    content.add("kies_wnd_ui", window("KiesWnd", "kies_scene_xml"));
    M3::KiesWnd keys;
    ASSERT_NE(keys.mWindow, nullptr);
    EXPECT_FALSE(keys.mWindow->mShown);
    AE::ISceneNode* scene = M3::sceneOfWidget(keys.mWindow);
    const struct {
        int count;
        const char* text;
        int lit;
    } cases[] = {{0, "0", 0}, {3, "3", 3}, {7, "7", 7}, {12, "12", 7}};
    for (const auto& c : cases) {
        params().mKeyCount = c.count;
        keys.refresh();
        EXPECT_EQ(nodeText(scene->findChild("key_count")), c.text);
        int lit = 0;
        // Slots are walked in order and a slot's key is visible only while its position is below
        // the count, so keys fill from the first slot; with 3 keys, slots 0 to 2 light and 3 to 6
        // stay dark.
        for (AE::ISceneNode* slot : scene->findChild("kies")->getChildren()) {
            const bool on = slot->findChild("key")->mVisible;
            EXPECT_EQ(on, lit < c.count) << "slot " << lit << " with " << c.count << " keys";
            lit += on ? 1 : 0;
        }
        EXPECT_EQ(lit, c.lit);
    }
    keys.show();
    EXPECT_TRUE(keys.mWindow->mShown);
    keys.btnClosePressed();
    EXPECT_FALSE(keys.mWindow->mShown);
}

TEST_F(MapWindowsTest, TheKeysWindowWithoutPanelLeavesItsNodesAndWithoutLayoutIsFatal) {
    // The scene has no "key_panel", so refresh leaves the one key node as it was loaded, visible
    // even with zero keys.
    content.add("kies_scene_xml", "<Scene>" + group("kies", 0.0f, 0.0f, group("slot1", 0.0f, 0.0f, group("key"))) + "</Scene>");
    content.add("kies_wnd_ui", window("KiesWnd", "kies_scene_xml"));
    M3::KiesWnd keys;
    params().mKeyCount = 0;
    keys.refresh();
    EXPECT_TRUE(M3::sceneOfWidget(keys.mWindow)->findChild("key")->mVisible) << "no \"key_panel\": nothing changes";

    // A layout without a KiesWnd table makes the constructor itself fail with the quoted message.
    content.add("kies_wnd_ui", "Other = {}");
    KXTEST_EXPECT_FATAL(M3::KiesWnd missing, "Failed to load UI table KiesWnd from kies_wnd_ui");
}

// ---------------------------------------------------------------- info window

TEST_F(MapWindowsTest, TheInfoWindowHasASliderOnlyWithAScroller) {
    // The slider is attached to the "scroller" node and runs vertically; "bk" is only a child of
    // that node.
    content.add("info_scene_xml", "<Scene>" + text("text") + group("scroller", 0.0f, 0.0f, group("bk")) + "</Scene>");
    content.add("info_wnd_ui", window("InfoWnd", "info_scene_xml"));
    M3::InfoWnd info;
    ASSERT_NE(info.mWindow, nullptr);
    ASSERT_NE(info.mSlider, nullptr);
    EXPECT_EQ(info.mSlider->mScene, M3::sceneOfWidget(info.mWindow)->findChild("scroller"));
    EXPECT_TRUE(info.mSlider->mVertical);
    EXPECT_FALSE(info.mOpen);
    info.show();
    EXPECT_TRUE(info.mOpen);
    EXPECT_TRUE(info.mWindow->mShown);
    info.btnCloseClick();
    EXPECT_FALSE(info.mOpen);
    EXPECT_FALSE(info.mWindow->mShown);

    // Only the scene changes here; the same layout, now loading a scene without a scroller, gives
    // a window with no slider.
    content.add("info_scene_xml", "<Scene>" + text("text") + "</Scene>");
    M3::InfoWnd plain;
    ASSERT_NE(plain.mWindow, nullptr);
    EXPECT_EQ(plain.mSlider, nullptr);
}

// ---------------------------------------------------------------- shipped content

TEST(MapWindowsContent, TheShippedWindowsLoadWithEveryNodeTheirCodeLooksFor) {
    // Checks the game's shipped files rather than the small test content, so a renamed node in a
    // shipped scene fails here.
    BoardTest::ShippedContentFiles content;
    // Sprites load their descriptions only: no texture is drawn here.
    KX::TextureManager textures;
    KX::SpriteManager<KX::Sprite> sprites;
    KX::LexBindedFunctionManager functions;
    KX::UIManager ui;
    ui.registerComponentBuilder("HideCallbackComponent", new KX::UIWidgetComponentBuilder<M3::HideCallbackComponent>);

    EntityUnlockWnd unlock;
    ASSERT_NE(unlock.mWindow, nullptr);
    AE::ISceneNode* scene = M3::sceneOfWidget(unlock.mWindow);
    ASSERT_NE(scene, nullptr);
    // Every name in the window's node table must be present in the shipped scene.
    for (const EntityUnlockWnd::FlagNode& entry : EntityUnlockWnd::kNodes) {
        EXPECT_NE(scene->findChild(entry.mName), nullptr) << entry.mName;
    }
    // The shipped layout must carry exactly one component, the hide callback, with its
    // outside-click handler set.
    ASSERT_EQ(unlock.mWindow->mComponents.size(), 1u);
    EXPECT_NE(static_cast<M3::HideCallbackComponent*>(unlock.mWindow->mComponents[0])->mOnHiddenByOutsideClick, nullptr);

    M3::KiesWnd keys;
    ASSERT_NE(keys.mWindow, nullptr);
    AE::ISceneNode* keyScene = M3::sceneOfWidget(keys.mWindow);
    ASSERT_NE(keyScene, nullptr);
    EXPECT_NE(keyScene->findChild("key_count"), nullptr);
    ASSERT_NE(keyScene->findChild("kies"), nullptr);
    // Every child of the shipped "kies" row must have a "key" node for refresh to toggle.
    for (AE::ISceneNode* slot : keyScene->findChild("kies")->getChildren()) {
        EXPECT_NE(slot->findChild("key"), nullptr);
    }

    M3::InfoWnd info;
    ASSERT_NE(info.mWindow, nullptr);
    EXPECT_NE(info.mSlider, nullptr);

    // The achievements window lists every shipped achievement with the
    // nodes its items fill.
    CaptureStdout();
    // The profile and achievement systems are built before the window so that it can list the
    // shipped achievements; their console output is dropped.
    M3::TolvaroProfileSystem profiles;
    M3::AchivmentsSystem achivments;
    GetCapturedStdout();
    M3::AchivWnd achiv;
    ASSERT_NE(achiv.mWindow, nullptr);
    ASSERT_NE(achiv.mRewardPopup, nullptr);
    ASSERT_NE(achiv.mList, nullptr);
    EXPECT_NE(achiv.mList->mScrollBar, nullptr);
    for (AE::ISceneNode* box : {achiv.mAllCheckbox, achiv.mCompletedCheckbox, achiv.mUncompletedCheckbox}) {
        ASSERT_NE(box, nullptr);
        EXPECT_NE(box->findChild("thumb"), nullptr);
    }
    // One list item per shipped achievement; the first item is then checked for each node the item
    // code fills.
    ASSERT_EQ(achiv.mList->mItems.size(), achivments.mAchivmentsList.size());
    ASSERT_FALSE(achiv.mList->mItems.empty());
    AE::ISceneNode* item = achiv.mList->mItems.front()->mNode;
    for (const char* name : {"title", "description", "parts", "part1", "enable", "progress_bar", "label", "take_bounty_btn",
                             "achivment_accomplished", "bounty", "bounty_value", "bounty_icon", "bounty_chips_value",
                             "bounty_chips_icon"}) {
        EXPECT_NE(item->findChild(name), nullptr) << name;
    }
    AE::ISceneNode* popup = M3::sceneOfWidget(achiv.mRewardPopup);
    ASSERT_NE(popup, nullptr);
    EXPECT_NE(popup->findChild("#award_text_0"), nullptr);
    EXPECT_NE(popup->findChild("#award_text_1"), nullptr);
    // After opening, a positive scroll range end means the shipped list is taller than its view.
    achiv.open();
    EXPECT_GT(static_cast<M3::VerticalScrollBehavior*>(achiv.mList->mBehavior)->mRangeEnd, 0.0f)
        << "the shipped list is longer than its view";
}

// A shipped scene file as its objects are written: the text key and the
// sprite table a node names.
struct SceneFile {
    // If the resource cannot be read, readFile returns non-zero and the document stays empty, so
    // every lookup gives an empty node and empty strings.
    pugi::xml_document document;
    explicit SceneFile(const char* resource) {
        char* bytes = nullptr;
        if (KX::FileSystem::instance()->readFile(resource, bytes) == 0) {
            document.load_string(bytes);
            // The buffer filled by readFile is released with delete[] once pugixml has parsed it.
            delete[] bytes;
        }
    }
    // Builds an XPath from a slash-separated path; "a/b" becomes
    // //Object[@name='a']/Childs/Object[@name='b'], so the first name may sit anywhere and each
    // later one must be a direct child under Childs.
    pugi::xml_node object(const std::string& path) const {
        std::string query;
        // The loop runs while from is not past the end; each step takes the text up to the next
        // slash, or to the end when none is left.
        for (size_t from = 0; from <= path.size();) {
            const size_t to = std::min(path.find('/', from), path.size());
            query += (query.empty() ? "//" : "/Childs/") + std::string("Object[@name='") + path.substr(from, to - from) + "']";
            from = to + 1;
        }
        return document.select_node(query.c_str()).node();
    }
    std::string textKey(const std::string& path) const {
        // The name's text key sits in the Text attribute of the object's Parameters child.
        return object(path).child("Parameters").attribute("Text").as_string();
    }
    // The picture is the sprite table named by the object's tablename attribute.
    std::string picture(const std::string& path) const { return object(path).attribute("tablename").as_string(); }
};

// Every power a player meets in the new-powers window, the start window and
// the shop goes by one name and one picture in each of them (and in the
// popups of the start window and the shop), and no two powers share a name.
TEST(MapWindowsContent, EveryPowerHasOneNameAndOnePictureWhereverItIsShown) {
    BoardTest::ShippedContentFiles content;
    KX::TextManager texts;
    texts.reload();
    const SceneFile unlock("entity_unlock_scene_xml");
    const SceneFile start("start_level_scene_xml");
    const SceneFile shop("shop_wnd_scene_xml");
    // For each power: its node in the unlock scene, its booster index in the start window and its
    // slot index in the shop, with null or -1 where it is not shown.
    const struct {
        const char* unlockNode; // null: not announced by a level
        int booster;            // kind in the start window, -1 none
        int shopSlot;           // upgrade index in the shop, -1 none
    } powers[] = {
        {"red_totem", -1, 0},          {"green_totem", -1, 1},         {"blue_totem", -1, 2},
        {"yellow_totem", -1, 3},       {"orange_totem", -1, 4},        {"purple_totem", -1, 5},
        {"white_totem", -1, 6},        {nullptr, -1, 7},               {nullptr, -1, 8},
        {nullptr, -1, 9},              {"dynamite_bonus", -1, 10},     {"color_bomb_bonus", -1, 11},
        {"coins_bonus", -1, 12},       {"time_bonus", -1, 13},         {"available_moves_bonus", -1, 14},
        {"lightning_bonus", -1, 15},   {"rush_mode_booster", 0, -1},   {"crystals_count_booster", 1, -1},
        {"crystal_points_booster", 2, -1}, {"time_booster", 3, -1},    {"bomb_booster", 4, -1},
        {"rush_mode_activator_booster", 5, -1}, {"crystal_collector_booster", 6, -1},
    };
    std::map<std::wstring, std::string> owners;
    for (const auto& power : powers) {
        // Where the power is shown: its name's text key and its picture.
        std::vector<std::pair<std::string, std::pair<std::string, std::string>>> shown;
        if (power.unlockNode) {
            const std::string node = power.unlockNode;
            shown.push_back({"new-powers window",
                             {unlock.textKey(node + "/" + node + "_text"), unlock.picture(node + "/" + node + "_icon")}});
        }
        if (power.booster >= 0) {
            // Booster b sits under node booster(b+1), e.g. booster 0 under booster1; shop slots
            // follow the same one-based rule.
            const std::string node = "booster_selection_panel/booster" + std::to_string(power.booster + 1);
            shown.push_back({"start window", {start.textKey(node + "/name"), start.picture(node + "/btn_select_booster")}});
            shown.push_back({"start window's popup", {M3::StartLevelUI::boosterTitleKey(power.booster), ""}});
        }
        if (power.shopSlot >= 0) {
            const std::string node = "slots/slot" + std::to_string(power.shopSlot + 1);
            shown.push_back({"shop", {shop.textKey(node + "/name"), shop.picture(node + "/icon")}});
            shown.push_back({"shop's popup", {M3::ShopWnd::titleKey(power.shopSlot), ""}});
        }
        // The first place in the list is the reference; for the dynamite bonus that is the
        // new-powers window, and the shop and its popup must then match it.
        const std::wstring name = texts.getText(shown.front().second.first);
        const std::string picture = shown.front().second.second;
        const std::string where = shown.front().first + " " + shown.front().second.first;
        // The text's presence is checked by comparing it with the "!ERROR!" text.
        EXPECT_NE(name, L"!ERROR!") << where;
        EXPECT_FALSE(picture.empty()) << where << " shows no picture";
        for (const auto& [place, keyAndPicture] : shown) {
            EXPECT_EQ(texts.getText(keyAndPicture.first), name) << place << " names " << where << " otherwise";
            if (!keyAndPicture.second.empty()) {
                EXPECT_EQ(keyAndPicture.second, picture) << place << " shows " << where << " otherwise";
            }
        }
        // Names are folded to lower case, so two powers whose names differ only in case still
        // count as sharing a name.
        std::wstring folded = name;
        std::transform(folded.begin(), folded.end(), folded.begin(), [](wchar_t c) { return wchar_t(std::towlower(wint_t(c))); });
        // emplace fails when the folded name is already owned, and its result points at the first
        // owner for the message.
        const auto [owner, added] = owners.emplace(folded, where);
        EXPECT_TRUE(added) << where << " has the name of " << owner->second;
    }
}

// The keys window, the map's key row, the finish window and every text on
// keys agree on how many keys open the bounty and on what it pays; the
// finish window says what is paid when the fifth key opens its box.
TEST(MapWindowsContent, EveryPlaceAgreesOnTheKeysTheBountyTakesAndWhatItPays) {
    BoardTest::ShippedContentFiles content;
    KX::TextureManager textures;
    KX::SpriteManager<KX::Sprite> sprites;
    KX::TextManager texts;
    texts.reload();
    // The rows, the number word and the texts below all use this one constant.
    constexpr int keys = M3::KiesBountyHelper::kKeysPerBounty;
    const struct {
        const char* scene;
        const char* row;
    } rows[] = {{"kies_wnd_scene_xml", "kies"}, {"map_interface_scene_xml", "kies"},
                {"finish_level_scene_xml", "kies"}, {"finish_level_scene_xml", "kies_icon"}};
    // Every key row in the keys window, the map interface and the finish window must have exactly
    // that many places.
    for (const auto& row : rows) {
        std::unique_ptr<AE::ISceneNode> scene(AE::loadScene(row.scene));
        ASSERT_NE(scene, nullptr) << row.scene;
        AE::ISceneNode* places = scene->findChild(row.row);
        ASSERT_NE(places, nullptr) << row.scene;
        EXPECT_EQ(int(places->getChildren().size()), keys) << row.scene << " " << row.row;
    }

    const wchar_t* const numbers[] = {L"no", L"one", L"two", L"three", L"four", L"five", L"six", L"seven"};
    // The words cover zero to seven, so the constant must stay below 8 to index them.
    static_assert(keys < 8, "a number word for the keys");
    // With five keys this looks for "five keys open", alongside the crystal and chip amounts
    // below.
    const std::wstring bounty = std::wstring(numbers[keys]) + L" keys open";
    const std::wstring crystals = std::to_wstring(M3::KiesBountyHelper::kBountyCrystals) + L" crystals";
    const std::wstring chips = std::to_wstring(M3::KiesBountyHelper::kBountyChips) + L" chips";
    for (const char* key : {"KEYS_TEXT", "HTP_PAGE8_TEXT", "TUTORIAL_KEYS", "END_KEY_BOUNTY"}) {
        std::wstring text = texts.getText(key);
        // Texts are lowered first, so the search ignores case.
        std::transform(text.begin(), text.end(), text.begin(), [](wchar_t c) { return wchar_t(std::towlower(wint_t(c))); });
        EXPECT_NE(text.find(bounty), std::wstring::npos) << key;
        EXPECT_NE(text.find(crystals), std::wstring::npos) << key;
        EXPECT_NE(text.find(chips), std::wstring::npos) << key;
    }

    // The bounty's text comes with the open box and goes with the closed one.
    std::unique_ptr<AE::ISceneNode> finish(AE::loadScene("finish_level_scene_xml"));
    ASSERT_NE(finish, nullptr);
    auto* said = dynamic_cast<AE::TextSceneNode*>(finish->findChild("bounty_text"));
    ASSERT_NE(said, nullptr);
    EXPECT_EQ(said->mText, L"END_KEY_BOUNTY") << "the text above";
    // Playing close, open, then close again checks both that the text appears with the open box
    // and that it goes away once the box closes after it.
    for (const char* marker : {"close_box", "open_box", "close_box"}) {
        AE::Marker* played = finish->getMarker(marker);
        ASSERT_NE(played, nullptr) << marker;
        played->play(true);
        // 48 steps of 1/24 s advance the scene two seconds.
        for (int frame = 0; frame < 48; ++frame) {
            finish->update(1.0f / 24.0f);
        }
        const bool open = std::string(marker) == "open_box";
        EXPECT_EQ(said->mVisible && said->getWorldColor().a() > 0, open) << marker;
    }
}

// The start window's first booster lesson (level 3) tells the player to pick
// a booster: one must be open by then, that is unlocked by a level won before.
TEST(MapWindowsContent, TheFirstBoosterLessonComesWithABoosterOpen) {
    BoardTest::ShippedContentFiles content;
    M3::UnlockElementsManager unlocks;
    unlocks.loadConfig();
    std::vector<std::string> open;
    for (const auto& [level, unlock] : unlocks.mUnlocks) {
        // Reads the number that follows the "level_1_" prefix, e.g. "level_1_2_lvl" gives
        // atoi("2_lvl"), which is 2.
        const int number = std::atoi(level.c_str() + std::string("level_1_").size());
        // Keeps unlocks from levels 1 and 2 whose name is longer than 7 characters and ends in
        // "Booster", e.g. BombBooster.
        if (number < 3 && unlock.size() > 7 && unlock.compare(unlock.size() - 7, 7, "Booster") == 0) {
            open.push_back(unlock);
        }
    }
    EXPECT_FALSE(open.empty()) << "level 3's lesson offers boosters that are all locked";
}

} // namespace
