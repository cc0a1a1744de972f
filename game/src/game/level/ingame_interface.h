// The in-game interface: the panel over the level ("InGameUI" of the layout
// "ingame_ui": goals, timer, score, booster panel) and the result of the
// level, shown with the scene "level_complete_xml". The level finished and
// failed windows and the in-game menu are not built yet.
#pragma once

#include "game/shell/game_message_listener.h"

#include <cstdint>
#include <string>

namespace AE {
class ISceneNode;
}

namespace KX {
class UIWidget;
}

namespace M3 {

struct AppInputEvent;
class Match3GameExtension;

class IngameInterface : public IGameMessageListener {
public:
    explicit IngameInterface(Match3GameExtension* game);
    ~IngameInterface() override;
    IngameInterface(const IngameInterface&) = delete;
    IngameInterface& operator=(const IngameInterface&) = delete;

    void onGameMessage(GameMessage& message) override;
    void update(float dt);
    void handleInput(const AppInputEvent& event) { (void)event; }
    // The panel is drawn by the level itself, between its layers.
    void drawPanel();
    // The result over everything else of the level.
    void drawWindows();
    void showResult(const char* title);
    // The panel's menu button: the level mode pauses while the menu is open.
    void menuClick();

    // "1234" as the score label shows it; "m:ss" for the timer.
    static std::string formatTime(float seconds);

    Match3GameExtension* mGame;
    KX::UIWidget* mPanel = nullptr;
    // "level_complete_xml": hidden until the level has a result.
    AE::ISceneNode* mResultScene = nullptr;
    // 0 while playing, else the kind of the last result message (17 or 18).
    int32_t mResult = 0;
    std::string mWonLevelName;
};

} // namespace M3
