// The buttons and counters over the map, and the map's menu: the crystal
// count, the keys collected and the attention icons.
#pragma once

namespace AE {
class ISceneNode;
}

namespace KX {
class UIWidget;
}

namespace M3 {

class AchivWnd;
class KiesWnd;
class MapMenu;
class MapState;
class OptionsWnd;
class ShopWnd;
class SlotMachineUI;
struct AppInputEvent;

class MapInterface {
public:
    explicit MapInterface(MapState* owner);
    ~MapInterface();
    MapInterface(const MapInterface&) = delete;
    MapInterface& operator=(const MapInterface&) = delete;

    void update(float dt);
    // Draws the windows over the map; the interface widget itself is drawn
    // by the map state before them.
    void renderWindows();
    void renderWidget();
    // 1 when a window took the event.
    int onInput(AppInputEvent& event);

    void refreshKeysPanel();
    // The keys window has just been unlocked: the panel appears.
    void showKeysPanel();

    void onMenuClick();
    void onShopClick();
    void onSlotMachineClick();
    void onKeysClick();
    void onAchievementsClick();

    KX::UIWidget* getWidget() const { return mWidget; }
    MapMenu* getMapMenu() const { return mMapMenu; }
    OptionsWnd* getOptionsWnd() const { return mOptions; }
    ShopWnd* getShopWnd() const { return mShop; }
    AchivWnd* getAchievementsWnd() const { return mAchievements; }
    SlotMachineUI* getSlotMachine() const { return mSlotMachine; }
    KiesWnd* getKeysWnd() const { return mKeys; }
    AE::ISceneNode* findNode(const char* name) const;

private:
    void updateAttentionIcons();

    MapState* mOwner = nullptr;
    KX::UIWidget* mWidget = nullptr;
    AE::ISceneNode* mScene = nullptr;
    OptionsWnd* mOptions = nullptr;
    ShopWnd* mShop = nullptr;
    AchivWnd* mAchievements = nullptr;
    MapMenu* mMapMenu = nullptr;
    SlotMachineUI* mSlotMachine = nullptr;
    KiesWnd* mKeys = nullptr;
    AE::ISceneNode* mKeysPanel = nullptr;
    AE::ISceneNode* mTopUI = nullptr;
    AE::ISceneNode* mBottomUI = nullptr;
    AE::ISceneNode* mAchievementAttention = nullptr;
    AE::ISceneNode* mShopAttention = nullptr;
    AE::ISceneNode* mSlotMachineAttention = nullptr;
};

} // namespace M3
