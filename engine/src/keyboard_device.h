// The keyboard as two 256-byte samples of the key state, indexed by
// virtual-key code (bit 7 set = down): the current one and the one before.
#pragma once

#include "kx_platform.h"

#include <cstdint>
#include <vector>

namespace KX {

class KeyboardDeviceBase {
public:
    virtual ~KeyboardDeviceBase() = default;
};

class KeyboardDevice : public KeyboardDeviceBase {
public:
    // Moves the current sample to the previous one and applies the frame's
    // key events to it. Mouse buttons are left out: they come from the mouse.
    void update(const std::vector<KXP::InputEvent>& events);

    bool isKeyDown(int key) const { return inRange(key) && (mCurrent[key] & 0x80) != 0; }
    bool wasKeyDown(int key) const { return inRange(key) && (mPrevious[key] & 0x80) != 0; }
    bool isKeyPressed(int key) const { return isKeyDown(key) && !wasKeyDown(key); }
    bool isKeyReleased(int key) const { return !isKeyDown(key) && wasKeyDown(key); }

    // The lowest key code pressed in this sample, or -1.
    int firstPressedKey() const;

    const uint8_t* currentStates() const { return mCurrent; }
    const uint8_t* previousStates() const { return mPrevious; }

private:
    static bool inRange(int key) { return key >= 0 && key < 256; }

    uint8_t mCurrent[256] = {};
    uint8_t mPrevious[256] = {};
};

} // namespace KX
