// The windows of a level and when they appear: the in-game panel (with its
// menu), the level finished and level failed windows and the start-level
// window used to restart. It brings up the end windows from the level's
// messages, keeps swaps off while a modal window is open or once the goals
// are decided, ticks its windows and draws them in the level's own order.
#pragma once

#include "game/shell/game_message_listener.h"
#include "ui/ui_event_listener_interface.h"

#include <cstdint>
#include <string>
#include <vector>

namespace AE {
class ISceneNode;
}

namespace KX {
class UIWidget;
}

namespace M3 {

struct AppInputEvent;
class FinishLevelUI;
class ILevelStartWindow;
class InGameUI;
class LevelFailedUI;
class Match3GameExtension;
class MessageWnd;
class OptionsWnd;

class IngameInterface : public IGameMessageListener, public KX::UIEventListenerInterface {
public:
    explicit IngameInterface(Match3GameExtension* game);
    ~IngameInterface() override;
    IngameInterface(const IngameInterface&) = delete;
    IngameInterface& operator=(const IngameInterface&) = delete;

    void init();
    void release();
    // The bus hands every message on to this listener's own handler.
    void onGameMessage(GameMessage& message) override { onMessage(message); }
    void onMessage(GameMessage& message);
    void onWidgetShown(KX::UIWidget* widget) override;
    void onWidgetHidden(KX::UIWidget* widget) override;
    void onWidgetDestroyed(KX::UIWidget* widget) override;

    void update(float dt);
    // The panel is drawn by the level between its own layers.
    void drawPanel();
    // The windows over everything else of the level.
    void renderWindows();
    void onInput(const AppInputEvent& event);
    // The panel's menu button (also pressed when the application is suspended).
    void menuClick();
    void showOptions();
    void showStartLevelWindow();
    // Whether the field takes swaps and clicks now.
    bool isFieldEnabled() const;
    // The level could not be loaded: the player is told on the next update
    // (the load may run on the loading job) and OK leaves for the map.
    void onLevelLoadFailed();

    FinishLevelUI* mFinishLevel = nullptr;
    Match3GameExtension* mGame = nullptr;
    InGameUI* mPanel = nullptr;
    LevelFailedUI* mLevelFailed = nullptr;
    OptionsWnd* mOptions = nullptr;
    // Over every other window of the level: a level that cannot be loaded,
    // and the profile system's notices (a save that failed here).
    MessageWnd* mMessageWnd = nullptr;
    bool mLoadFailed = false;
    // The options window's root, kept for the modal bookkeeping.
    KX::UIWidget* mOptionsWindow = nullptr;
    AE::ISceneNode* mOptionsScene = nullptr;
    bool mShowPanelAtStart = true;
    ILevelStartWindow* mStartLevel = nullptr;
    std::vector<KX::UIWidget*> mModalWindows;
    // Set from the goals' decision until the next level starts: no window
    // closing in between gives the swaps back.
    bool mGoalsDecided = false;
    // 0 while playing, else the kind of the last result message (17 or 18).
    int32_t mResult = 0;
    std::string mWonLevelName;

private:
    void setFieldEnabled(bool enabled);
    void playEndScene(bool finished);
    void enableFieldWhenFree();
    void showMessage();

public:
    // Saves the profile with the won level left for the map to handle.
    static void keepWin(const std::string& levelName);
};

} // namespace M3
