// Owns the application states, switches between them by name and covers each
// switch with the animated loading screen. Its phases:
//   0 waiting until the current state is loaded (untimed)
//   1 the loading screen hides ("hide", 1.0 s)
//   2 the current state runs (untimed)
//   3 the loading screen shows before a switch ("show", 1.0 s)
//   4 the switch, straight back to 0
// Widget input is locked exactly in phases 1 and 3.
#pragma once

#include "game/shell/app_input_event.h"
#include "game/shell/state_helper.h"

#include "singleton.h"

#include <string>
#include <vector>

namespace AE {
class ISceneNode;
}

namespace KX {
class ILexBinder;
}

namespace M3 {

class IAppState;

class AppStateManager : public StateHelper, public KX::Singleton<AppStateManager> {
public:
    enum Phase { Waiting = 0, Hiding = 1, Running = 2, Showing = 3, Switching = 4 };
    static constexpr float kLoadingScreenTime = 1.0f;

    // Adds the phases, enters phase 0 and registers the script function "setState".
    AppStateManager();
    // Deactivates the current state when it has loaded, deletes every state
    // (without unloading it) and the loading screen.
    ~AppStateManager() override;

    // Takes the loading screen's root (deleting the one held) and plays its
    // marker "init" when it has one. Null leaves the phases running on their
    // timers with nothing drawn.
    void setLoadingScreen(AE::ISceneNode* root);
    AE::ISceneNode* getLoadingScreen() const { return mLoadingScreen; }

    // Takes the state. The first state registered becomes current and is
    // activated at once.
    void addState(IAppState* state);
    IAppState* findState(const std::string& name) const;
    // The states named "GameState" and "MapState", or null.
    IAppState* findGameState() const { return findState("GameState"); }
    IAppState* findMapState() const { return findState("MapState"); }
    // A switch behind the loading screen; ignored while another is pending
    // and for names no state has.
    void requestState(const std::string& name);
    void requestStateSwitch(IAppState* state);
    // The immediate switch: the old state (when loaded and not the new one)
    // is deactivated and unloaded, the new one activated.
    void switchState(IAppState* state);
    // For layouts and scripts: switches at once, without the loading screen.
    void setState(std::string name);
    using StateHelper::setState;

    // Once per frame on the main thread.
    void update(float dt);
    // Fills the event from the input devices.
    virtual void readInput(AppInputEvent& event);
    // The event of one device sample.
    static void buildInputEvent(const AppInputSample& sample, AppInputEvent& event);

    void hideLoadingScreen();
    void showLoadingScreen();
    void onStateChanged(int32_t previous, int32_t next) override;

    // True in the phases in which the loading screen moves over the state.
    bool isLoadingScreenMoving() const { return mCurrent == Hiding || mCurrent == Showing; }

    IAppState* getCurrentState() const { return mCurrentState; }
    IAppState* getPendingState() const { return mPendingState; }
    const std::vector<IAppState*>& getStates() const { return mStates; }

    std::vector<IAppState*> mStates;
    IAppState* mCurrentState = nullptr;
    IAppState* mPendingState = nullptr;
    AE::ISceneNode* mLoadingScreen = nullptr;

private:
    void playLoadingScreenMarker(const char* name);
    void setInputLocked(bool locked);

    // The binder registered for "setState", while the registry holds ours.
    KX::ILexBinder* mSetStateBinder = nullptr;
    // The mouse position of the last readInput, in window pixels.
    bool mHasPreviousCursor = false;
    int32_t mPreviousCursorX = 0;
    int32_t mPreviousCursorY = 0;
};

} // namespace M3
