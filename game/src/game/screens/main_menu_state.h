// The main menu: the menu window with the current player's name, and the
// windows it opens (options, profiles, how to play, the exit question). Play goes to
// the map, or to the intro for a player who has never started. On a first
// start, while only the automatic profile exists, it asks for a name.
#pragma once

#include "game/shell/app_state.h"

#include "singleton.h"

#include <string>

namespace AE {
class ISceneNode;
}

namespace KX {
class UIWidget;
}

namespace M3 {

class ConfirmWnd;
class HowToPlayWnd;
class MessageWnd;
class OptionsWnd;
class PlayerNameEditWnd;
class SceneAligment;
class UserDialog;

class MainMenuState : public IAppState, public KX::Singleton<MainMenuState> {
public:
    static constexpr int kHowToPlayPages = 11;

    MainMenuState();
    ~MainMenuState() override;

    const char* getName() const override { return "MainMenuState"; }
    void update(float dt) override;
    void render() override;
    void load() override;
    void unload() override;
    void onActivate() override;
    void onInput(AppInputEvent& event) override;

    void playPushed();
    void exitPushed();
    void optionsPushed();
    void profilesPushed();
    void authorsPushed();
    void howToPlayPushed();
    // The exit question's OK: saves the profiles and ends the main loop. When
    // the save fails, the question stays and says so, and a second OK leaves
    // without the changes.
    void exitConfirmed();

    KX::UIWidget* mLandscapeWidget = nullptr;
    // No portrait layout exists: in portrait the menu shows nothing.
    KX::UIWidget* mPortraitWidget = nullptr;
    KX::UIWidget* mCurrentWidget = nullptr;
    SceneAligment* mSceneAligment = nullptr;
    bool mLandscape = true;
    OptionsWnd* mOptionsWnd = nullptr;
    PlayerNameEditWnd* mFirstProfileNameWnd = nullptr;
    UserDialog* mUserDialog = nullptr;
    MessageWnd* mMessageWnd = nullptr;
    ConfirmWnd* mExitConfirmation = nullptr;
    AE::ISceneNode* mPlayerName = nullptr;
    HowToPlayWnd* mHowToPlay = nullptr;
    // The exit question has told the player that leaving loses changes.
    bool mExitLosesChanges = false;

private:
    void loadMenu();
    // Tells the oldest notice of the saves (a failed save, a file restored
    // from its backup) in the message window, one at a time.
    void showNotice();
    void findPlayerName();
    void showPlayerName();
    void followOrientation();
    // Ends the game with a fatal report when the menu has no scene to show.
    void endWithoutMenu();
    static std::string menuSceneName();
};

} // namespace M3
