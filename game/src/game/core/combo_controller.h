// Counts the matches that follow one move (the cascade), announces the
// running count, and once the board has settled rewards a long cascade with
// bonus points and a popup of two text lines.
#pragma once

#include "game/shell/game_message_listener.h"

#include <cstdint>
#include <string>

namespace AE {
class ISceneNode;
}

namespace M3 {

class Match3GameBase;

class ComboController : public IGameMessageListener {
public:
    static constexpr int kPointsPerMatch = 500;

    // Loads the popup scene "combo_popup_xml".
    explicit ComboController(Match3GameBase* game);
    ~ComboController() override;
    ComboController(const ComboController&) = delete;
    ComboController& operator=(const ComboController&) = delete;

    void onGameMessage(GameMessage& message) override;
    // Finishes the combo once the board has settled; advances the popup.
    void update(float dt);
    void finishCombo();
    void showPopup();

    // 0 up to 5 matches, 1 for 6 and 7, 2 for 8 and 9, 3 from 10.
    static int levelOf(int count);
    // The first %i (or %d, %u) of a translated text replaced by the value and
    // %% by %; everything else is kept as written. Translated texts are never
    // handed to printf: a stray conversion in one must not read the stack.
    static std::wstring substituteNumber(const std::wstring& text, int value);

    Match3GameBase* mGame;
    uint8_t mActive = 0;
    int32_t mCount = 0;
    int32_t mLevel = 0;
    int32_t mBonus = 0;
    AE::ISceneNode* mPopup = nullptr;
    // The texts of the last popup, as shown on "/root/popup/Line0" and "Line1".
    std::wstring mLines[2];
};

} // namespace M3
