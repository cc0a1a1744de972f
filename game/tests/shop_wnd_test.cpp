// The shop: its price list and what bad lists give, purchases step by step
// with their refusals, the save behind each purchase (and a failed save that
// must leave nothing half done), the slot pictures, buttons and crystal
// text, the all-bought message and the description popup. The layout and
// scene are small fixtures: three slots, "slot6" and "slot1" among them.
#include "board_test_support.h"
#include "shipped_ui_scope.h"

#include "game/screens/shop_wnd.h"
#include "game/screens/tutorial.h"
#include "game/shell/game_message.h"
#include "game/shell/game_message_dispatcher.h"
#include "game/shell/game_message_listener.h"
#include "game/shell/profile.h"
#include "game/shell/tolvaro_profile_system.h"
#include "system/win32/main_window.h"

#include "config_manager.h"
#include "file_system.h"
#include "function.h"
#include "scene/marker.h"
#include "scene/scene_node.h"
#include "scene/text_scene_node.h"
#include "test_support.h"
#include "ui/lex_binded_function_manager.h"
#include "ui/text_manager.h"
#include "ui/ui_button.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Two key frames, at 0 and 10, with the same position, unit scale and opaque white, and loop off.
// A marker over frames 0 to 10 therefore plays without moving the node away from (x, y).
// std::to_string of a float writes six decimals, so 600 becomes "600.000000".
std::string shopFrames(float x, float y) {
    const std::string at = "X=\"" + std::to_string(x) + "\" Y=\"" + std::to_string(y) + "\"";
    return "<frames loop=\"0\"><frame StartFrame=\"0\"><Attributes " + at +
           " scaleX=\"1\" scaleY=\"1\" R=\"1\" G=\"1\" B=\"1\" A=\"1\"/></frame><frame StartFrame=\"10\"><Attributes " +
           at + " scaleX=\"1\" scaleY=\"1\" R=\"1\" G=\"1\" B=\"1\" A=\"1\"/></frame></frames>";
}
// Static parameters share the frames' (x, y). Z and angle are 0, scale and color are 1, and the
// node is enabled. A slot's world position therefore comes only from the x and y given here and in
// its parents.
std::string shopParams(float x, float y) {
    return "<Parameters X=\"" + std::to_string(x) + "\" Y=\"" + std::to_string(y) +
           "\" Z=\"0\" angle=\"0\" scaleX=\"1\" scaleY=\"1\" R=\"1\" G=\"1\" B=\"1\" A=\"1\" Enable=\"1\"/>";
}
// Builds a Group at (x, y). The Childs element is written only when there are children, so a leaf
// group has none. The markers XML follows the children inside the same Object, so it belongs to
// this group.
std::string shopGroup(const std::string& name, const std::string& children = "", float x = 0.0f, float y = 0.0f,
                  const std::string& marks = "") {
    return "<Object type=\"Group\" name=\"" + name + "\">" + shopParams(x, y) + shopFrames(x, y) +
           (children.empty() ? "" : "<Childs>" + children + "</Childs>") + marks + "</Object>";
}
// A text node 100 by 20.
std::string shopText(const std::string& name, float x = 0.0f, float y = 0.0f) {
    // LocaleEnable is 0. The popup test reads the raw keys it sets, such as
    // "SHOP_TITLE_GREEN_TOTEM", back from these nodes.
    return "<Object type=\"Text\" name=\"" + name + "\" filename=\"no_font\"><Parameters X=\"" + std::to_string(x) +
           "\" Y=\"" + std::to_string(y) +
           "\" Z=\"0\" angle=\"0\" scaleX=\"1\" scaleY=\"1\" R=\"1\" G=\"1\" B=\"1\" A=\"1\" Enable=\"1\" Text=\"\" "
           "LocaleEnable=\"0\" TextAreaX=\"100\" TextAreaY=\"20\" HAlign=\"1\" VAlign=\"1\" PixelPrec=\"1\" "
           "MaxChar=\"-1\"/>" +
           shopFrames(x, y) + "</Object>";
}
// Each named marker plays the one named node over frames 0 to 10. For example, markers({"show",
// "hide"}, "title") gives two markers that both drive "title".
std::string markers(const std::vector<std::string>& names, const std::string& node) {
    std::string out = "<markers>";
    for (const std::string& name : names) {
        out += "<marker name=\"" + name + "\"><playList><entry name=\"" + node +
               "\" from=\"0\" to=\"10\"/></playList></marker>";
    }
    return out + "</markers>";
}
// A slot at (x, y): level pips, the button picture, the price and the icon
// (100 by 20 at the slot's corner).
std::string slot(const std::string& name, float x, float y) {
    // The six markers sit on the slot group, where the shop and the tests look them up with
    // findMarker, but each plays the icon. The price text lies 30 below the slot's corner, and the
    // pips sit in "enabled" as pip0 to pip3, one for each level.
    return shopGroup(name,
                 shopGroup("enabled", shopGroup("pip0") + shopGroup("pip1") + shopGroup("pip2") + shopGroup("pip3")) +
                     shopGroup("upgrade_btn", shopGroup("picture")) + shopText("cost_text", 0, 30) + shopText("icon"),
                 x, y, markers({"lock", "level_1", "level_2", "level_3", "level_4", "upgrade"}, "icon"));
}
// Slots appear in the same order as the price list: slot3 at (100, 100), slot6 at (600, 100) and
// slot1 at (600, 300). The crystal text is a sibling of "slots" under the scene root, so the
// display test reaches it through two getParent calls.
std::string sceneXml() {
    return "<?xml version=\"1.0\"?><Scene>" + shopText("cristals_text", 500, 10) +
           shopGroup("slots", slot("slot3", 100, 100) + slot("slot6", 600, 100) + slot("slot1", 600, 300)) +
           shopGroup("popup_wnd", shopText("title") + shopText("desc", 0, 30), 0, 0, markers({"show", "hide"}, "title")) +
           "</Scene>";
}
// The holder widget is "<slot>_btn", and its child button "btn" runs btnUpgradeClick with the
// number after the colon. For example, buttonHolder("slot6", 1) binds btnUpgradeClick:1. The
// trailing comma lets holders be concatenated inside one Lua table.
std::string buttonHolder(const std::string& slotName, int index) {
    return "{ id = '" + slotName + "_btn', class = 'UIWidget', childs = { { id = 'btn', class = 'UIButton' } }, "
           "events = { { element = 'btn', slot = 'clicked', command = 'btnUpgradeClick:" +
           std::to_string(index) + "' } } },";
}
// The window is a UISceneNode over "shop_wnd_scene_xml". The buttons get indices 0, 1 and 2 in the
// same order as the scene's slots and the price list, so a button's index picks its price record.
std::string layout() {
    return "ShopWnd = { id = 'ShopWnd', class = 'UISceneNode', scene = 'shop_wnd_scene_xml', childs = { "
           "{ id = 'btn_close', class = 'UIButton' }, " +
           buttonHolder("slot3", 0) + buttonHolder("slot6", 1) + buttonHolder("slot1", 2) +
           " }, events = { { element = 'btn_close', slot = 'clicked', command = 'btnCloseClick' } } }\n";
}
// The prices are slot3 at 30/60/120, slot6 at 0x10 = 16 then 20/40, and slot1 at 5 for every step.
// Because slot6 starts at 16, the affordability test refuses 15 crystals and accepts exactly 16.
const char* const kPrices = "<root><SlotPrice slot=\"slot3\" price=\"30\" price1=\"60\" price2=\"120\"/>"
                            "<SlotPrice slot=\"slot6\" price=\"0x10\" price1=\"20\" price2=\"40\"/>"
                            "<SlotPrice slot=\"slot1\" price=\"5\" price1=\"5\" price2=\"5\"/></root>";

// Records the type of each message it hears, in arrival order. The all-bought test compares the
// whole list, so a repeated message would show up as a second entry.
class BusLog : public M3::IGameMessageListener {
public:
    // Only the type is kept; the message is not changed.
    void onGameMessage(M3::GameMessage& message) override { mTypes.push_back(message.mType); }
    std::vector<int32_t> mTypes;
};

class ShopTest : public testing::Test {
protected:
    // Main window state is reset so that nothing from an earlier test carries over. The members,
    // including the user data scope, are built before this body runs, so the profile system reads
    // and writes the throwaway folder. Its console output is captured and discarded.
    ShopTest() {
        mainWindowState() = MainWindowState();
        CaptureStdout();
        profiles = std::make_unique<M3::TolvaroProfileSystem>();
        GetCapturedStdout();
        bus.subscribe(&heard);
    }
    // Resets main window state again, so the next test starts from defaults.
    ~ShopTest() override { mainWindowState() = MainWindowState(); }

    // Registers the price list, the scene and the Lua layout. ShopWnd reads these when it is
    // constructed, so addWindow must come first. A test that constructs without the layout hits a
    // fatal error.
    void addWindow(const char* prices = kPrices) {
        content.add("shop_config_xml", prices);
        content.add("shop_wnd_scene_xml", sceneXml());
        content.addFile("shop_wnd_ui", "shop_wnd_ui.lua", layout());
    }
    // Both accessors go through profiles on every call, so they still reach the current profile
    // after savedRedTotemAndCrystals replaces the system.
    M3::ProfileGameplayParams& params() { return profiles->getCurrentProfile()->mGamePlayParams; }
    M3::ProfileGameplayParams::EntitiesUpgrades& upgrades() { return params().mEntitiesUpgrades; }
    // The profiles list file in the user data folder. The purchase test compares its bytes before
    // and after a buy.
    std::string listFile() const {
        std::string folder;
        KX::FileSystem::checkInstance()->getUserDataFolder(folder);
        return folder + "profiles_list.dat";
    }
    // The upgrade levels and crystals a fresh profile system reads back.
    std::pair<int, int> savedRedTotemAndCrystals() {
        // The old system is destroyed first, so the new one loads from the saved file. The pair
        // returned is therefore what was written, not what was in memory.
        profiles.reset();
        CaptureStdout();
        profiles = std::make_unique<M3::TolvaroProfileSystem>();
        GetCapturedStdout();
        return {upgrades().mTotemRed, params().mCrystalsCount};
    }
    // Returns the scene node bound to the slot record at index, in price-list order.
    AE::ISceneNode* slotNode(M3::ShopWnd& shop, int index) { return shop.getSlots()[size_t(index)].mNode; }
    bool playing(AE::ISceneNode* node, const char* marker) {
        // A null node or a missing marker counts as not playing, so an unbound slot fails the
        // check instead of crashing.
        AE::Marker* m = node ? node->findMarker(marker) : nullptr;
        return m && m->mState == AE::Marker::Playing;
    }
    // dynamic_cast yields null for a null node or a non-text node. The placeholder "<no text
    // node>" then makes the comparison fail with a readable value.
    std::string textOf(AE::ISceneNode* node) {
        auto* label = dynamic_cast<AE::TextSceneNode*>(node);
        // Narrows each wide character one by one. This is enough for the digits and ASCII keys
        // these tests compare.
        return label ? std::string(label->mText.begin(), label->mText.end()) : "<no text node>";
    }

    // Members are built in this order and destroyed in reverse. The profile system therefore goes
    // first, while the user folder, content and managers still exist.
    KXTest::LogCapture logs;
    KXTest::UserDataScope user;
    BoardTest::Content content;
    KX::LexBindedFunctionManager functions;
    KX::UIManager uiManager;
    M3::GameMessageDispatcher bus;
    BusLog heard;
    std::unique_ptr<M3::TolvaroProfileSystem> profiles;
};

// The list holds four elements. The slot3 record keeps its three prices. "Other" still yields
// slot6, with 0x1F read as 31 and the missing price1 as 0. The bare slot1 record has every price
// 0, and Intro and the comment add no record.
TEST_F(ShopTest, ThePriceListIsReadInOrderWithHexAndMissingPricesAsZero) {
    addWindow("<root><Intro/><SlotPrice slot=\"slot3\" price=\"30\" price1=\"60\" price2=\"120\"/>"
              "<Other slot=\"slot6\" price=\"0x1F\"/><!-- note --><SlotPrice slot=\"slot1\"/></root>");
    M3::ShopWnd shop;
    ASSERT_EQ(shop.getSlots().size(), 3u);
    EXPECT_EQ(shop.getSlots()[0].mName, "slot3");
    EXPECT_EQ(shop.getSlots()[1].mName, "slot6");
    EXPECT_EQ(shop.getSlots()[1].mPrice, 31);
    EXPECT_EQ(shop.getSlots()[1].mPrice1, 0);
    EXPECT_EQ(shop.getSlots()[2].mPrice2, 0);
    const M3::ShopWnd::SlotRecord& first = shop.getSlots()[0];
    // priceAt takes the current level: level 1 costs price, level 2 price1 and level 3 price2.
    // Level 0 (locked) and level 4 (top) cost 0.
    EXPECT_EQ(M3::ShopWnd::priceAt(first, 1), 30);
    EXPECT_EQ(M3::ShopWnd::priceAt(first, 2), 60);
    EXPECT_EQ(M3::ShopWnd::priceAt(first, 3), 120);
    EXPECT_EQ(M3::ShopWnd::priceAt(first, 0), 0);
    EXPECT_EQ(M3::ShopWnd::priceAt(first, 4), 0);
    // Every slot is bound to its scene node and button.
    for (const M3::ShopWnd::SlotRecord& record : shop.getSlots()) {
        EXPECT_NE(record.mNode, nullptr) << record.mName;
        EXPECT_NE(record.mButton, nullptr) << record.mName;
    }
    // The click commands are not registered in the shared function manager.
    EXPECT_EQ(functions.findFunction("btnUpgradeClick"), nullptr) << "the window keeps its own bindings";
    KX::UIWidget* widget = shop.getWidget();
    // A second init keeps the widget it already has.
    shop.init();
    EXPECT_EQ(shop.getWidget(), widget) << "a second init loads nothing again";
    ASSERT_NE(shop.getWidget(), nullptr);
    EXPECT_EQ(shop.getWidget()->getCurrentStateName(), "onHide") << "created hidden";

}

// The bad lists are a truncated document, a list without SlotPrice records, and a different root.
// Each leaves no slots. Even with 1000 crystals and red at level 1, nothing is bought and no
// crystals move.
TEST_F(ShopTest, BadPriceListsSellNothingAndSaySo) {
    addWindow();
    M3::ShopWnd shop;
    for (const char* bytes : {"<root><SlotPrice slot=", "<root><Price slot=\"slot1\" price=\"1\"/></root>", "<other/>"}) {
        shop.loadConfig(bytes, std::strlen(bytes));
        EXPECT_TRUE(shop.getSlots().empty()) << bytes;
        params().mCrystalsCount = 1000;
        upgrades().mTotemRed = 1;
        EXPECT_FALSE(shop.canBuyAnything());
        EXPECT_FALSE(shop.upgrade(0));
        EXPECT_EQ(params().mCrystalsCount, 1000);
    }

    // More than sixteen records: the rest are dropped.
    std::string many = "<root>";
    // Twenty records named slot1 to slot20; only the first sixteen are kept.
    for (int i = 0; i < 20; ++i) {
        many += "<SlotPrice slot=\"slot" + std::to_string(i + 1) + "\" price=\"1\"/>";
    }
    many += "</root>";
    shop.loadConfig(many.data(), many.size());
    EXPECT_EQ(shop.getSlots().size(), 16u);

    // A negative price would pay the player: that step is not sold.
    const char* negative = "<root><SlotPrice slot=\"slot3\" price=\"-50\" price1=\"10\"/></root>";
    // The error is logged, and the step is refused even at 0 crystals. A price of -50 would
    // otherwise leave the player at 50.
    shop.loadConfig(negative, std::strlen(negative));
    EXPECT_TRUE(logs.contains("[ERROR] shop_config_xml: slot slot3 has the negative price -50; that step is not sold"));
    params().mCrystalsCount = 0;
    upgrades().mTotemRed = 1;
    EXPECT_FALSE(shop.isAffordable(0));
    EXPECT_FALSE(shop.upgrade(0));
    EXPECT_EQ(params().mCrystalsCount, 0);
    EXPECT_EQ(upgrades().mTotemRed, 1);

    // A button whose slot the price list does not reach buys nothing.
    const char* one = "<root><SlotPrice slot=\"slot1\" price=\"10\"/></root>";
    // Only index 0 exists now. Green (index 1) and lightning (index 15) are set to level 1 so that
    // they would be buyable if the index were honored. Index 15 is inside the sixteen-slot limit
    // but beyond this one-record list.
    shop.loadConfig(one, std::strlen(one));
    params().mCrystalsCount = 1000;
    upgrades().mTotemGreen = 1;
    upgrades().mBonusLightning = 1;
    for (int index : {-1, 1, 15, 16}) {
        EXPECT_FALSE(shop.isAffordable(index)) << index;
        shop.btnUpgradeClick(index);
    }
    EXPECT_EQ(params().mCrystalsCount, 1000);
    EXPECT_EQ(upgrades().mTotemGreen, 1);
    EXPECT_EQ(upgrades().mBonusLightning, 1);
}

TEST_F(ShopTest, AMissingPriceListLeavesAShopThatSellsNothingAndAMissingLayoutIsFatal) {
    // Without the layout, constructing the window is fatal. Without the price list it is not: the
    // shop that follows has no slots, yet showing it and moving the popup still work.
    KXTEST_EXPECT_FATAL(M3::ShopWnd bare, "Failed to load ui script shop_wnd_ui");
    content.add("shop_wnd_scene_xml", sceneXml());
    content.addFile("shop_wnd_ui", "shop_wnd_ui.lua", layout());
    M3::ShopWnd shop;
    EXPECT_TRUE(shop.getSlots().empty());
    params().mCrystalsCount = 500;
    upgrades().mTotemRed = 1;
    shop.show();
    shop.updatePopupAt(10, 10);
    EXPECT_FALSE(shop.canBuyAnything());
    EXPECT_FALSE(shop.upgrade(0));
    EXPECT_EQ(params().mCrystalsCount, 500);
}

// There are 217 crystals at red level 1. The buys cost 30, 60 and 120, leaving 187, 127 and then
// 7. The "upgrade" marker plays after each buy.
TEST_F(ShopTest, PurchasesClimbTheLevelsAtTheirPricesAndAreSaved) {
    addWindow();
    upgrades().mTotemRed = 1;
    params().mCrystalsCount = 30 + 60 + 120 + 7;
    M3::ShopWnd shop;
    shop.show();
    EXPECT_TRUE(shop.canBuyAnything());
    const int expected[][2] = {{2, 60 + 120 + 7}, {3, 120 + 7}, {4, 7}};
    for (const auto& step : expected) {
        EXPECT_TRUE(shop.upgrade(0));
        EXPECT_EQ(upgrades().mTotemRed, step[0]);
        EXPECT_EQ(params().mCrystalsCount, step[1]);
        EXPECT_TRUE(playing(slotNode(shop, 0), "upgrade"));
    }
    // Level 4 is the top: nothing more is sold.
    EXPECT_FALSE(shop.upgrade(0));
    EXPECT_EQ(params().mCrystalsCount, 7);
    CaptureStdout();
    // Only this save writes the file, and the fresh system below must read back level 4 and 7
    // crystals.
    ASSERT_TRUE(profiles->saveProfilesList());
    GetCapturedStdout();
    EXPECT_EQ(savedRedTotemAndCrystals(), (std::pair<int, int>(4, 7)));
}

// 15 crystals are one short of slot6's 16. Exactly 16 buys and leaves 0.
TEST_F(ShopTest, TooFewCrystalsOrALockedUpgradeRefuseAndExactlyThePriceIsEnough) {
    addWindow();
    M3::ShopWnd shop;
    // Upgrade 1 is the green totem: slot6 at 16, 20 and 40.
    upgrades().mTotemGreen = 1;
    params().mCrystalsCount = 15;
    EXPECT_FALSE(shop.isAffordable(1));
    EXPECT_FALSE(shop.canBuyAnything());
    shop.btnUpgradeClick(1);
    EXPECT_EQ(upgrades().mTotemGreen, 1);
    EXPECT_EQ(params().mCrystalsCount, 15);

    params().mCrystalsCount = 16;
    EXPECT_TRUE(shop.canBuyAnything());
    shop.btnUpgradeClick(1);
    EXPECT_EQ(upgrades().mTotemGreen, 2);
    EXPECT_EQ(params().mCrystalsCount, 0);

    // A locked upgrade (level 0) costs nothing and stays locked; so do levels
    // a damaged save might hold, and slots the list does not have.
    params().mCrystalsCount = 1000;
    // Index 2 is slot1 at 5 crystals with blue. A level of 0, -3, 5 or 99 buys nothing and keeps
    // the level. Index 3 is past the three records.
    for (int bad : {0, -3, 5, 99}) {
        upgrades().mTotemBlue = bad;
        shop.btnUpgradeClick(2);
        EXPECT_EQ(upgrades().mTotemBlue, bad);
    }
    shop.btnUpgradeClick(3);
    shop.btnUpgradeClick(-1);
    shop.btnUpgradeClick(99);
    EXPECT_EQ(params().mCrystalsCount, 1000);
}

// The save is taken first so the file exists. The buy from level 2 costs price1 = 60, leaving 100
// - 60 = 40. The file bytes stay as they were until saveProfilesList runs again.
TEST_F(ShopTest, APurchaseChangesTheProfileAndLeavesTheFileToTheNextSave) {
    addWindow();
    upgrades().mTotemRed = 2;
    params().mCrystalsCount = 100;
    CaptureStdout();
    ASSERT_TRUE(profiles->saveProfilesList());
    GetCapturedStdout();
    const std::string before = KXTest::readFile(listFile());
    ASSERT_FALSE(before.empty());
    M3::ShopWnd shop;
    shop.show();

    EXPECT_TRUE(shop.upgrade(0));
    EXPECT_EQ(upgrades().mTotemRed, 3);
    EXPECT_EQ(params().mCrystalsCount, 40);
    EXPECT_EQ(KXTest::readFile(listFile()), before);

    CaptureStdout();
    ASSERT_TRUE(profiles->saveProfilesList());
    GetCapturedStdout();
    EXPECT_EQ(savedRedTotemAndCrystals(), (std::pair<int, int>(3, 40)));
}

// Red is locked, green is at level 2 with price1 = 20 next, and blue is at the top, level 4. 19
// crystals is one short of green's step.
TEST_F(ShopTest, SlotsShowTheirLevelPriceAndButtonAndTheCrystals) {
    addWindow();
    upgrades().mTotemRed = 0;   // slot3: locked
    upgrades().mTotemGreen = 2; // slot6: 20 for the next step
    upgrades().mTotemBlue = 4;  // slot1: all bought
    params().mCrystalsCount = 19;
    M3::ShopWnd shop;
    shop.show();
    ASSERT_NE(shop.getWidget(), nullptr);

    AE::ISceneNode* locked = slotNode(shop, 0);
    ASSERT_NE(locked, nullptr);
    EXPECT_TRUE(playing(locked, "lock"));
    EXPECT_FALSE(locked->findChild("upgrade_btn")->mVisible);
    EXPECT_FALSE(locked->findChild("cost_text")->mVisible);
    // A locked slot hides every pip. The level-2 slot below shows pips 0 and 1, and the top slot
    // shows pip 3.
    for (AE::ISceneNode* pip : locked->findChild("enabled")->getChildren()) {
        EXPECT_FALSE(pip->mVisible);
    }

    AE::ISceneNode* second = slotNode(shop, 1);
    EXPECT_TRUE(playing(second, "level_2"));
    EXPECT_FALSE(playing(second, "lock"));
    const std::vector<AE::ISceneNode*>& pips = second->findChild("enabled")->getChildren();
    ASSERT_EQ(pips.size(), 4u);
    EXPECT_TRUE(pips[0]->mVisible);
    EXPECT_TRUE(pips[1]->mVisible);
    EXPECT_FALSE(pips[2]->mVisible);
    EXPECT_FALSE(pips[3]->mVisible);
    EXPECT_TRUE(second->findChild("upgrade_btn")->mVisible);
    EXPECT_TRUE(second->findChild("cost_text")->mVisible);
    EXPECT_EQ(textOf(second->findChild("cost_text")), "20");

    AE::ISceneNode* top = slotNode(shop, 2);
    EXPECT_TRUE(playing(top, "level_4"));
    EXPECT_FALSE(top->findChild("upgrade_btn")->mVisible);
    EXPECT_FALSE(top->findChild("cost_text")->mVisible);
    EXPECT_TRUE(top->findChild("enabled")->getChildren()[3]->mVisible);

    // The slot's parent is "slots" and its parent is the scene root, which holds "cristals_text".
    EXPECT_EQ(textOf(shop.getWidget() ? shop.getSlots()[0].mNode->getParent()->getParent()->findChild(
                                            "cristals_text")
                                      : nullptr),
              "19");

    // One crystal short: every button is off and its picture half strong.
    for (const M3::ShopWnd::SlotRecord& record : shop.getSlots()) {
        ASSERT_NE(record.mButton, nullptr);
        EXPECT_FALSE(record.mButton->mEnabled) << record.mName;
        // Every button's picture is at alpha 0.5, the locked and top slots included.
        EXPECT_NEAR(record.mNode->findChild("upgrade_btn")->mColor.af(), 0.5f, 0.01f);
    }
    params().mCrystalsCount = 20;
    // With 20 crystals, only slot6's step is affordable. Slot3 stays off because it is locked.
    shop.refreshButtons();
    EXPECT_TRUE(shop.getSlots()[1].mButton->mEnabled);
    EXPECT_NEAR(second->findChild("upgrade_btn")->mColor.af(), 1.0f, 0.01f);
    EXPECT_FALSE(shop.getSlots()[0].mButton->mEnabled);

    // A click on the button buys through the layout's binding.
    auto* button = dynamic_cast<KX::UIButton*>(shop.getSlots()[1].mButton);
    ASSERT_NE(button, nullptr);
    ASSERT_FALSE(button->mClickedHandlers.empty());
    // Runs the layout's handler, btnUpgradeClick:1. The buy of 20 leaves 0 crystals. The next
    // price, price2 = 40, replaces the cost text, and the button turns off because 0 < 40.
    button->mClickedHandlers.front()->invoke();
    EXPECT_EQ(upgrades().mTotemGreen, 3);
    EXPECT_EQ(params().mCrystalsCount, 0);
    EXPECT_TRUE(playing(second, "level_3"));
    EXPECT_TRUE(playing(second, "upgrade"));
    EXPECT_EQ(textOf(second->findChild("cost_text")), "40");
    EXPECT_FALSE(button->mEnabled);
}

TEST_F(ShopTest, WhenEveryUpgradeIsBoughtShowingTheShopSaysSoOnTheBus) {
    addWindow();
    M3::ShopWnd shop;
    M3::ProfileGameplayParams::EntitiesUpgrades& u = upgrades();
    // The sixteen levels, in the fixed order that titleKey follows: index 0 is red and index 15 is
    // lightning.
    int32_t* all[] = {&u.mTotemRed,        &u.mTotemGreen,           &u.mTotemBlue,     &u.mTotemYellow,
                      &u.mTotemOrange,     &u.mTotemPurple,          &u.mTotemWhite,    &u.mEntitySuperMode,
                      &u.mEntityMaxCrystalsOnField, &u.mEntityScoresPerCrystal, &u.mBonusDynamite,
                      &u.mBonusColorBomb,  &u.mBonusCoins,           &u.mBonusTime,     &u.mBonusAvailableMoves,
                      &u.mBonusLightning};
    for (int32_t* level : all) {
        *level = 4;
    }
    // One level below the top is enough to keep the message unsent.
    u.mBonusLightning = 3;
    shop.show();
    EXPECT_TRUE(heard.mTypes.empty());
    u.mBonusLightning = 4;
    shop.show();
    // Two shows produce exactly one message, sent by the show that finds all sixteen at level 4.
    EXPECT_EQ(heard.mTypes, (std::vector<int32_t>{M3::AllUpgradesBought}));
}

// Red is locked, so its description is the unavailable one. Green is at level 3, so its
// description key ends in _3.
TEST_F(ShopTest, ThePopupFollowsTheIconUnderTheMouseAndHidesOnceWhenLeft) {
    addWindow();
    upgrades().mTotemRed = 0;
    upgrades().mTotemGreen = 3;
    M3::ShopWnd shop;
    shop.show();
    AE::ISceneNode* popup = shop.getPopup();
    ASSERT_NE(popup, nullptr);
    AE::ISceneNode* title = popup->findChild("title");
    AE::ISceneNode* desc = popup->findChild("desc");
    EXPECT_EQ(shop.isPopupHidden(), 1);
    // The frame's update places the slots.
    AE::ISceneNode* sceneRoot = popup->getParent();
    ASSERT_NE(sceneRoot, nullptr);
    // Until this update, the slots have no world positions for the hit test to use.
    sceneRoot->update(0.0f);

    // slot6's icon lies at (600, 100).
    shop.updatePopupAt(610, 115);
    EXPECT_EQ(shop.isPopupHidden(), 0);
    EXPECT_TRUE(playing(popup, "show"));
    EXPECT_FLOAT_EQ(popup->mScaleX, -1.0f) << "slot6 opens to the left";
    EXPECT_LT(title->mScaleX, 0.0f);
    EXPECT_LT(desc->mScaleX, 0.0f);
    EXPECT_FLOAT_EQ(popup->mWorldPosition.x, 610.0f);
    EXPECT_FLOAT_EQ(popup->mWorldPosition.y, 115.0f);
    EXPECT_EQ(textOf(title), "SHOP_TITLE_GREEN_TOTEM");
    EXPECT_EQ(textOf(desc), "SHOP_DESC_GREEN_TOTEM_3");

    // slot3 is not mirrored and its upgrade is locked; the icon's edge counts.
    shop.updatePopupAt(100, 100);
    EXPECT_FLOAT_EQ(popup->mScaleX, 1.0f);
    EXPECT_GT(title->mScaleX, 0.0f);
    EXPECT_GT(desc->mScaleX, 0.0f);
    EXPECT_EQ(textOf(title), "SHOP_TITLE_RED_TOTEM");
    EXPECT_EQ(textOf(desc), "SHOP_DESC_UNAVAIL");

    // Off every icon: "hide" plays once.
    shop.updatePopupAt(50, 50);
    EXPECT_EQ(shop.isPopupHidden(), 1);
    EXPECT_TRUE(playing(popup, "hide"));
    EXPECT_FALSE(playing(popup, "show"));
    // Once "hide" is stopped, a second move off the icons does not start it again, because the
    // popup is already hidden.
    popup->findMarker("hide")->stop(true);
    shop.updatePopupAt(50, 50);
    EXPECT_FALSE(playing(popup, "hide"));

    // slot1 is mirrored too.
    shop.updatePopupAt(650, 310);
    EXPECT_FLOAT_EQ(popup->mScaleX, -1.0f);
    EXPECT_EQ(textOf(title), "SHOP_TITLE_BLUE_TOTEM");
}

TEST_F(ShopTest, ShowingTheShopStartsItsLessonAndNoPopupCoversARunningLesson) {
    addWindow();
    upgrades().mTotemGreen = 3;
    M3::Tutorial tutorial;
    const std::string lessons = "<root><Lessons><Lesson id=\"1028\"/></Lessons></root>";
    // One lesson, id 1028, is loaded. Showing the shop is what starts it.
    ASSERT_EQ(tutorial.loadLessonsFromText(lessons.data(), lessons.size()), 1u);
    M3::ShopWnd shop;
    shop.show();
    ASSERT_NE(tutorial.getCurrentLesson(), nullptr);
    EXPECT_EQ(tutorial.getCurrentLesson()->mId, 1028);
    AE::ISceneNode* popup = shop.getPopup();
    ASSERT_NE(popup, nullptr);
    popup->getParent()->update(0.0f);

    // slot6's icon lies at (600, 100): nothing opens while the lesson runs.
    shop.updatePopupAt(610, 115);
    EXPECT_EQ(shop.isPopupHidden(), 1);
    EXPECT_FALSE(playing(popup, "show"));

    // Once the lesson is done it stays done: the next show starts nothing.
    tutorial.getCurrentLesson()->finish();
    ASSERT_EQ(tutorial.getCurrentLesson(), nullptr);
    shop.updatePopupAt(610, 115);
    EXPECT_EQ(shop.isPopupHidden(), 0);
    EXPECT_TRUE(playing(popup, "show"));
    shop.show();
    EXPECT_EQ(tutorial.getCurrentLesson(), nullptr);
}

// The index maps in a fixed order, with 0 for the red totem and 15 for the explosion bonus.
// Indices outside 0 to 15 clamp, so -4 gives the first key and 40 the last. Description keys carry
// a %d for the level.
TEST_F(ShopTest, TitlesAndDescriptionsFollowTheFixedUpgradeOrder) {
    EXPECT_STREQ(M3::ShopWnd::titleKey(0), "SHOP_TITLE_RED_TOTEM");
    EXPECT_STREQ(M3::ShopWnd::titleKey(7), "SHOP_TITLE_FRENZY_TIME");
    EXPECT_STREQ(M3::ShopWnd::descKey(11), "SHOP_DESC_DISCARD_BONUS_%d");
    EXPECT_STREQ(M3::ShopWnd::titleKey(15), "SHOP_TITLE_EXPLOSION_BONUS");
    EXPECT_STREQ(M3::ShopWnd::titleKey(-4), "SHOP_TITLE_RED_TOTEM");
    EXPECT_STREQ(M3::ShopWnd::titleKey(40), "SHOP_TITLE_EXPLOSION_BONUS");
}

// The shipped price list gives sixteen slots named slot1 to slot16. Each slot's three prices rise
// strictly. Each slot has its node, button, parts and six markers, and the popup has its title,
// description, show and hide.
TEST(ShopContent, TheShippedShopHasSixteenSlotsWithTheirPartsAndTexts) {
    BoardTest::ShippedUiScope shipped;
    KX::FileSystem& fs = shipped.fs;
    CaptureStdout();
    M3::TolvaroProfileSystem profiles;
    GetCapturedStdout();

    M3::ShopWnd shop;
    ASSERT_EQ(shop.getSlots().size(), 16u);
    ASSERT_NE(shop.getWidget(), nullptr);
    for (int i = 0; i < 16; ++i) {
        const M3::ShopWnd::SlotRecord& slot = shop.getSlots()[size_t(i)];
        EXPECT_EQ(slot.mName, "slot" + std::to_string(i + 1));
        EXPECT_GT(slot.mPrice, 0);
        EXPECT_GT(slot.mPrice1, slot.mPrice);
        EXPECT_GT(slot.mPrice2, slot.mPrice1);
        ASSERT_NE(slot.mNode, nullptr) << slot.mName;
        ASSERT_NE(slot.mButton, nullptr) << slot.mName;
        ASSERT_NE(slot.mNode->findChild("enabled"), nullptr);
        EXPECT_NE(slot.mNode->findChild("cost_text"), nullptr);
        for (const char* marker : {"lock", "level_1", "level_2", "level_3", "level_4", "upgrade"}) {
            EXPECT_NE(slot.mNode->findMarker(marker), nullptr) << slot.mName << " " << marker;
        }
    }
    ASSERT_NE(shop.getPopup(), nullptr);
    EXPECT_NE(shop.getPopup()->findChild("title"), nullptr);
    EXPECT_NE(shop.getPopup()->findChild("desc"), nullptr);
    EXPECT_NE(shop.getPopup()->findMarker("show"), nullptr);
    EXPECT_NE(shop.getPopup()->findMarker("hide"), nullptr);

    // The icons and button pictures are sprites, which a run without a device
    // does not create: the scene file must still name them in every slot.
    char* scene = nullptr;
    // readFile returns 0 on success and fills a buffer freed with delete[]. pugixml's load_string
    // parses its own copy, so the buffer can go right after parsing.
    ASSERT_EQ(fs.readFile("shop_wnd_scene_xml", scene), 0);
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(scene));
    delete[] scene;
    for (int n = 1; n <= 16; ++n) {
        for (const char* part : {"icon", "upgrade_btn"}) {
            // An exact name match keeps slot1 from also matching slot10 to slot16. icon and
            // upgrade_btn must be direct children of the slot.
            const std::string query =
                "//Object[@name='slot" + std::to_string(n) + "']/Childs/Object[@name='" + part + "']";
            EXPECT_TRUE(document.select_node(query.c_str())) << query;
        }
        const std::string pips = "//Object[@name='slot" + std::to_string(n) + "']//Object[@name='enabled']/Childs/Object";
        // The "enabled" group must hold exactly four objects, one pip for each level.
        EXPECT_EQ(document.select_nodes(pips.c_str()).size(), 4u) << pips;
    }

    KX::TextManager texts;
    texts.reload();
    for (int i = 0; i < 16; ++i) {
        // The tests treat "!ERROR!" as a key with no text. Each index needs a title, and each of
        // levels 1 to 4 needs a description. For example, descKey(11) at level 2 becomes
        // SHOP_DESC_DISCARD_BONUS_2.
        EXPECT_NE(texts.getText(M3::ShopWnd::titleKey(i)), L"!ERROR!") << i;
        for (int level = 1; level <= 4; ++level) {
            char key[64];
            std::snprintf(key, sizeof(key), M3::ShopWnd::descKey(i), level);
            EXPECT_NE(texts.getText(key), L"!ERROR!") << key;
        }
    }
    EXPECT_NE(texts.getText("SHOP_DESC_UNAVAIL"), L"!ERROR!");
    EXPECT_NE(texts.getText("SHOP_TITLE"), L"!ERROR!");
}

} // namespace
