#include "keyboard_device.h"

#include "win32.h"

#include <cstring>

namespace KX {

void KeyboardDevice::update() {
    memcpy(mPrevious, mCurrent, sizeof(mCurrent));
    GetKeyboardState(mCurrent);
    mCurrent[VK_LBUTTON] = 0;
    mCurrent[VK_RBUTTON] = 0;
    mCurrent[VK_CANCEL] = 0;
}

int KeyboardDevice::firstPressedKey() const {
    for (int key = 0; key < 256; ++key) {
        if (isKeyPressed(key)) {
            return key;
        }
    }
    return -1;
}

} // namespace KX
