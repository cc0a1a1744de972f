// The pause menu of a level: back to the map and restart, each behind a
// confirmation, options, and close (resume).
#pragma once

namespace KX {
class UIWidget;
}

namespace M3 {

class ConfirmWnd;
class IngameInterface;

class IngameMenu {
public:
    explicit IngameMenu(IngameInterface* owner) : mOwner(owner) {}
    ~IngameMenu();
    IngameMenu(const IngameMenu&) = delete;
    IngameMenu& operator=(const IngameMenu&) = delete;

    void init();
    void btnToMapPushed();
    void btnOptionsPushed();
    void btnClosePushed();
    void btnRestartPushed();
    void leave();
    void restart();

    KX::UIWidget* mWidget = nullptr;
    IngameInterface* mOwner = nullptr;
    ConfirmWnd* mLeaveConfirm = nullptr;
    ConfirmWnd* mRestartConfirm = nullptr;
};

} // namespace M3
