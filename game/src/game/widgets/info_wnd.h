// A scrollable text window with a close button; the options window owns it
// and drives its slider.
#pragma once

namespace KX {
class UIWidget;
}

namespace M3 {

class ProgressSlider;

class InfoWnd {
public:
    InfoWnd();
    ~InfoWnd();
    InfoWnd(const InfoWnd&) = delete;
    InfoWnd& operator=(const InfoWnd&) = delete;

    void show();
    void btnCloseClick();

    KX::UIWidget* mWindow = nullptr;
    // On the scene's "scroller"; null when the layout has none.
    ProgressSlider* mSlider = nullptr;
    bool mOpen = false;
    bool mPortrait = false;
};

} // namespace M3
