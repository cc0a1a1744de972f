/*
 * Creates the DirectInput interface and the two devices once the window exists, and once per frame
 * builds the frame's events. update drains the platform queue into a pending list and moves events
 * from it until a key or button would change a second time. It then hands the frame to the mouse,
 * with whether everything pending was taken, and to the keyboard.
 */
#include "input_manager.h"

#include "application.h"
#include "fatal_error.h"
#include "keyboard_device.h"
#include "kx_dinput8.h"
#include "mouse_device.h"

namespace KX {

InputManager::InputManager(Application* application) : mApplication(application) {}

InputManager::~InputManager() {
    // The devices are deleted before the interface the mouse was created with is released.
    delete mMouse;
    delete mKeyboard;
    if (mDirectInput) {
        mDirectInput->Release();
    }
}

void InputManager::createDevices() {
    // The keyboard exists only after a completed call, so a second call does nothing.
    if (mKeyboard) {
        return;
    }
    // With no application or window, a null instance is passed.
    HINSTANCE instance = mApplication && mApplication->getWindow() ? mApplication->getWindow()->instance : nullptr;
    void* created = nullptr;
    if (FAILED(DirectInput8Create(instance, DIRECTINPUT_VERSION, IID_IDirectInput8A, &created, nullptr)) ||
        !created) {
        assertFailed("KX", "Unable to initialise DirectInput.", "..\\..\\src\\input_manager_win_mac", 51);
        breakpointTrap();
    }
    mDirectInput = static_cast<IDirectInput8A*>(created);
    mMouse = new MouseDevice(mApplication, mDirectInput);
    mKeyboard = new KeyboardDevice;
}

void InputManager::update() {
    KXP::InputEvent event;
    while (KXP::takeInputEvent(event)) {
        mPending.push_back(event);
    }
    mFrameEvents.clear();
    // One flag per key code (low byte) and per button; button codes of 3 or more share slot 2.
    // Events of other kinds never stop the frame.
    bool keyChanged[256] = {};
    bool buttonChanged[3] = {};
    while (!mPending.empty()) {
        const KXP::InputEvent& next = mPending.front();
        bool* changed = nullptr;
        switch (next.kind) {
        case KXP::InputEventKind::KeyDown:
        case KXP::InputEventKind::KeyUp:
            changed = &keyChanged[next.code & 0xFF];
            break;
        case KXP::InputEventKind::ButtonDown:
        case KXP::InputEventKind::ButtonUp:
            changed = &buttonChanged[next.code < 3 ? next.code : 2];
            break;
        default:
            break;
        }
        // Example: pending KeyDown A, KeyUp A, KeyDown B. The frame takes KeyDown A and stops at
        // KeyUp A, so KeyUp A and KeyDown B wait for the next frame and order is kept.
        if (changed && *changed) {
            break;
        }
        if (changed) {
            *changed = true;
        }
        mFrameEvents.push_back(next);
        mPending.pop_front();
    }
    if (mMouse) {
        mMouse->update(mFrameEvents, caughtUp());
    }
    if (mKeyboard) {
        mKeyboard->update(mFrameEvents);
    }
}

} // namespace KX
