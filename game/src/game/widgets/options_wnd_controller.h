// What differs between the places that show the options window: which layout
// builds it, which leave button it offers and what that button does.
#pragma once

namespace KX {
class UIWidget;
}

namespace M3 {

class OptionsWndComntroller {
public:
    OptionsWndComntroller() = default;
    virtual ~OptionsWndComntroller() = default;
    OptionsWndComntroller(const OptionsWndComntroller&) = delete;
    OptionsWndComntroller& operator=(const OptionsWndComntroller&) = delete;

    // Loads the window; null when its layout is missing.
    virtual KX::UIWidget* createWindow() = 0;
    virtual void showWindow() = 0;
    virtual void onToMap() {}
    virtual void draw() {}
    virtual void update(float dt) { (void)dt; }

    KX::UIWidget* mWindow = nullptr;
};

} // namespace M3
