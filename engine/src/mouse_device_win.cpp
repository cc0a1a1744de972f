/*
 * Each frame, buttons and pointer come from the queued platform events and the wheel from a
 * DirectInput mouse acquired on every update. Once the queue has caught up, the pointer becomes
 * the system cursor in client coordinates. The previous button bytes give the press and release
 * edges.
 */
#include "mouse_device.h"

#include "application.h"
#include "fatal_error.h"
#include "kx_dinput8.h"
#include "screen_fit.h"

namespace KX {

MouseDevice::MouseDevice(Application* application, IDirectInput8A* directInput) : mApplication(application) {
    // Virtual coordinates start at the mapping of the window origin.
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

void MouseDevice::update(const std::vector<KXP::InputEvent>& events, bool caughtUp) {
    mPreviousLeft = mLeft;
    mPreviousRight = mRight;

    DIMOUSESTATE state = {};
    mDevice->Acquire();
    HRESULT result = mDevice->GetDeviceState(sizeof(state), &state);
    if (result == DIERR_INPUTLOST) {
        // The platform queued the releases the loss hid; read again next frame.
        mDevice->Acquire();
        state = DIMOUSESTATE{};
    } else if (FAILED(result)) {
        state = DIMOUSESTATE{};
    }
    // Event code 0 is the left button and 1 the right, exchanged when the system swaps buttons;
    // any other code only moves the pointer.
    const bool swapped = GetSystemMetrics(SM_SWAPBUTTON) != 0;
    bool pressed = false;
    for (const KXP::InputEvent& event : events) {
        if (event.kind != KXP::InputEventKind::ButtonDown && event.kind != KXP::InputEventKind::ButtonUp) {
            mX = event.x;
            mY = event.y;
            continue;
        }
        const unsigned char value = event.kind == KXP::InputEventKind::ButtonDown ? 0x80 : 0;
        mX = event.x;
        mY = event.y;
        if (event.code == (swapped ? 1u : 0u)) {
            mLeft = value;
        } else if (event.code == (swapped ? 0u : 1u)) {
            mRight = value;
        } else {
            continue;
        }
        // Only the frame's first press records the press position; a later press in the same frame
        // keeps the earlier one.
        if (value && !pressed) {
            pressed = true;
            mPressX = mX;
            mPressY = mY;
        }
    }
    if (caughtUp) {
        POINT cursor = {0, 0};
        GetCursorPos(&cursor);
        if (mApplication && mApplication->getWindow()) {
            ScreenToClient(mApplication->getWindow()->window, &cursor);
        }
        mX = cursor.x;
        mY = cursor.y;
    }
    // The wheel takes the device's z value from this read, or zero when the read failed or input
    // was lost.
    mWheel = state.lZ;
}

} // namespace KX
