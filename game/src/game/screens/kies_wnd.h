// Shows how many keys the player has collected.
#pragma once

namespace KX {
class UIWidget;
}

namespace M3 {

class KiesWnd {
public:
    KiesWnd();
    ~KiesWnd();
    KiesWnd(const KiesWnd&) = delete;
    KiesWnd& operator=(const KiesWnd&) = delete;

    // Writes the current profile's key count into the window; the owner runs
    // it before each show.
    void refresh();
    void show();
    void btnClosePressed();

    KX::UIWidget* mWindow = nullptr;
};

} // namespace M3
