// The question whether to leave the level, asked by the options window when
// it is opened inside a level. OK plays the window's closing animation and
// then switches to the map.
#pragma once

namespace KX {
class UIWidget;
}

namespace M3 {

class CloseQuestionWnd {
public:
    CloseQuestionWnd() = default;
    ~CloseQuestionWnd();
    CloseQuestionWnd(const CloseQuestionWnd&) = delete;
    CloseQuestionWnd& operator=(const CloseQuestionWnd&) = delete;

    // Builds the window; a missing layout leaves it without widget.
    void show();
    void btnCloseClick();
    void btnOKClick();
    void update(float dt);
    void leaveToMap();

    KX::UIWidget* mWidget = nullptr;
    float mLeaveDelay = 0.0f;
    float mLeaveElapsed = 0.0f;
};

} // namespace M3
