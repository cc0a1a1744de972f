// The options window: music and sound sliders, the full-screen and cursor
// check boxes, close, OK and a leave button chosen by its controller. The
// volumes and the cursor take effect at once; full screen waits for OK. Close
// and OK both write the current profile's settings.
#pragma once

namespace KX {
class UIWidget;
}

namespace M3 {

struct AppInputEvent;
class OptionsWndComntroller;
class InfoWnd;
class ProgressSlider;

class OptionsWnd {
public:
    static constexpr float kSliderMargin = 16.0f;
    static constexpr float kHintPeriod = 1.0f;

    // Takes ownership of the controller.
    explicit OptionsWnd(OptionsWndComntroller* controller) : mController(controller) {}
    ~OptionsWnd();
    OptionsWnd(const OptionsWnd&) = delete;
    OptionsWnd& operator=(const OptionsWnd&) = delete;

    // The layout every controller loads; null (and a log line) when missing.
    static KX::UIWidget* loadLayout();

    void init();
    void show();
    void update(float dt);
    int onInput(const AppInputEvent& event);
    void close();
    void apply();
    void toMainMenu();
    void toMap();
    void nothing() {}

    KX::UIWidget* mWindow = nullptr;
    OptionsWndComntroller* mController = nullptr;
    ProgressSlider* mMusicSlider = nullptr;
    ProgressSlider* mSoundSlider = nullptr;
    // Built with the window; its owner draws it right after the window.
    InfoWnd* mInfoWnd = nullptr;
    KX::UIWidget* mCustomCursorCheckBox = nullptr;
    KX::UIWidget* mFullScreenCheckBox = nullptr;
    bool mOpen = false;
    bool mLastFullscreen = false;
    float mLastHintVolume = 0.0f;
    float mHintTimer = 0.0f;

private:
    void setOwnCursor(bool own);
    // The sliders' volumes into the player's settings, saved.
    void keepVolumes();
};

} // namespace M3
