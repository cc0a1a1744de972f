/*
 * Builds and drives the map's overlay interface. The constructor loads the layout with its button
 * callbacks, finds its scene and creates the windows the buttons open; the destructor destroys
 * them. Each update advances the windows, writes the crystal count, and sets the attention icons
 * from the profile and the achievements. renderWidget draws the layout, renderWindows draws the
 * visible windows, and onInput offers events to three of them in turn.
 */
#include "game/screens/map_interface.h"

#include "game/screens/tutorial.h"

#include "game/screens/achiv_wnd.h"
#include "game/widgets/info_wnd.h"
#include "game/screens/kies_wnd.h"
#include "game/screens/map_menu.h"
#include "game/screens/map_options_controller.h"
#include "game/widgets/options_wnd.h"
#include "game/screens/shop_wnd.h"
#include "game/screens/slot_machine_ui.h"
#include "game/shell/app_input_event.h"
#include "game/shell/achivments_system.h"
#include "game/shell/common_achivment.h"
#include "game/shell/profile.h"
#include "game/shell/tolvaro_profile_system.h"

#include "function.h"
#include "scene/marker.h"
#include "scene/scene_node.h"
#include "scene/text_scene_node.h"
#include "ui/lex_binded_function_manager.h"
#include "ui/lex_binder.h"
#include "ui/ui_manager.h"
#include "ui/ui_scene_node.h"
#include "ui/ui_widget.h"

#include <cstdio>

namespace M3 {

namespace {

const char* const kCallbacks[] = {"btnMenuClick", "btnShopClick", "btnSlotMachineClick", "btnKiesClick",
                                  "btnAchivmentsClick"};
// The crystal label is cast to a text node only when getType returns this value.
constexpr int kTextNodeType = 4;

// Returns null when there is no profile system or no current profile, and every caller checks for
// that.
ProfileGameplayParams* currentParams() {
    TolvaroProfileSystem* profiles = TolvaroProfileSystem::instance();
    Profile* profile = profiles ? profiles->getCurrentProfile() : nullptr;
    return profile ? &profile->mGamePlayParams : nullptr;
}

void setVisible(AE::ISceneNode* node, bool visible) {
    if (node) {
        node->setVisible(visible);
    }
}

// The interface's scene: the root's own, or that of its first scene child
// (a root without an area leaves the map its mouse).
AE::ISceneNode* findScene(KX::UIWidget* root) {
    // Called only with a loaded widget. Only the root and its direct children are searched.
    if (auto* sceneWidget = dynamic_cast<KX::UISceneNode*>(root)) {
        return sceneWidget->getSceneNode();
    }
    for (KX::UIWidget* child : root->mChildren) {
        if (auto* sceneWidget = dynamic_cast<KX::UISceneNode*>(child)) {
            return sceneWidget->getSceneNode();
        }
    }
    return nullptr;
}

// Returns true when any achievement has a part reached but not yet taken, for example
// mCurrentPartID 3 with mTakenPartID 2.
bool rewardWaiting() {
    AchivmentsSystem* achievements = AchivmentsSystem::instance();
    if (!achievements) {
        return false;
    }
    for (size_t i = 0; i < achievements->mAchivmentsList.size(); ++i) {
        const CommonAchivment* achievement = achievements->get(i);
        if (achievement && achievement->mTakenPartID < achievement->mCurrentPartID) {
            return true;
        }
    }
    return false;
}

} // namespace

MapInterface::MapInterface(MapState* owner) : mOwner(owner) {
    KX::LexBindedFunctionManager* names = KX::LexBindedFunctionManager::instance();
    if (names) {
        // The names exist only while loadUI reads the layout, and they are removed again after it.
        names->registerFunction("btnMenuClick", new KX::LexBinder<MapInterface>(new KX::Function<MapInterface>(
                                                    this, &MapInterface::onMenuClick)));
        names->registerFunction("btnShopClick", new KX::LexBinder<MapInterface>(new KX::Function<MapInterface>(
                                                    this, &MapInterface::onShopClick)));
        names->registerFunction("btnSlotMachineClick", new KX::LexBinder<MapInterface>(new KX::Function<MapInterface>(
                                                           this, &MapInterface::onSlotMachineClick)));
        names->registerFunction("btnKiesClick", new KX::LexBinder<MapInterface>(new KX::Function<MapInterface>(
                                                    this, &MapInterface::onKeysClick)));
        names->registerFunction("btnAchivmentsClick", new KX::LexBinder<MapInterface>(new KX::Function<MapInterface>(
                                                          this, &MapInterface::onAchievementsClick)));
    }
    if (KX::UIManager* ui = KX::UIManager::instance()) {
        mWidget = ui->loadUI("map_interface_ui", "MapInterface", nullptr, "default");
    }
    if (mWidget) {
        // mScene is set here, and every findNode call below depends on it. With no widget, each
        // lookup gives null.
        mWidget->hideForcibly();
        mWidget->show();
        mScene = findScene(mWidget);
    }
    if (names) {
        for (const char* name : kCallbacks) {
            names->unregisterFunction(name);
        }
    }
    // The map menu is given the options window, which this object owns and deletes.
    mOptions = new OptionsWnd(new MapOptionsController);
    mOptions->init();
    mShop = new ShopWnd;
    mShop->mMaxUpgradeLevel = 3;
    mAchievements = new AchivWnd;
    mMapMenu = new MapMenu;
    mMapMenu->setOptionsWnd(mOptions);
    mSlotMachine = new SlotMachineUI;
    mKeys = new KiesWnd;
    mKeysPanel = findNode("keys_panel");
    refreshKeysPanel();
    setVisible(findNode("cristals"), false);
    mTopUI = findNode("top_ui");
    mBottomUI = findNode("bottom_ui");
    mAchievementAttention = findNode("achievement_attention_icon");
    mShopAttention = findNode("shop_attention_icon");
    mSlotMachineAttention = findNode("slot_machine_attention_icon");
}

MapInterface::~MapInterface() {
    // Without a UI manager, the widget is deleted directly.
    if (mWidget) {
        if (KX::UIManager* ui = KX::UIManager::instance()) {
            ui->destroyWidget(mWidget);
        } else {
            delete mWidget;
        }
        mWidget = nullptr;
    }
    delete mOptions;
    mOptions = nullptr;
    delete mShop;
    mShop = nullptr;
    delete mAchievements;
    mAchievements = nullptr;
    delete mMapMenu;
    mMapMenu = nullptr;
    delete mSlotMachine;
    mSlotMachine = nullptr;
    delete mKeys;
    mKeys = nullptr;
}

AE::ISceneNode* MapInterface::findNode(const char* name) const { return mScene ? mScene->findChild(name) : nullptr; }

void MapInterface::refreshKeysPanel() {
    if (!mKeysPanel) {
        return;
    }
    const ProfileGameplayParams* params = currentParams();
    const bool enabled = params && params->mUnlocks.mKeysWndEnable;
    mKeysPanel->setVisible(enabled);
    // Keys are named key1 upward. With 5 children and mKeyCount 2, key1 and key2 show and key3 to
    // key5 hide. params is non-null here, because keys can only be non-null when enabled is true.
    AE::ISceneNode* keys = enabled ? mKeysPanel->findChild("kies") : nullptr;
    if (!keys) {
        return;
    }
    const int count = int(keys->getChildren().size());
    for (int i = 1; i <= count; ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "key%i", i);
        setVisible(keys->findChild(name), i <= params->mKeyCount);
    }
}

void MapInterface::showKeysPanel() {
    // The refresh after the marker hides the panel again when the profile has not enabled the keys
    // window.
    setVisible(mKeysPanel, true);
    if (mScene) {
        if (AE::Marker* marker = mScene->getMarker("showKies")) {
            marker->play(true);
        }
    }
    refreshKeysPanel();
}

void MapInterface::onMenuClick() {
    if (mMapMenu) {
        mMapMenu->show();
    }
}

void MapInterface::onShopClick() {
    if (mShop) {
        mShop->show();
    }
}

void MapInterface::onSlotMachineClick() {
    if (mSlotMachine) {
        mSlotMachine->show();
    }
}

void MapInterface::onKeysClick() {
    if (mKeys) {
        mKeys->refresh();
        mKeys->show();
    }
    // Opening the keys is what the keys lesson asked for, once the player has seen it.
    if (Tutorial* tutorial = Tutorial::instance()) {
        tutorial->finishMapLesson1007();
    }
}

void MapInterface::onAchievementsClick() {
    if (mAchievements) {
        mAchievements->open();
    }
}

void MapInterface::update(float dt) {
    if (mOptions) {
        mOptions->update(dt);
    }
    if (mAchievements) {
        mAchievements->update(dt);
    }
    if (mSlotMachine) {
        mSlotMachine->update(dt);
    }
    // The shop's popup is updated only while the shop widget is visible.
    if (mShop && mShop->getWidget() && mShop->getWidget()->mVisible) {
        mShop->updatePopup();
    }
    const ProfileGameplayParams* params = currentParams();
    AE::ISceneNode* crystals = findNode("cristals_text");
    // The label is rewritten every frame from the profile, and 32 bytes hold any int.
    if (crystals && crystals->getType() == kTextNodeType && params) {
        char text[32];
        std::snprintf(text, sizeof(text), "%i", params->mCrystalsCount);
        static_cast<AE::TextSceneNode*>(crystals)->setText(text);
    }
    updateAttentionIcons();
}

void MapInterface::updateAttentionIcons() {
    // The icons show only while the bottom bar is visible. Each then needs its own condition: a
    // waiting reward, something the player can buy in the shop, or at least one slot-machine chip.
    const bool bottom = mBottomUI && mBottomUI->mVisible;
    const ProfileGameplayParams* params = currentParams();
    setVisible(mAchievementAttention, bottom && rewardWaiting());
    setVisible(mShopAttention, bottom && mShop && mShop->canBuyAnything());
    setVisible(mSlotMachineAttention, bottom && params && params->mSlotMachineChipsCount > 0);
}

void MapInterface::renderWidget() {
    if (mWidget && mWidget->mVisible) {
        mWidget->render(true);
    }
}

namespace {

// Skips null and hidden windows, and marks each visible one for explicit drawing before rendering
// it.
void renderWindow(KX::UIWidget* widget) {
    if (widget && widget->mVisible) {
        widget->mDrawExplicitly = true;
        widget->render(true);
    }
}

} // namespace

void MapInterface::renderWindows() {
    // Later windows are drawn above earlier ones, so the keys window is on top and the achievement
    // reward popup sits above the achievement window.
    renderWindow(mSlotMachine ? mSlotMachine->mWindow : nullptr);
    renderWindow(mMapMenu ? mMapMenu->getWidget() : nullptr);
    renderWindow(mOptions ? mOptions->mWindow : nullptr);
    renderWindow(mOptions && mOptions->mInfoWnd ? mOptions->mInfoWnd->mWindow : nullptr);
    renderWindow(mShop ? mShop->getWidget() : nullptr);
    renderWindow(mAchievements ? mAchievements->mWindow : nullptr);
    renderWindow(mAchievements ? mAchievements->mRewardPopup : nullptr);
    renderWindow(mKeys ? mKeys->mWindow : nullptr);
}

int MapInterface::onInput(AppInputEvent& event) {
    // Only a return of 1 counts as taken. The slot machine is asked first, then achievements, then
    // options, and 0 tells the caller that no window used the event.
    if (mSlotMachine && mSlotMachine->onInput(event) == 1) {
        return 1;
    }
    if (mAchievements && mAchievements->onInput(event) == 1) {
        return 1;
    }
    if (mOptions && mOptions->onInput(event) == 1) {
        return 1;
    }
    return 0;
}

} // namespace M3
