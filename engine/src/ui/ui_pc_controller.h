// The mouse-and-keyboard UI controller: builds one message a frame from the
// input devices and routes it through the UI manager's widget trees. Other
// services write its lock and input rectangle directly: the state manager
// locks widget input while the loading screen moves, a tutorial lesson
// narrows the pointer to a rectangle.
#pragma once

#include "kx_platform.h"
#include "ui/ui_controller.h"
#include "vector2.h"

#include <cstdint>
#include <vector>

namespace KX {

class UIManager;
class UIWidget;

// One frame of the devices, as the message builder needs it.
struct UIInputSample {
    // Pointer in the virtual resolution.
    int x = 0;
    int y = 0;
    bool left = false;
    bool previousLeft = false;
    bool right = false;
    bool previousRight = false;
    int wheel = 0;
    // 256 key-state bytes each (bit 7: down); null reads as all up.
    const uint8_t* keys = nullptr;
    const uint8_t* previousKeys = nullptr;
    // The frame's input events in order, for its typed characters; may be null.
    const std::vector<KXP::InputEvent>* events = nullptr;
};

class UIPCController : public UIController {
public:
    explicit UIPCController(UIManager* manager) : mManager(manager) {}

    void update() override;
    // Takes in one sample: stores the positions and button, builds the message
    // and dispatches it, with the sample's typed characters.
    void processInput(const UIInputSample& sample);
    // The frame's message for a sample (no side effects).
    static int buildMessage(const UIInputSample& sample);
    void dispatch(int message);
    // Dispatches a character message for a character typed by a key press.
    void dispatchCharacter(int key, wchar_t character);
    // Routes into one widget and its subtree; the OR of the results.
    int route(int message, UIWidget* widget);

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
    // While a character message is dispatched: the virtual-key code of the
    // press that typed it.
    int mCharacterKey = 0;

private:
    UIManager* mManager;
    // The key last gone down that has typed no character yet; -1 when none.
    int mTypingKey = -1;
};

} // namespace KX
