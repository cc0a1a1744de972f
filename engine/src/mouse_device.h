// The mouse: buttons and the pointer from the frame's input events, the wheel
// from the DirectInput mouse, in client pixels of the main window. Updated
// once a frame.
#pragma once

#include "kx_platform.h"

#include <vector>

class Application;
class IDirectInput8A;
class IDirectInputDevice8A;

namespace KX {

class MouseDevice {
public:
    // Creates the system mouse device on the given interface; failures are fatal.
    MouseDevice(Application* application, IDirectInput8A* directInput);
    ~MouseDevice();

    MouseDevice(const MouseDevice&) = delete;
    MouseDevice& operator=(const MouseDevice&) = delete;

    // Applies the frame's events. With caughtUp, no later event waits, so the
    // pointer is where the system cursor is now.
    void update(const std::vector<KXP::InputEvent>& events, bool caughtUp);

    int getX() const { return mX; }
    int getY() const { return mY; }
    int getPressX() const { return mPressX; }
    int getPressY() const { return mPressY; }
    int getWheel() const { return mWheel; }

    bool isLeftDown() const { return mLeft != 0; }
    bool isRightDown() const { return mRight != 0; }
    bool isLeftPressed() const { return mLeft != 0 && mPreviousLeft == 0; }
    bool isRightPressed() const { return mRight != 0 && mPreviousRight == 0; }
    bool isLeftReleased() const { return mLeft == 0 && mPreviousLeft != 0; }
    bool isRightReleased() const { return mRight == 0 && mPreviousRight != 0; }

    // Filled by consumers through windowToVirtual.
    int mVirtualX = 0;
    int mVirtualY = 0;
    int mVirtualPressX = 0;
    int mVirtualPressY = 0;

private:
    Application* mApplication = nullptr;
    int mX = 0;
    int mY = 0;
    int mPressX = 0;
    int mPressY = 0;
    unsigned char mLeft = 0;
    unsigned char mRight = 0;
    unsigned char mPreviousLeft = 0;
    unsigned char mPreviousRight = 0;
    int mWheel = 0;
    IDirectInputDevice8A* mDevice = nullptr;
};

} // namespace KX
