/*
 * Runs the shop window. init loads the layout once and points mUpgrades at the current profile's
 * sixteen upgrade counters. It then reads slot prices from shop_config_xml and finds each slot's
 * scene node and button by the slot's name. A slot's index is also its upgrade index, so the order
 * of the config entries decides which counter, title and description each slot uses. show redraws
 * every slot, the buttons and the crystal count. upgrade takes crystals from the profile and
 * raises the counter through its pointer. updatePopupAt hit-tests the slot icons on each call and
 * plays the popup's markers only when its state changes.
 */
#include "game/screens/shop_wnd.h"

#include "game/screens/tutorial.h"
#include "game/shell/game_message.h"
#include "game/shell/game_message_dispatcher.h"
#include "game/shell/profile.h"
#include "game/shell/tolvaro_profile_system.h"

#include "file_system.h"
#include "function.h"
#include "input_manager.h"
#include "log_system.h"
#include "mouse_device.h"
#include "scene/marker.h"
#include "scene/scene_node.h"
#include "scene/text_scene_node.h"
#include "screen_fit.h"
#include "ui/lex_binded_function_manager.h"
#include "ui/lex_binder.h"
#include "ui/ui_manager.h"
#include "ui/ui_scene_node.h"
#include "ui/ui_widget.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace M3 {

namespace {

// Title keys by upgrade index, in the same order as the counters bound in bindProfile; titleKey
// clamps the index into this table.
const char* const kTitleKeys[ShopWnd::kUpgradeCount] = {
    "SHOP_TITLE_RED_TOTEM",       "SHOP_TITLE_GREEN_TOTEM",     "SHOP_TITLE_BLUE_TOTEM",
    "SHOP_TITLE_YELLOW_TOTEM",    "SHOP_TITLE_ORANGE_TOTEM",    "SHOP_TITLE_PURPLE_TOTEM",
    "SHOP_TITLE_WHITE_TOTEM",     "SHOP_TITLE_FRENZY_TIME",     "SHOP_TITLE_CRYSTAL_COUNT",
    "SHOP_TITLE_CRYSTAL_SCORES",  "SHOP_TITLE_DYNAMITE_BONUS",  "SHOP_TITLE_DISCARD_BONUS",
    "SHOP_TITLE_MULTIPLIER_BONUS", "SHOP_TITLE_TIME_ADDER",     "SHOP_TITLE_HINT_BONUS",
    "SHOP_TITLE_EXPLOSION_BONUS"};
// Description keys whose %d formatInt fills with the current level, e.g. index 0 at level 2 gives
// SHOP_DESC_RED_TOTEM_2.
const char* const kDescKeys[ShopWnd::kUpgradeCount] = {
    "SHOP_DESC_RED_TOTEM_%d",       "SHOP_DESC_GREEN_TOTEM_%d",     "SHOP_DESC_BLUE_TOTEM_%d",
    "SHOP_DESC_YELLOW_TOTEM_%d",    "SHOP_DESC_ORANGE_TOTEM_%d",    "SHOP_DESC_PURPLE_TOTEM_%d",
    "SHOP_DESC_WHITE_TOTEM_%d",     "SHOP_DESC_FRENZY_TIME_%d",     "SHOP_DESC_CRYSTAL_COUNT_%d",
    "SHOP_DESC_CRYSTAL_SCORES_%d",  "SHOP_DESC_DYNAMITE_BONUS_%d",  "SHOP_DESC_DISCARD_BONUS_%d",
    "SHOP_DESC_MULTIPLIER_BONUS_%d", "SHOP_DESC_TIME_ADDER_%d",     "SHOP_DESC_HINT_BONUS_%d",
    "SHOP_DESC_EXPLOSION_BONUS_%d"};
// The marker refreshSlot plays for each level: level 0 plays lock, and levels 1 to 4 play level_1
// to level_4.
const char* const kLevelMarkers[ShopWnd::kMaxLevel + 1] = {"lock", "level_1", "level_2", "level_3", "level_4"};
// Slots on the right-hand side of the window: their popup opens to the left.
const int kMirroredSlots[] = {1, 2, 6, 8, 11, 12};
// setNodeText writes only to nodes whose getType() equals this value, the type it then casts to
// TextSceneNode.
constexpr int kTextNodeType = 4;

// Formats one int into a 64-byte buffer; output longer than that is cut short by snprintf instead
// of overflowing.
std::string formatInt(const char* format, int value) {
    char text[64];
    std::snprintf(text, sizeof(text), format, value);
    return text;
}

void setNodeText(AE::ISceneNode* node, const std::string& text) {
    // A null node and any node of another type are left unchanged.
    if (node && node->getType() == kTextNodeType) {
        static_cast<AE::TextSceneNode*>(node)->setText(text);
    }
}

// Sets visibility on the node and, recursively, on every descendant, so a pip's children follow
// the pip.
void setTreeVisible(AE::ISceneNode* node, bool visible) {
    if (!node) {
        return;
    }
    node->setVisible(visible);
    for (AE::ISceneNode* child : node->getChildren()) {
        setTreeVisible(child, visible);
    }
}

// Plays the named marker when the node has one; a null node or a missing marker does nothing.
void playSilently(AE::ISceneNode* node, const char* name) {
    if (node) {
        if (AE::Marker* marker = node->findMarker(name)) {
            marker->play(true);
        }
    }
}

// A missing attribute reads 0; the slot name is passed in only for the log line, and the value is
// returned as read.
int priceAttribute(const pugi::xml_node& element, const char* name, const std::string& slot) {
    const int price = element.attribute(name).as_int(0);
    if (price < 0) {
        // A negative price would pay the player for buying: the step is not sold.
        KX::writeLog("[ERROR] shop_config_xml: slot %s has the negative %s %d; that step is not sold", slot.c_str(),
                     name, price);
    }
    return price;
}

} // namespace

ShopWnd::ShopWnd() { init(); }

// Destroys the loaded widget through the UI manager; without a manager the pointer is only
// cleared.
ShopWnd::~ShopWnd() {
    if (mWidget) {
        if (KX::UIManager* ui = KX::UIManager::instance()) {
            ui->destroyWidget(mWidget);
        }
        mWidget = nullptr;
    }
}

void ShopWnd::init() {
    // The constructor already ran it; a second run would load a second window.
    if (mInitialised) {
        return;
    }
    mInitialised = true;
    // The handler names are registered only while loadUI runs, so the layout binds its buttons to
    // this object; they are unregistered right after, and SlotMachineUI registers the same
    // btnCloseClick name for its own window.
    KX::LexBindedFunctionManager* names = KX::LexBindedFunctionManager::instance();
    if (names) {
        names->registerFunction("btnCloseClick", new KX::LexBinder<ShopWnd>(
                                                     new KX::Function<ShopWnd>(this, &ShopWnd::btnCloseClick)));
        names->registerFunction("btnUpgradeClick",
                                new KX::LexBinder1<int, ShopWnd>(
                                    new KX::Function1<int, ShopWnd>(this, &ShopWnd::btnUpgradeClick, 0), 0));
    }
    if (KX::UIManager* ui = KX::UIManager::instance()) {
        mWidget = ui->loadUI("shop_wnd_ui", "ShopWnd", nullptr, "default");
    }
    if (mWidget) {
        // The window starts hidden; show makes it visible.
        mWidget->hideForcibly();
        // Only a UISceneNode widget gives a scene; otherwise mScene stays null and every slot,
        // popup and crystal lookup below finds nothing.
        if (auto* sceneWidget = dynamic_cast<KX::UISceneNode*>(mWidget)) {
            mScene = sceneWidget->getSceneNode();
        }
    }
    mCrystalsText = mScene ? mScene->findChild("cristals_text") : nullptr;
    if (names) {
        names->unregisterFunction("btnCloseClick");
        names->unregisterFunction("btnUpgradeClick");
    }
    TolvaroProfileSystem* profiles = TolvaroProfileSystem::instance();
    // The profile is bound once here; a profile that becomes current later is not used until
    // bindProfile is called again.
    bindProfile(profiles ? profiles->getCurrentProfile() : nullptr);
    // readConfig must run before bindSlots, which fills in the node and button of each record that
    // readConfig made.
    readConfig();
    mPopup = mScene ? mScene->findChild("popup_wnd") : nullptr;
    if (mPopup) {
        // The popup starts stopped; its show and hide markers are kept for updatePopupAt and
        // showPopup.
        mPopup->stop(true);
        mPopupShow = mPopup->findMarker("show");
        mPopupHide = mPopup->findMarker("hide");
    }
    bindSlots();
}

void ShopWnd::bindProfile(Profile* profile) {
    mProfile = profile;
    // A null profile clears every pointer, so level reads 0 for all upgrades and nothing is
    // affordable.
    if (!profile) {
        std::fill(std::begin(mUpgrades), std::end(mUpgrades), nullptr);
        return;
    }
    ProfileGameplayParams::EntitiesUpgrades& u = profile->mGamePlayParams.mEntitiesUpgrades;
    // Pointer order is the upgrade index order shared with kTitleKeys and kDescKeys: index 0 is
    // mTotemRed, index 15 mBonusLightning.
    int32_t* const references[kUpgradeCount] = {
        &u.mTotemRed,         &u.mTotemGreen,        &u.mTotemBlue,
        &u.mTotemYellow,      &u.mTotemOrange,       &u.mTotemPurple,
        &u.mTotemWhite,       &u.mEntitySuperMode,   &u.mEntityMaxCrystalsOnField,
        &u.mEntityScoresPerCrystal, &u.mBonusDynamite, &u.mBonusColorBomb,
        &u.mBonusCoins,       &u.mBonusTime,         &u.mBonusAvailableMoves,
        &u.mBonusLightning};
    // mUpgrades holds pointers into the profile, so upgrade writes the profile's own counters.
    std::copy(std::begin(references), std::end(references), std::begin(mUpgrades));
}

void ShopWnd::readConfig() {
    KX::FileSystem* fs = KX::FileSystem::instance();
    char* buffer = nullptr;
    // A missing file system, a read error or no buffer leaves the shop with no slots.
    if (!fs || fs->readFile("shop_config_xml", buffer) != 0 || !buffer) {
        mSlots.clear();
        return;
    }
    // The length comes from strlen, so the text ends at its first zero byte.
    loadConfig(buffer, std::strlen(buffer));
    delete[] buffer;
}

void ShopWnd::loadConfig(const char* bytes, size_t size) {
    mSlots.clear();
    pugi::xml_document document;
    // A parse failure leaves mSlots empty, as cleared above.
    const pugi::xml_parse_result parsed = document.load_buffer(bytes, size);
    if (!parsed) {
        return;
    }
    // Walks from the first SlotPrice under root through every later sibling, so later elements
    // count as slots whatever their name; non-element nodes are skipped.
    for (pugi::xml_node element = document.child("root").child("SlotPrice"); element;
         element = element.next_sibling()) {
        if (element.type() != pugi::node_element) {
            continue;
        }
        // At most kUpgradeCount records are kept; a 17th element and any after it are ignored.
        if (int(mSlots.size()) == kUpgradeCount) {
            break;
        }
        SlotRecord slot;
        // The slot name is used later to find the slot's node, its button holder and whether its
        // popup is mirrored.
        slot.mName = element.attribute("slot").as_string("");
        slot.mPrice = priceAttribute(element, "price", slot.mName);
        slot.mPrice1 = priceAttribute(element, "price1", slot.mName);
        slot.mPrice2 = priceAttribute(element, "price2", slot.mName);
        mSlots.push_back(slot);
    }
}

void ShopWnd::bindSlots() {
    AE::ISceneNode* slots = mScene ? mScene->findChild("slots") : nullptr;
    // Without the widget or a slots node the records keep null nodes and buttons, and every
    // refresh skips them.
    if (!mWidget || !slots) {
        return;
    }
    for (SlotRecord& slot : mSlots) {
        slot.mNode = slots->findChild(slot.mName);
        char holderName[128];
        // The button is the child btn of a widget named after the slot, e.g. slot3 gives
        // slot3_btn; names too long for 128 bytes are cut short.
        std::snprintf(holderName, sizeof(holderName), "%s_btn", slot.mName.c_str());
        KX::UIWidget* holder = mWidget->findChild(holderName);
        slot.mButton = holder ? holder->findChild("btn") : nullptr;
    }
}

int ShopWnd::priceAt(const SlotRecord& slot, int level) {
    // Level 1 costs mPrice, 2 costs mPrice1 and 3 costs mPrice2; level 0, level 4 and above give
    // 0.
    switch (level) {
    case 1: return slot.mPrice;
    case 2: return slot.mPrice1;
    case 3: return slot.mPrice2;
    default: return 0;
    }
}

// Out-of-range indices are clamped, e.g. -1 reads index 0 and 20 reads index 15, so the table is
// never read outside its 16 entries.
const char* ShopWnd::titleKey(int index) { return kTitleKeys[std::clamp(index, 0, kUpgradeCount - 1)]; }

const char* ShopWnd::descKey(int index) { return kDescKeys[std::clamp(index, 0, kUpgradeCount - 1)]; }

// Reads the profile counter through its pointer; an index outside 0 to 15 or an unbound counter
// gives 0.
int ShopWnd::level(int index) const {
    if (index < 0 || index >= kUpgradeCount || !mUpgrades[index]) {
        return 0;
    }
    return *mUpgrades[index];
}

// 0 when no profile is bound.
int ShopWnd::crystals() const { return mProfile ? mProfile->mGamePlayParams.mCrystalsCount : 0; }

bool ShopWnd::isAffordable(int index) const {
    // True only when the slot exists, its level lies between 1 and mMaxUpgradeLevel and the
    // crystals cover the price, e.g. level 2 with mPrice1 of 120 and 100 crystals gives false.
    if (index < 0 || index >= int(mSlots.size()) || index >= kUpgradeCount) {
        return false;
    }
    const int current = level(index);
    // Level 0 is locked and cannot be bought up from; a level above mMaxUpgradeLevel has no step
    // on sale.
    if (current < 1 || current > mMaxUpgradeLevel) {
        return false;
    }
    const int price = priceAt(mSlots[size_t(index)], current);
    return price >= 0 && crystals() >= price;
}

bool ShopWnd::canBuyAnything() const {
    // Stops at the first affordable slot; with no slots it is false.
    for (int i = 0; i < int(mSlots.size()); ++i) {
        if (isAffordable(i)) {
            return true;
        }
    }
    return false;
}

void ShopWnd::show() {
    if (mWidget) {
        // Every show redraws each slot, the buttons and the crystal count from the profile before
        // the window is made visible.
        for (int i = 0; i < int(mSlots.size()); ++i) {
            refreshSlot(i);
        }
        refreshButtons();
        // This runs on every show, so the all-upgrades message is sent again each time while every
        // level is at the maximum.
        checkAllUpgrades();
        refreshCrystals();
        mWidget->show();
    }
    if (Tutorial* tutorial = Tutorial::instance()) {
        // Lesson 1028 is requested on every show, even when there is no widget.
        tutorial->startLessonById(1028);
    }
}

void ShopWnd::btnCloseClick() {
    if (mWidget) {
        mWidget->hide();
    }
}

void ShopWnd::btnUpgradeClick(int index) { upgrade(index); }

bool ShopWnd::upgrade(int index) {
    // isAffordable already checks the index, the level, the counter pointer and the price, so the
    // slot and pointer used below exist.
    if (!isAffordable(index) || !mProfile) {
        return false;
    }
    const int before = level(index);
    // E.g. level 1 with mPrice 50 and 80 crystals: the count drops to 30 and the level becomes 2.
    const int price = priceAt(mSlots[size_t(index)], before);
    int32_t& count = mProfile->mGamePlayParams.mCrystalsCount;
    count -= price;
    *mUpgrades[index] = before + 1;
    // After the slot, crystal text and upgrade marker, all buttons are refreshed, because the
    // smaller crystal count can make other slots unaffordable.
    refreshSlot(index);
    refreshCrystals();
    playSilently(mSlots[size_t(index)].mNode, "upgrade");
    refreshButtons();
    return true;
}

void ShopWnd::refreshSlot(int index) {
    if (index < 0 || index >= int(mSlots.size())) {
        return;
    }
    AE::ISceneNode* node = mSlots[size_t(index)].mNode;
    AE::ISceneNode* enabled = node ? node->findChild("enabled") : nullptr;
    if (!enabled) {
        return;
    }
    const int current = level(index);
    // The first kMaxLevel children of enabled are level pips, and the first current of them are
    // shown, e.g. level 2 shows pips 0 and 1 and hides 2 and 3.
    const std::vector<AE::ISceneNode*>& pips = enabled->getChildren();
    for (int i = 0; i < kMaxLevel && size_t(i) < pips.size(); ++i) {
        setTreeVisible(pips[size_t(i)], i < current);
    }
    // The button and the cost appear only for a level a step can be bought from, and the cost
    // shown is that step's price.
    const bool upgradable = current >= 1 && current <= mMaxUpgradeLevel;
    if (AE::ISceneNode* button = node->findChild("upgrade_btn")) {
        button->setVisible(upgradable);
    }
    if (AE::ISceneNode* cost = node->findChild("cost_text")) {
        cost->setVisible(upgradable);
        if (upgradable) {
            setNodeText(cost, formatInt("%i", priceAt(mSlots[size_t(index)], current)));
        }
    }
    // The level marker plays last, with the level clamped to 0 to 4 to stay inside kLevelMarkers.
    playSilently(node, kLevelMarkers[std::clamp(current, 0, kMaxLevel)]);
}

// Shows 0 when no profile is bound.
void ShopWnd::refreshCrystals() { setNodeText(mCrystalsText, formatInt("%i", crystals())); }

void ShopWnd::refreshButtons() {
    for (int i = 0; i < int(mSlots.size()); ++i) {
        const SlotRecord& slot = mSlots[size_t(i)];
        const bool affordable = isAffordable(i);
        if (slot.mButton) {
            // enable and disable are called only when the button's state has to change.
            if (affordable && !slot.mButton->mEnabled) {
                slot.mButton->enable();
            } else if (!affordable && slot.mButton->mEnabled) {
                slot.mButton->disable();
            }
        }
        AE::ISceneNode* picture = slot.mNode ? slot.mNode->findChild("upgrade_btn") : nullptr;
        if (picture) {
            // The upgrade picture drops to half alpha when the step is not affordable; its world
            // colour is recomputed here as the parent's world colour times its own.
            picture->mColor = KX::Color(1.0f, 1.0f, 1.0f, affordable ? 1.0f : 0.5f);
            picture->mWorldColor =
                picture->getParent() ? picture->getParent()->mWorldColor * picture->mColor : picture->mColor;
        }
    }
}

void ShopWnd::checkAllUpgrades() {
    // Any upgrade below kMaxLevel returns without a message; an unbound profile reads level 0
    // everywhere, so it never sends one.
    for (int i = 0; i < kUpgradeCount; ++i) {
        if (level(i) < kMaxLevel) {
            return;
        }
    }
    if (GameMessageDispatcher* bus = GameMessageDispatcher::instance()) {
        GameMessage message;
        message.mType = AllUpgradesBought;
        bus->dispatch(message);
    }
}

void ShopWnd::updatePopup() {
    // Converts the mouse's window coordinates to virtual-screen pixels for the hit test; without
    // an input manager or mouse the popup is left as it is.
    KX::InputManager* input = KX::InputManager::instance();
    if (!input || !input->getMouse()) {
        return;
    }
    int x = 0;
    int y = 0;
    KX::windowToVirtual(input->getMouse()->getX(), input->getMouse()->getY(), x, y);
    updatePopupAt(float(x), float(y));
}

void ShopWnd::updatePopupAt(float x, float y) {
    // A running lesson owns the player's attention: no popup over it.
    Tutorial* tutorial = Tutorial::instance();
    const bool lessonRunning = tutorial && tutorial->isLessonActive();
    // While a lesson runs, no slot is tested and the popup goes to its hidden state.
    for (int i = 0; i < int(mSlots.size()) && !lessonRunning; ++i) {
        AE::ISceneNode* node = mSlots[size_t(i)].mNode;
        AE::ISceneNode* icon = node ? node->findChild("icon") : nullptr;
        if (!icon) {
            continue;
        }
        // The icon's world top-left is its local position through the parent's world matrix; edges
        // count as inside, e.g. origin (100, 200) and size (64, 64) cover x 100 to 164.
        const KX::Vector2<float> local(icon->mPosX, icon->mPosY);
        const KX::Vector2<float> origin =
            icon->getParent() ? icon->getParent()->mWorldMatrix.transformPoint(local) : local;
        const KX::Vector2<float> size = AE::getNodeBoundsSize(icon);
        if (x >= origin.x && x <= origin.x + size.x && y >= origin.y && y <= origin.y + size.y) {
            // The first slot hit wins; later slots are not tested.
            showPopup(i, x, y);
            mPopupHidden = 0;
            return;
        }
    }
    // The hide animation starts only on the change from shown to hidden, not on every call with
    // the mouse elsewhere; mPopupHidden records the current state.
    if (!mPopupHidden) {
        if (mPopupShow) {
            mPopupShow->stop(true);
        }
        if (mPopupHide) {
            mPopupHide->play(true);
        }
    }
    mPopupHidden = 1;
}

void ShopWnd::showPopup(int index, float x, float y) {
    AE::ISceneNode* title = mPopup ? mPopup->findChild("title") : nullptr;
    AE::ISceneNode* desc = mPopup ? mPopup->findChild("desc") : nullptr;
    // Without both texts nothing changes, not even the show marker.
    if (!title || !desc) {
        return;
    }
    // The popup's own animation starts first: playing a marker puts its nodes
    // on their key frames, which would undo the placement and mirroring.
    if (mPopupHidden) {
        // The show marker plays only when coming from hidden, so moving from icon to icon does not
        // restart it.
        if (mPopupHide) {
            mPopupHide->stop(true);
        }
        if (mPopupShow) {
            mPopupShow->play(true);
        }
    }
    // Placed without an update: an update of no time puts a node back on its
    // key frames.
    mPopup->setWorldPosition(KX::Vector2<float>(x - mPopup->mPivot.x, y - mPopup->mPivot.y));
    // The popup's pivot is placed under the cursor by subtracting the pivot from the mouse
    // position.
    const std::string& name = mSlots[size_t(index)].mName;
    // Slot names are compared with slot1, slot2, slot6, slot8, slot11 and slot12 as built by
    // formatInt; a match flips the popup horizontally.
    const bool mirrored = std::any_of(std::begin(kMirroredSlots), std::end(kMirroredSlots),
                                      [&](int n) { return name == formatInt("slot%i", n); });
    mPopup->setScaleX(mirrored ? -1.0f : 1.0f);
    // Mirrored twice, the texts read normally.
    for (AE::ISceneNode* text : {title, desc}) {
        // fabs keeps each text's size and takes only the popup's sign, so repeated calls never
        // flip a text back.
        text->setScaleX(mirrored ? -std::fabs(text->mScaleX) : std::fabs(text->mScaleX));
    }
    // Level 0 shows the SHOP_DESC_UNAVAIL key instead of a level description.
    const int upgrade = std::clamp(index, 0, kUpgradeCount - 1);
    const int current = level(upgrade);
    setNodeText(title, titleKey(upgrade));
    setNodeText(desc, current != 0 ? formatInt(descKey(upgrade), current) : std::string("SHOP_DESC_UNAVAIL"));
}

} // namespace M3
