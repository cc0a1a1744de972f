/*
 * Turns each frame's mouse and keyboard state into one UI message and routes it through the widget
 * trees. update samples the devices, converts the cursor to virtual coordinates and writes them
 * back to the mouse, then hands the sample to processInput. processInput picks the message and
 * sends the frame's typed characters around it. dispatch routes each message under the manager's
 * mutex, to the captured widget or else to every shown root, and then drains the handlers that
 * routing queued.
 */
#include "ui/ui_pc_controller.h"

#include "input_manager.h"
#include "keyboard_device.h"
#include "mouse_device.h"
#include "screen_fit.h"
#include "ui/ui_manager.h"
#include "ui/ui_message.h"
#include "ui/ui_widget.h"
#include "win32.h"

#include <cmath>
#include <mutex>
#include <utility>

namespace KX {

namespace {

// A key counts as down when the high bit of its state byte is set; a null table means no key is
// down.
bool isDown(const uint8_t* keys, int index) { return keys && (keys[index] & 0x80) != 0; }

} // namespace

void UIPCController::update() {
    UIInputSample sample;
    InputManager* input = InputManager::instance();
    MouseDevice* mouse = input ? input->getMouse() : nullptr;
    KeyboardDevice* keyboard = input ? input->getKeyboard() : nullptr;
    if (mouse) {
        windowToVirtual(mouse->getX(), mouse->getY(), sample.x, sample.y);
        mouse->mVirtualX = sample.x;
        mouse->mVirtualY = sample.y;
        sample.left = mouse->isLeftDown();
        // The previous state comes from this frame's edges: down now and not just pressed means it
        // was down before, and up now and just released means it was down before.
        sample.previousLeft = sample.left ? !mouse->isLeftPressed() : mouse->isLeftReleased();
        sample.right = mouse->isRightDown();
        sample.previousRight = sample.right ? !mouse->isRightPressed() : mouse->isRightReleased();
        sample.wheel = mouse->getWheel();
        if (mouse->isLeftPressed() || mouse->isRightPressed()) {
            windowToVirtual(mouse->getX(), mouse->getY(), mouse->mVirtualPressX, mouse->mVirtualPressY);
        }
    }
    if (keyboard) {
        sample.keys = keyboard->currentStates();
        sample.previousKeys = keyboard->previousStates();
    }
    if (input) {
        sample.events = &input->frameEvents();
    }
    processInput(sample);
}

void UIPCController::processInput(const UIInputSample& sample) {
    mMousePosition = Vector2<float>(float(sample.x), float(sample.y));
    mLeftButtonDown = sample.left;
    if ((sample.left && !sample.previousLeft) || (sample.right && !sample.previousRight)) {
        mPressPosition = mMousePosition;
    }
    const int message = buildMessage(sample);
    const int kind = uiMessageKind(message);
    if (!sample.events) {
        dispatch(message);
        return;
    }
    // The key state gives no typed character on this platform's layouts (only
    // unshifted keys are known), so the frame's text input goes to the fields
    // as character messages, in typed order around the frame's pressed key.
    // A press types one character at most: text input repeating for a held
    // key, or coming without a press, types nothing. While the left button is
    // down or just released keys give no message, and so type nothing.
    const bool typing = kind != UIMessageLeftPressed && kind != UIMessageLeftHeld && kind != UIMessageLeftReleased;
    const int pressed = kind == UIMessageKeyPressed ? uiMessageKey(message) : -1;
    // Characters from text input that arrive before the KeyDown of the frame's pressed key are
    // sent ahead of the key message; the rest are held here and sent after it.
    std::vector<std::pair<int, wchar_t>> after;
    bool passed = false;
    for (const KXP::InputEvent& event : *sample.events) {
        const int key = int(event.code & 0xFF);
        if (event.kind == KXP::InputEventKind::KeyDown) {
            // mTypingKey is a member, so a key whose character arrives in a later frame still
            // types it; the Character event then clears it.
            mTypingKey = key;
            passed = passed || key == pressed;
        } else if (event.kind == KXP::InputEventKind::KeyUp) {
            mTypingKey = key == mTypingKey ? -1 : mTypingKey;
        } else if (event.kind == KXP::InputEventKind::Character && mTypingKey >= 0) {
            const int typedBy = mTypingKey;
            mTypingKey = -1;
            // Above the 16 bits there is no glyph to show.
            if (!typing || event.code > 0xFFFF) {
                continue;
            }
            if (passed) {
                after.emplace_back(typedBy, wchar_t(event.code));
            } else {
                dispatchCharacter(typedBy, wchar_t(event.code));
            }
        }
    }
    dispatch(message);
    for (const auto& character : after) {
        dispatchCharacter(character.first, character.second);
    }
}

void UIPCController::dispatchCharacter(int key, wchar_t character) {
    // mCharacterKey names the typing key only while its character message is dispatched.
    mCharacterKey = key;
    dispatch(uiCharacterMessage(character));
    mCharacterKey = 0;
}

int UIPCController::buildMessage(const UIInputSample& sample) {
    // The left button outranks keys, a press outranks a release, a release outranks a held key,
    // and the wheel comes last; within each kind the lowest key code wins. For example, pressing
    // 0x41 while 0x10 is held gives (0x41 << 16) | 4.
    if (sample.left) {
        return sample.previousLeft ? UIMessageLeftHeld : UIMessageLeftPressed;
    }
    if (sample.previousLeft) {
        return UIMessageLeftReleased;
    }
    int pressed = 0;
    int released = 0;
    int held = 0;
    for (int key = 1; key < 256; ++key) {
        const bool now = isDown(sample.keys, key);
        const bool before = isDown(sample.previousKeys, key);
        if (!pressed && now && !before) {
            pressed = key;
        }
        if (!released && !now && before) {
            released = key;
        }
        if (!held && now) {
            held = key;
        }
    }
    if (pressed) {
        return (pressed << 16) | UIMessageKeyPressed;
    }
    if (released) {
        return (released << 16) | UIMessageKeyReleased;
    }
    if (held) {
        return (held << 16) | UIMessageKeyHeld;
    }
    if (sample.wheel > 0) {
        return UIMessageWheelUp;
    }
    if (sample.wheel < 0) {
        return UIMessageWheelDown;
    }
    return UIMessageNone;
}

void UIPCController::dispatch(int message) {
    // Cleared first, so a locked controller or a cursor outside the input rectangle leaves the
    // result at 0.
    mLastResult = 0;
    if (mLocked) {
        return;
    }
    if (mUseInputRect) {
        const int x = int(std::trunc(mMousePosition.x));
        const int y = int(std::trunc(mMousePosition.y));
        // The rectangle is inclusive and ordered left, top, right, bottom.
        if (x < mInputRect[0] || x > mInputRect[2] || y < mInputRect[1] || y > mInputRect[3]) {
            return;
        }
    }
    mHoverFlags = 0;
    int result = 0;
    {
        // The lock's scope ends before runPendingHandlers, so this lock is no longer held while
        // the queued handlers run.
        std::lock_guard<std::recursive_mutex> lock(mManager->getMutex());
        if (UIWidget* captured = mManager->mCapturedWidget) {
            result = route(message, captured);
        } else {
            const std::vector<UIWidget*>& roots = mManager->getRootWidgets();
            for (size_t i = 0; i < roots.size(); ++i) {
                if (roots[i]->mShown) {
                    result |= route(message, roots[i]);
                }
            }
        }
    }
    mManager->runPendingHandlers();
    mLastResult = result;
}

int UIPCController::route(int message, UIWidget* widget) {
    const int kind = uiMessageKind(message);
    const bool key = isUIKeyMessage(message);
    const bool reachable = mManager->isWidgetReachable(widget);
    const bool captured = widget == mManager->mCapturedWidget;
    int result = 0;
    // Key messages are handled before the visibility check, so a hidden or disabled widget still
    // gets keys when it is captured, or when it is reachable and not clipped out.
    if (key && (captured || (reachable && !widget->isClippedOut()))) {
        result = widget->processMessage(message);
    }
    if (!widget->mVisible || !widget->mEnabled) {
        return result;
    }
    bool entered = false;
    bool skipChildren = false;
    // A captured widget always counts as entered, and exclusive capture skips its children.
    // Unreachable widgets are never entered. Key messages enter every reachable widget, while
    // pointer messages enter only the widgets they hit.
    if (captured) {
        entered = true;
        skipChildren = mManager->mCaptureExclusive;
    } else if (!reachable) {
        entered = false;
    } else if (key) {
        entered = true;
    } else {
        entered = widget->hitTest(mMousePosition);
    }
    if (!entered) {
        // mSelected makes the switch to "onIdle" happen once, when the cursor leaves, rather than
        // on every frame.
        if (widget->mSelected) {
            widget->setState("onIdle");
            widget->mSelected = false;
        }
    } else {
        if (!skipChildren) {
            for (size_t i = 0; i < widget->mChildren.size(); ++i) {
                result |= route(message, widget->mChildren[i]);
            }
        }
        if (!key && !widget->mSelected) {
            widget->setState("onSelect");
            widget->mSelected = true;
        }
        if (isUIPointerMessage(message)) {
            result |= widget->processMessage(message);
        }
        // Bit 0 records that the message entered at least one widget during this dispatch.
        mHoverFlags |= 1;
    }
    // This check runs whether or not the widget was entered.
    if (widget->mHideOnOutsideClick && reachable && widget->mModal && !key && kind == UIMessageLeftPressed &&
        !widget->hitTest(mMousePosition)) {
        widget->hideOnOutsideClick();
    }
    return result;
}

} // namespace KX
