// The mouse-and-keyboard UI controller. Other services write its lock and
// input rectangle directly: the state manager locks widget input while the
// loading screen moves, a tutorial lesson narrows input to a rectangle.
#pragma once

#include "ui/ui_controller.h"
#include "vector2.h"

#include <cstdint>

namespace KX {

class UIPCController : public UIController {
public:
    UIPCController() = default;

    // Pointer position of this frame in the virtual resolution.
    Vector2<float> mMousePosition;
    // Where the left or right button last went down.
    Vector2<float> mPressPosition;
    bool mLeftButtonDown = false;
    // Non-zero when the UI took the last message.
    int mLastResult = 0;
    // Bit 0: the last message reached a widget.
    int mHoverFlags = 0;
    // While set, widgets get no mouse or keyboard input.
    bool mLocked = false;
    // While set, only pointer positions inside mInputRect count.
    bool mUseInputRect = false;
    // Left, top, right, bottom in virtual pixels, edges inclusive.
    int32_t mInputRect[4] = {0, 0, 0, 0};
};

} // namespace KX
