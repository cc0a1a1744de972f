// Takes the platform's input events once per frame and hands them to the
// keyboard and the mouse, so that consumers can tell presses, releases and
// holds apart during the frame. A frame takes events in order until a key or
// button would change a second time: a tap between two frames reads as a
// press in one frame and a release in the next, never as nothing.
#pragma once

#include "kx_platform.h"
#include "singleton.h"

#include <deque>
#include <vector>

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

    // Once per frame: takes this frame's events and updates the devices.
    void update();
    // This frame's events, in the order they happened.
    const std::vector<KXP::InputEvent>& frameEvents() const { return mFrameEvents; }
    // True when every event so far is in a frame: the live pointer is then
    // where the frame's pointer is.
    bool caughtUp() const { return mPending.empty(); }

private:
    Application* mApplication = nullptr;
    IDirectInput8A* mDirectInput = nullptr;
    KeyboardDevice* mKeyboard = nullptr;
    MouseDevice* mMouse = nullptr;
    std::deque<KXP::InputEvent> mPending;
    std::vector<KXP::InputEvent> mFrameEvents;
};

} // namespace KX
