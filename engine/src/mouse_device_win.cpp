#include "mouse_device.h"

#include "application.h"
#include "fatal_error.h"
#include "kx_dinput8.h"
#include "screen_fit.h"

namespace KX {

MouseDevice::MouseDevice(Application* application, IDirectInput8A* directInput) : mApplication(application) {
    windowToVirtual(0, 0, mVirtualX, mVirtualY);
    if (!directInput || FAILED(directInput->CreateDevice(GUID_SysMouse, &mDevice, nullptr)) || !mDevice) {
        assertFailed("KX", "Failed to create DirectInput Mouse Device.", "..\\..\\src\\mouse_device_win", 22);
        breakpointTrap();
    }
    if (FAILED(mDevice->SetDataFormat(&c_dfDIMouse))) {
        assertFailed("KX", "Failed to set DirectInput mouse device data format.", "..\\..\\src\\mouse_device_win",
                     25);
        breakpointTrap();
    }
}

MouseDevice::~MouseDevice() {
    if (mDevice) {
        mDevice->Unacquire();
        mDevice->Release();
    }
}

void MouseDevice::update() {
    mPreviousLeft = mLeft;
    mPreviousRight = mRight;
    mLeft = 0;
    mRight = 0;

    DIMOUSESTATE state = {};
    mDevice->Acquire();
    HRESULT result = mDevice->GetDeviceState(sizeof(state), &state);
    if (result == DIERR_INPUTLOST) {
        // Buttons stay up for this frame; the next sample reads again.
        mDevice->Acquire();
        state = DIMOUSESTATE{};
    } else if (FAILED(result)) {
        state = DIMOUSESTATE{};
    }
    mLeft = state.rgbButtons[0];
    mRight = state.rgbButtons[1];
    if (GetSystemMetrics(SM_SWAPBUTTON) != 0) {
        unsigned char swap = mLeft;
        mLeft = mRight;
        mRight = swap;
    }

    POINT cursor = {0, 0};
    GetCursorPos(&cursor);
    if (mApplication && mApplication->getWindow()) {
        ScreenToClient(mApplication->getWindow()->window, &cursor);
    }
    mX = cursor.x;
    mY = cursor.y;
    mWheel = state.lZ;

    if ((mLeft && !mPreviousLeft) || (mRight && !mPreviousRight)) {
        mPressX = mX;
        mPressY = mY;
    }
}

} // namespace KX
