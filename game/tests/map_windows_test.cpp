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
#include "scene/scene_node.h"
#include "scene/text_scene_node.h"
#include "test_support.h"
#include "ui/lex_binded_function_manager.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"
#include "ui/ui_widget_component.h"

#include <gtest/gtest.h>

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
        ui.registerComponentBuilder("HideCallbackComponent", new KX::UIWidgetComponentBuilder<M3::HideCallbackComponent>);
        content.addPlainLayouts({{"start_level_ui_ui", "StartLevelWnd"}});
        content.add("scroll_buttons_ui", "LeftScrollButton = { id = 'LeftScrollButton', class = 'UIWidget' }\n"
                                         "RightScrollButton = { id = 'RightScrollButton', class = 'UIWidget' }\n");
        content.add("map_room_1", roomScene());
        content.add("icon", "<Scene>" + group("unlocked") + group("key") + "</Scene>");
        content.add("super_mega_fucking_map_config_xml",
                    "<root><rooms><room name=\"map_room_1\"><maxOffset value=\"400\"/></room></rooms></root>");
        // Only some of the window's nodes exist: the rest are skipped.
        std::string nodes;
        for (const char* name : {"red_totem", "dynamite_bonus", "coins_bonus", "crystals_count_booster", "bomb_booster"}) {
            nodes += group(name, 0.0f, 0.0f, group(std::string(name) + "_icon"));
        }
        content.add("unlock_scene_xml", "<Scene>" + nodes + "</Scene>");
        content.add("entity_unlock_ui", window("EntityUnlockWnd", "unlock_scene_xml", "HideCallbackComponent"));
        content.add("unlocks_config_xml", "<root><unlock level=\"level_1_3_lvl\" unlock=\"CrystalsCountBooster\"/>"
                                          "<unlock level=\"level_1_4_lvl\" unlock=\"KeysWnd\"/>"
                                          "<unlock level=\"level_1_4_lvl\" unlock=\"BombBooster\"/></root>");
        unlocks.loadConfig();
        startProfiles();
    }
    ~MapWindowsTest() override {
        delete menu;
        delete profiles;
    }
    void startProfiles() {
        delete profiles;
        CaptureStdout();
        profiles = new M3::TolvaroProfileSystem;
        GetCapturedStdout();
    }
    M3::ProfileGameplayParams& params() { return profiles->getCurrentProfile()->mGamePlayParams; }
    void open() {
        delete menu;
        menu = new LevelSelectionMenu(&state);
        menu->mMapSceneName = "map_room_1";
        menu->mIconTemplateName = "icon";
        menu->load();
    }
    // Makes a level the furthest open one and wins it.
    void win(const std::string& level) {
        params().mLastUnlockedLevel = menu->findLevel(level)->getIndex();
        menu->onLevelWon(level);
    }
    EntityUnlockWnd& unlockWnd() { return *menu->getEntityUnlockWnd(); }
    bool shown(const char* node) { return M3::sceneOfWidget(unlockWnd().mWindow)->findChild(node)->mVisible; }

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

    win("level_1_10_lvl");
    EXPECT_TRUE(unlockWnd().mWindow->mShown);
    EXPECT_TRUE(shown("dynamite_bonus"));
    EXPECT_TRUE(shown("dynamite_bonus_icon")) << "a node shows with its children";
    for (const char* other : {"red_totem", "coins_bonus", "crystals_count_booster", "bomb_booster"}) {
        EXPECT_FALSE(shown(other)) << other;
    }
    EXPECT_EQ(menu->getLastAnimatedTemple(), -1) << "the temple waits for the window to close";
    EXPECT_EQ(params().mEntitiesUpgrades.mBonusDynamite, 1) << "the profile has it already";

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
    win("level_1_3_lvl");
    ASSERT_TRUE(unlockWnd().mWindow->mShown);
    EXPECT_TRUE(shown("crystals_count_booster"));
    EXPECT_FALSE(shown("dynamite_bonus"));
    EXPECT_EQ(unlockWnd().mFlags[18], 1);
    // A booster has no temple.
    unlockWnd().mWindow->hideOnOutsideClick();
    EXPECT_FALSE(unlockWnd().mWindow->mShown);
    EXPECT_EQ(menu->getLastAnimatedTemple(), -1);

    win("level_1_10_lvl");
    ASSERT_TRUE(unlockWnd().mWindow->mShown);
    unlockWnd().mWindow->hideOnOutsideClick();
    EXPECT_EQ(menu->getLastAnimatedTemple(), 1);
}

TEST_F(MapWindowsTest, WhichWinsOpenTheWindow) {
    open();
    // Nothing unlocked: no window.
    win("level_1_2_lvl");
    EXPECT_FALSE(unlockWnd().mWindow->mShown);
    // The keys window brings its own announcement, so its level's booster
    // unlock applies at once too.
    win("level_1_4_lvl");
    EXPECT_FALSE(unlockWnd().mWindow->mShown);
    EXPECT_TRUE(params().mUnlocks.mKeysWndEnable);
    EXPECT_TRUE(params().mUnlocks.mBombBooster);
}

TEST_F(MapWindowsTest, TheWindowComesOnceAndNotAgainAfterARestart) {
    open();
    win("level_1_10_lvl");
    unlockWnd().btnOkPressed();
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
    content.add("entity_unlock_ui", "Other = {}");
    KXTEST_EXPECT_FATAL(open(), "Failed to load UI table EntityUnlockWnd from entity_unlock_ui");
}

// ---------------------------------------------------------------- keys window

TEST_F(MapWindowsTest, TheKeysWindowShowsTheCollectedKeys) {
    std::string slots;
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
    content.add("kies_scene_xml", "<Scene>" + group("kies", 0.0f, 0.0f, group("slot1", 0.0f, 0.0f, group("key"))) + "</Scene>");
    content.add("kies_wnd_ui", window("KiesWnd", "kies_scene_xml"));
    M3::KiesWnd keys;
    params().mKeyCount = 0;
    keys.refresh();
    EXPECT_TRUE(M3::sceneOfWidget(keys.mWindow)->findChild("key")->mVisible) << "no \"key_panel\": nothing changes";

    content.add("kies_wnd_ui", "Other = {}");
    KXTEST_EXPECT_FATAL(M3::KiesWnd missing, "Failed to load UI table KiesWnd from kies_wnd_ui");
}

// ---------------------------------------------------------------- info window

TEST_F(MapWindowsTest, TheInfoWindowHasASliderOnlyWithAScroller) {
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

    content.add("info_scene_xml", "<Scene>" + text("text") + "</Scene>");
    M3::InfoWnd plain;
    ASSERT_NE(plain.mWindow, nullptr);
    EXPECT_EQ(plain.mSlider, nullptr);
}

// ---------------------------------------------------------------- shipped content

TEST(MapWindowsContent, TheShippedWindowsLoadWithEveryNodeTheirCodeLooksFor) {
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
    for (const EntityUnlockWnd::FlagNode& entry : EntityUnlockWnd::kNodes) {
        EXPECT_NE(scene->findChild(entry.mName), nullptr) << entry.mName;
    }
    ASSERT_EQ(unlock.mWindow->mComponents.size(), 1u);
    EXPECT_NE(static_cast<M3::HideCallbackComponent*>(unlock.mWindow->mComponents[0])->mOnHiddenByOutsideClick, nullptr);

    M3::KiesWnd keys;
    ASSERT_NE(keys.mWindow, nullptr);
    AE::ISceneNode* keyScene = M3::sceneOfWidget(keys.mWindow);
    ASSERT_NE(keyScene, nullptr);
    EXPECT_NE(keyScene->findChild("key_count"), nullptr);
    ASSERT_NE(keyScene->findChild("kies"), nullptr);
    for (AE::ISceneNode* slot : keyScene->findChild("kies")->getChildren()) {
        EXPECT_NE(slot->findChild("key"), nullptr);
    }

    M3::InfoWnd info;
    ASSERT_NE(info.mWindow, nullptr);
    EXPECT_NE(info.mSlider, nullptr);

    // The achievements window lists every shipped achievement with the
    // nodes its items fill.
    CaptureStdout();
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
    achiv.open();
    EXPECT_GT(static_cast<M3::VerticalScrollBehavior*>(achiv.mList->mBehavior)->mRangeEnd, 0.0f)
        << "the shipped list is longer than its view";
}

} // namespace
