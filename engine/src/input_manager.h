// Samples the keyboard and the mouse once per frame so that consumers can
// tell presses, releases and holds apart during the frame.
#pragma once

#include "singleton.h"

class Application;
class IDirectInput8A;

namespace KX {

class KeyboardDevice;
class MouseDevice;

class InputManager : public Singleton<InputManager> {
public:
    explicit InputManager(Application* application);
    ~InputManager() override;

    // Once the window exists. Failures are fatal.
    void createDevices();

    // Null until createDevices.
    MouseDevice* getMouse() const { return mMouse; }
    KeyboardDevice* getKeyboard() const { return mKeyboard; }

private:
    Application* mApplication = nullptr;
    IDirectInput8A* mDirectInput = nullptr;
    KeyboardDevice* mKeyboard = nullptr;
    MouseDevice* mMouse = nullptr;
};

} // namespace KX
