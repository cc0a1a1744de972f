// The frame's mouse and keyboard as the current application state gets it.
#pragma once

#include <cstdint>

namespace M3 {

struct AppInputEvent {
    struct Point {
        int32_t x = 0;
        int32_t y = 0;
    };

    // Virtual-screen pixels.
    Point mCursor;
    Point mPreviousCursor;
    uint8_t mLeftPressed = 0;
    uint8_t mLeftReleased = 0;
    uint8_t mLeftDown = 0;
    uint8_t mRightPressed = 0;
    uint8_t mRightReleased = 0;
    uint8_t mRightDown = 0;
    // The lowest key code in that condition, 0 for none (code 0 cannot be
    // reported).
    uint8_t mKeyDown = 0;
    uint8_t mKeyPressed = 0;
    uint8_t mKeyReleased = 0;
    // Any button or key field set; cursor movement alone does not count.
    uint8_t mAnyInput = 0;
    // Set once filled from the devices.
    uint8_t mFilled = 0;

    void clear() { *this = AppInputEvent(); }
};

// One sample of the devices, in window pixels and raw key states (bit 7 of a
// key's byte set = down).
struct AppInputSample {
    int32_t cursorX = 0;
    int32_t cursorY = 0;
    int32_t previousCursorX = 0;
    int32_t previousCursorY = 0;
    bool left = false;
    bool previousLeft = false;
    bool right = false;
    bool previousRight = false;
    const uint8_t* keys = nullptr;         // 256 entries, or null
    const uint8_t* previousKeys = nullptr; // 256 entries, or null
};

} // namespace M3
