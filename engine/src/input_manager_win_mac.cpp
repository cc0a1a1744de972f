#include "input_manager.h"

#include "application.h"
#include "fatal_error.h"
#include "keyboard_device.h"
#include "kx_dinput8.h"
#include "mouse_device.h"

namespace KX {

InputManager::InputManager(Application* application) : mApplication(application) {}

InputManager::~InputManager() {
    delete mMouse;
    delete mKeyboard;
    if (mDirectInput) {
        mDirectInput->Release();
    }
}

void InputManager::createDevices() {
    if (mKeyboard) {
        return;
    }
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

} // namespace KX
