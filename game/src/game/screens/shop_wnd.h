// The map's shop: the player spends crystals on the upgrade levels of the
// seven totems, the three super mode and crystal entities and the six
// bonuses. One slot per upgrade shows its level, the price of the next step
// and an upgrade button; a popup describes the upgrade under the mouse.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace AE {
class ISceneNode;
class Marker;
} // namespace AE
namespace KX {
class UIWidget;
}

namespace M3 {

struct Profile;

class ShopWnd {
public:
    static constexpr int kUpgradeCount = 16;
    static constexpr int kMaxLevel = 4;

    struct SlotRecord {
        std::string mName;
        AE::ISceneNode* mNode = nullptr;
        KX::UIWidget* mButton = nullptr;
        int mPrice = 0;  // level 1 to 2
        int mPrice1 = 0; // level 2 to 3
        int mPrice2 = 0; // level 3 to 4
    };

    // Builds the window at once (init).
    ShopWnd();
    ~ShopWnd();
    ShopWnd(const ShopWnd&) = delete;
    ShopWnd& operator=(const ShopWnd&) = delete;

    void init();
    void show();
    void btnCloseClick();
    void btnUpgradeClick(int index);
    // The purchase itself: true when the step was bought and saved.
    bool upgrade(int index);
    void updatePopup();
    // The popup pass for a mouse position in virtual-screen pixels.
    void updatePopupAt(float x, float y);
    bool canBuyAnything() const;

    void refreshSlot(int index);
    void refreshCrystals();
    void refreshButtons();
    void checkAllUpgrades();

    // Reads the slot records from the configuration text; bad text gives no
    // slots and a log line.
    void loadConfig(const char* bytes, size_t size);
    // Points the upgrade references at a profile (null: none).
    void bindProfile(Profile* profile);

    // The price of the step up from a level; 0 where no step is sold.
    static int priceAt(const SlotRecord& slot, int level);
    static const char* titleKey(int index);
    static const char* descKey(int index);

    int level(int index) const;
    int crystals() const;
    bool isAffordable(int index) const;

    KX::UIWidget* getWidget() const { return mWidget; }
    const std::vector<SlotRecord>& getSlots() const { return mSlots; }
    AE::ISceneNode* getPopup() const { return mPopup; }
    int isPopupHidden() const { return mPopupHidden; }

    int mMaxUpgradeLevel = 3;

private:
    void readConfig();
    void bindSlots();
    void showPopup(int index, float x, float y);

    KX::UIWidget* mWidget = nullptr;
    AE::ISceneNode* mScene = nullptr;
    AE::ISceneNode* mCrystalsText = nullptr;
    std::vector<SlotRecord> mSlots;
    int32_t* mUpgrades[kUpgradeCount] = {};
    Profile* mProfile = nullptr;
    AE::ISceneNode* mPopup = nullptr;
    AE::Marker* mPopupShow = nullptr;
    AE::Marker* mPopupHide = nullptr;
    int mPopupHidden = 1;
    bool mInitialised = false;
};

} // namespace M3
