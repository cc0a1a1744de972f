// What the two UI fixtures share: layout scripts with an idle() helper, and
// input fed to the controller one frame at a time as the devices would give
// it, each frame carrying the button and keys of the frame before.
#pragma once

#include "ui/ui_pc_controller.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace KXTest {

// Scripts may call idle("name"): an "onIdle" state that makes the named
// widget opaque at once (windows are shown by entering "onIdle").
inline std::string withIdleState(const std::string& script) {
    return "local function idle(target) return { id = 'onIdle', propertyChanges = "
           "{ { target = target, property = 'transparency', value = 1 } } } end\n" +
           script;
}

class UIInputFrames {
protected:
    virtual ~UIInputFrames() = default;
    virtual KX::UIPCController& controller() = 0;

    // One frame of input: pointer at (x, y), left button as given.
    void input(int x, int y, bool left, int wheel = 0) {
        KX::UIInputSample sample;
        sample.x = x;
        sample.y = y;
        sample.left = left;
        sample.previousLeft = mLeft;
        sample.wheel = wheel;
        sample.keys = mKeys;
        sample.previousKeys = mPreviousKeys;
        mLeft = left;
        controller().processInput(sample);
        std::copy(mKeys, mKeys + 256, mPreviousKeys);
    }
    void setKey(int key, bool down) { mKeys[key] = down ? 0x80 : 0; }
    // A whole click at (x, y): press, one held frame, release.
    void click(int x, int y) {
        input(x, y, true);
        input(x, y, true);
        input(x, y, false);
    }
    // One frame with the key down, one with it up, the pointer out of the way.
    void press(int virtualKey) {
        setKey(virtualKey, true);
        input(-100, -100, false);
        setKey(virtualKey, false);
        input(-100, -100, false);
    }

private:
    bool mLeft = false;
    uint8_t mKeys[256] = {};
    uint8_t mPreviousKeys[256] = {};
};

} // namespace KXTest
