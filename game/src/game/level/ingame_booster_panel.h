// The bar of the three boosters the player brought into the level: one
// button per profile booster slot showing the booster's icon, and the
// activation animation of boosters that start with the level.
#pragma once

namespace AE {
class ISceneNode;
}

namespace KX {
class UIWidget;
}

namespace M3 {

class IBooster;

class IngameBoosterPanel {
public:
    static constexpr int kSlots = 3;
    static const char* boosterName(int kind);

    struct Slot {
        KX::UIWidget* button = nullptr;
        int kind = -1;
        // The booster system's booster of that kind; a slot without one
        // shows nothing and cannot be used.
        IBooster* booster = nullptr;
        bool used = false;
    };

    explicit IngameBoosterPanel(KX::UIWidget* panel);

    void init();
    void resetButtons();
    void showIcons(bool enabled, int slot);
    void playActivate(int firstSlot);
    void onButtonClick(int slot);
    void updateButtons();
    void update(float dt);

    KX::UIWidget* mPanel = nullptr;
    AE::ISceneNode* mBoosterNode = nullptr;
    Slot mSlots[kSlots];
    bool mActivationShowing = false;
    float mActivationTimer = 0.0f;
    int mActivationSlot = 0;
};

} // namespace M3
