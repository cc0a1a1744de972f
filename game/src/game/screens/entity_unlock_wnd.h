// Announces what a won level has just unlocked (totems, bonuses, boosters).
// Its OK button, or a click outside it, hands the flags back to the map,
// which then plays the temple animation and opens the keys panel.
#pragma once

#include <cstdint>

namespace KX {
class UIWidget;
}

namespace M3 {

class LevelSelectionMenu;

class EntityUnlockWnd {
public:
    static constexpr int kFlagCount = 24;
    using CloseAction = void (LevelSelectionMenu::*)(const unsigned char* flags);

    struct FlagNode {
        const char* mName;
        int mFlag;
    };
    static constexpr int kNodeCount = 20;
    static const FlagNode kNodes[kNodeCount];

    EntityUnlockWnd();
    ~EntityUnlockWnd();
    EntityUnlockWnd(const EntityUnlockWnd&) = delete;
    EntityUnlockWnd& operator=(const EntityUnlockWnd&) = delete;

    void show(LevelSelectionMenu* owner, const unsigned char* flags, CloseAction close);
    void btnOkPressed();
    // Runs once per show, whichever way the window was closed.
    void onClosed();

    KX::UIWidget* mWindow = nullptr;
    unsigned char mFlags[kFlagCount] = {};
    LevelSelectionMenu* mOwner = nullptr;
    CloseAction mCloseAction = nullptr;
};

} // namespace M3
