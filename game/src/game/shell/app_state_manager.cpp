/*
 * Owns the application states and moves through the five phases registered with StateHelper. A
 * request records a pending state and jumps to Showing. When the phases reach Switching,
 * onStateChanged makes the switch and returns to Waiting, and update moves from Waiting to Hiding
 * once the new state has loaded. Each phase change locks or unlocks widget input, and device input
 * reaches the current state only while the loading screen is still. The script function "setState"
 * bypasses all of this and switches at once.
 */
#include "game/shell/app_state_manager.h"

#include "game/shell/app_state.h"

#include "function.h"
#include "input_manager.h"
#include "keyboard_device.h"
#include "mouse_device.h"
#include "scene/marker.h"
#include "scene/scene_loader.h"
#include "scene/scene_node.h"
#include "screen_fit.h"
#include "ui/lex_binded_function_manager.h"
#include "ui/lex_binder.h"
#include "ui/ui_manager.h"
#include "ui/ui_pc_controller.h"

namespace M3 {

AppStateManager::AppStateManager() {
    // Registered in the order of the Phase values; only Hiding and Showing are given
    // kLoadingScreenTime.
    StateHelper::addState(Waiting, 0, 0.0f);
    StateHelper::addState(Hiding, 1, kLoadingScreenTime);
    StateHelper::addState(Running, 0, 0.0f);
    StateHelper::addState(Showing, 1, kLoadingScreenTime);
    StateHelper::addState(Switching, 0, 0.0f);
    StateHelper::setState(Waiting);

    KX::LexBindedFunctionManager* functions = KX::LexBindedFunctionManager::checkInstance();
    // The binder calls setState(std::string) on this manager.
    KX::ILexBinder* binder = new KX::LexBinder1<std::string, AppStateManager>(
        new KX::Function1<std::string, AppStateManager>(this, &AppStateManager::setState, std::string()),
        std::string());
    functions->registerFunction("setState", binder);
    // A name already taken keeps its first binder and ours is gone.
    if (functions->findFunction("setState") == binder) {
        // Stays null otherwise, so the destructor never unregisters a binder it does not own.
        mSetStateBinder = binder;
    }
    // Without the scene the phases still run on their timers; nothing is drawn for them.
    mLoadingScreen = AE::loadScene("loading_screen_xml");
    playLoadingScreenMarker("init");
}

AppStateManager::~AppStateManager() {
    if (mCurrentState) {
        mCurrentState->onDeactivate();
    }
    // Each state is deleted without unload, including one whose loading job may not have ended.
    for (IAppState* state : mStates) {
        delete state;
    }
    mStates.clear();
    mCurrentState = nullptr;
    mPendingState = nullptr;
    delete mLoadingScreen;
    mLoadingScreen = nullptr;
    // The registered binder points at this manager: it must not outlive it.
    KX::LexBindedFunctionManager* functions = KX::LexBindedFunctionManager::instance();
    // Unregisters only while the registry still holds this manager's binder.
    if (functions && mSetStateBinder && functions->findFunction("setState") == mSetStateBinder) {
        functions->unregisterFunction("setState");
    }
}

void AppStateManager::setLoadingScreen(AE::ISceneNode* root) {
    // Passing the held root again keeps it and only replays "init".
    if (mLoadingScreen != root) {
        delete mLoadingScreen;
    }
    mLoadingScreen = root;
    playLoadingScreenMarker("init");
}

void AppStateManager::addState(IAppState* state) {
    if (!state) {
        return;
    }
    // The first state is activated here; when it loads on a job, update does nothing until its
    // flag is set.
    if (mStates.empty()) {
        mCurrentState = state;
        state->activate();
    }
    mStates.push_back(state);
}

IAppState* AppStateManager::findState(const std::string& name) const {
    for (IAppState* state : mStates) {
        if (name == state->getName()) {
            return state;
        }
    }
    return nullptr;
}

void AppStateManager::requestState(const std::string& name) {
    // Only one switch can be pending; later requests are dropped, not queued.
    if (mPendingState) {
        return;
    }
    if (IAppState* state = findState(name)) {
        requestStateSwitch(state);
    }
}

void AppStateManager::requestStateSwitch(IAppState* state) {
    if (mPendingState || !state) {
        return;
    }
    // The jump to Showing depends on mCount being above Showing's value of 3; otherwise the
    // request is only recorded.
    if (mCount > Showing) {
        StateHelper::setState(Showing);
    }
    mPendingState = state;
}

void AppStateManager::switchState(IAppState* state) {
    mPendingState = nullptr;
    // A state still loading is left alone. Switching to the current state tears nothing down, and
    // its activate then only calls onActivate.
    if (mCurrentState && mCurrentState != state && mCurrentState->isLoaded()) {
        mCurrentState->onDeactivate();
        mCurrentState->unload();
        mCurrentState->setLoaded(false);
    }
    // A null state leaves no current state, and update then returns early every frame.
    mCurrentState = state;
    if (state) {
        state->activate();
    }
}

void AppStateManager::setState(std::string name) {
    // Unknown names are ignored. A switch here also drops any pending request.
    if (IAppState* state = findState(name)) {
        switchState(state);
    }
}

void AppStateManager::update(float dt) {
    StateHelper::update(dt);
    // The phase timers advance before this check, but the phase change, input and the state's
    // update all wait for the current state to load.
    if (!mCurrentState || !mCurrentState->isLoaded()) {
        return;
    }
    // Waiting ends only here, once the state has loaded.
    if (mCurrent == Waiting && mCount > 1) {
        StateHelper::setState(Hiding);
    }
    if (!isLoadingScreenMoving()) {
        AppInputEvent event;
        event.clear();
        readInput(event);
        // Cursor movement alone is not delivered.
        if (event.mAnyInput) {
            mCurrentState->onInput(event);
        }
    }
    // The state keeps updating under the moving loading screen.
    mCurrentState->update(dt);
    if (isLoadingScreenMoving() && mLoadingScreen) {
        mLoadingScreen->update(dt);
    }
}

void AppStateManager::readInput(AppInputEvent& event) {
    AppInputSample sample;
    KX::InputManager* input = KX::InputManager::instance();
    KX::MouseDevice* mouse = input ? input->getMouse() : nullptr;
    KX::KeyboardDevice* keyboard = input ? input->getKeyboard() : nullptr;
    if (mouse) {
        sample.cursorX = mouse->getX();
        sample.cursorY = mouse->getY();
        sample.left = mouse->isLeftDown();
        // The mouse gives no previous button state, so it is rebuilt: down now means it was down
        // before unless pressed this frame, and up now means it was down only if released this
        // frame.
        sample.previousLeft = sample.left ? !mouse->isLeftPressed() : mouse->isLeftReleased();
        sample.right = mouse->isRightDown();
        sample.previousRight = sample.right ? !mouse->isRightPressed() : mouse->isRightReleased();
    }
    // The mouse keeps no position of its own from the frame before.
    if (!mHasPreviousCursor) {
        // On the first call the previous position is the current one, so the first event shows no
        // movement.
        mPreviousCursorX = sample.cursorX;
        mPreviousCursorY = sample.cursorY;
        mHasPreviousCursor = true;
    }
    sample.previousCursorX = mPreviousCursorX;
    sample.previousCursorY = mPreviousCursorY;
    if (keyboard) {
        sample.keys = keyboard->currentStates();
        sample.previousKeys = keyboard->previousStates();
    }
    buildInputEvent(sample, event);
    // Stored in window pixels; the conversion happens only in buildInputEvent.
    mPreviousCursorX = sample.cursorX;
    mPreviousCursorY = sample.cursorY;
}

void AppStateManager::buildInputEvent(const AppInputSample& sample, AppInputEvent& event) {
    KX::windowToVirtual(sample.cursorX, sample.cursorY, event.mCursor.x, event.mCursor.y);
    KX::windowToVirtual(sample.previousCursorX, sample.previousCursorY, event.mPreviousCursor.x,
                        event.mPreviousCursor.y);
    event.mLeftPressed = sample.left && !sample.previousLeft;
    event.mLeftReleased = !sample.left && sample.previousLeft;
    event.mLeftDown = sample.left;
    event.mRightPressed = sample.right && !sample.previousRight;
    event.mRightReleased = !sample.right && sample.previousRight;
    event.mRightDown = sample.right;

    // A zero table stands in for a missing keyboard, so no key field gets set.
    static const uint8_t kNoKeys[256] = {};
    const uint8_t* keys = sample.keys ? sample.keys : kNoKeys;
    const uint8_t* previous = sample.previousKeys ? sample.previousKeys : kNoKeys;
    event.mKeyDown = 0;
    event.mKeyPressed = 0;
    event.mKeyReleased = 0;
    // Each scan stops at its first hit, so with codes 65 and 32 both down mKeyDown is 32.
    for (int code = 0; code < 256 && !event.mKeyDown; ++code) {
        if (keys[code] & 0x80) {
            event.mKeyDown = uint8_t(code);
        }
    }
    for (int code = 0; code < 256 && !event.mKeyPressed; ++code) {
        if ((keys[code] & 0x80) && !(previous[code] & 0x80)) {
            event.mKeyPressed = uint8_t(code);
        }
    }
    for (int code = 0; code < 256 && !event.mKeyReleased; ++code) {
        if (!(keys[code] & 0x80) && (previous[code] & 0x80)) {
            event.mKeyReleased = uint8_t(code);
        }
    }
    event.mAnyInput = (event.mLeftPressed || event.mLeftReleased || event.mLeftDown || event.mRightPressed ||
                       event.mRightReleased || event.mRightDown || event.mKeyDown || event.mKeyPressed ||
                       event.mKeyReleased)
                          ? 1
                          : 0;
    event.mFilled = 1;
}

void AppStateManager::playLoadingScreenMarker(const char* name) {
    if (!mLoadingScreen) {
        return;
    }
    // A scene without that marker is left as it is.
    if (AE::Marker* marker = mLoadingScreen->findMarker(name)) {
        marker->play(true);
    }
}

void AppStateManager::hideLoadingScreen() { playLoadingScreenMarker("hide"); }

void AppStateManager::showLoadingScreen() { playLoadingScreenMarker("show"); }

void AppStateManager::setInputLocked(bool locked) {
    if (KX::UIManager* ui = KX::UIManager::instance()) {
        if (KX::UIPCController* controller = ui->getPCController()) {
            // Widget input is locked on the UI's PC controller only; this manager's own delivery
            // to states is gated by isLoadingScreenMoving.
            controller->mLocked = locked;
        }
    }
}

void AppStateManager::onStateChanged(int32_t previous, int32_t next) {
    (void)previous;
    switch (next) {
    // Hiding and Showing lock widget input; every other phase unlocks it.
    case Hiding:
        hideLoadingScreen();
        setInputLocked(true);
        break;
    case Showing:
        showLoadingScreen();
        setInputLocked(true);
        break;
    case Switching:
        if (mPendingState) {
            // A copy is taken because switchState clears mPendingState.
            IAppState* pending = mPendingState;
            switchState(pending);
            mPendingState = nullptr;
        }
        // Entering phase 0 runs this hook again, which unlocks.
        if (mCount > 0) {
            StateHelper::setState(Waiting);
        }
        setInputLocked(false);
        break;
    default:
        setInputLocked(false);
        break;
    }
}

} // namespace M3
