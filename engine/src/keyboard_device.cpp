/*
 * Keeps two samples of key state: update copies the current one to the previous one, then applies
 * the frame's key events and derives the side-neutral shift, control and menu codes. The pressed
 * and released tests compare the two samples, so a key held across frames reads as pressed only in
 * its first frame.
 */
#include "keyboard_device.h"

#include "win32.h"

#include <cstring>

namespace KX {

void KeyboardDevice::update(const std::vector<KXP::InputEvent>& events) {
    memcpy(mPrevious, mCurrent, sizeof(mCurrent));
    for (const KXP::InputEvent& event : events) {
        if (event.kind == KXP::InputEventKind::KeyDown || event.kind == KXP::InputEventKind::KeyUp) {
            mCurrent[event.code & 0xFF] = event.kind == KXP::InputEventKind::KeyDown ? 0x80 : 0;
        }
    }
    // The side-neutral codes follow either side.
    mCurrent[VK_SHIFT] = mCurrent[VK_LSHIFT] | mCurrent[VK_RSHIFT];
    mCurrent[VK_CONTROL] = mCurrent[VK_LCONTROL] | mCurrent[VK_RCONTROL];
    mCurrent[VK_MENU] = mCurrent[VK_LMENU] | mCurrent[VK_RMENU];
    // Mouse-button codes are cleared even when a key event set them.
    mCurrent[VK_LBUTTON] = 0;
    mCurrent[VK_RBUTTON] = 0;
    mCurrent[VK_CANCEL] = 0;
}

int KeyboardDevice::firstPressedKey() const {
    // Scans codes upward, so the lowest newly pressed code wins.
    for (int key = 0; key < 256; ++key) {
        if (isKeyPressed(key)) {
            return key;
        }
    }
    return -1;
}

} // namespace KX
