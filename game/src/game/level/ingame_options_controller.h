// The options window inside a level: the button to the main menu is hidden
// and the button to the map asks first whether to leave the level.
#pragma once

#include "game/widgets/options_wnd_controller.h"

namespace M3 {

class CloseQuestionWnd;

class IngameOptionsController : public OptionsWndComntroller {
public:
    IngameOptionsController() = default;
    ~IngameOptionsController() override;

    KX::UIWidget* createWindow() override;
    void showWindow() override;
    void onToMap() override;
    void draw() override;
    void update(float dt) override;

    CloseQuestionWnd* mCloseQuestion = nullptr;
};

} // namespace M3
