/*
 * Counts the matches that follow one move until the board settles, then adds a bonus score and
 * shows a popup for long chains. Messages drive the count: a move starts it, and each match raises
 * it and broadcasts the new total. update ends the combo once every token rests.
 */
#include "game/core/combo_controller.h"

#include "game/core/board_scene_loader.h"
#include "game/core/game_field.h"
#include "game/core/level_stats.h"
#include "game/core/match3_game_base.h"
#include "game/shell/game_message.h"
#include "game/shell/game_message_dispatcher.h"
#include "scene/marker.h"
#include "scene/scene_node.h"
#include "scene/text_scene_node.h"
#include "ui/text_manager.h"

#include <string>

namespace M3 {

ComboController::ComboController(Match3GameBase* game) : mGame(game) {
    mPopup = loadBoardScene("combo_popup_xml");
}

ComboController::~ComboController() {
    delete mPopup;
    if (mDispatcher) {
        mDispatcher->unsubscribe(this);
    }
}

void ComboController::onGameMessage(GameMessage& message) {
    switch (message.mType) {
    case MoveMade:
        // A move made while a combo runs does not restart it; the count starts at 1 for the move
        // itself.
        if (!mActive) {
            mActive = 1;
            mCount = 1;
        }
        break;
    case MatchOfThree:
    case MatchOfFourOrMore:
        if (mActive) {
            ++mCount;
            GameMessage counted;
            counted.mType = ComboCounted;
            counted.mParam0 = mCount;
            // Falls back to the global dispatcher when none is set.
            if (GameMessageDispatcher* bus = mDispatcher ? mDispatcher : GameMessageDispatcher::instance()) {
                bus->dispatch(counted);
            }
        }
        break;
    default:
        break;
    }
}

void ComboController::update(float dt) {
    if (mActive && mGame && mGame->mField) {
        TokenCountResult count;
        count.board = mGame;
        mGame->mField->countTokens(count);
        // The combo ends only when the field has tokens, all of them are resting and none can
        // still fall.
        if (count.tokens > 0 && count.resting == count.tokens && count.canFall == 0) {
            finishCombo();
        }
    }
    if (mPopup) {
        mPopup->update(dt);
    }
}

// A count of 6 or 7 gives level 1, 8 or 9 gives level 2, 10 or more gives level 3, and fewer than
// 6 gives 0.
int ComboController::levelOf(int count) {
    if (count >= 10) {
        return 3;
    }
    if (count >= 8) {
        return 2;
    }
    return count >= 6 ? 1 : 0;
}

void ComboController::finishCombo() {
    mLevel = levelOf(mCount);
    LevelStats* stats = mGame ? mGame->mLevelStats : nullptr;
    const int multiplier = stats ? stats->getScoreMultiplier() : 1;
    // A count of 8 at multiplier 1 gives level 2 and a bonus of 2 * 8 * kPointsPerMatch; below 6
    // the bonus is 0 and showPopup shows nothing.
    mBonus = multiplier * mLevel * mCount * kPointsPerMatch;
    if (stats) {
        stats->addScore(mBonus);
    }
    showPopup();
    mActive = 0;
    mCount = 0;
}

// "%%" becomes "%", and only the first %i, %d or %u takes the value, so "x%d (%d%%)" with 7 gives
// "x7 (%d%)".
std::wstring ComboController::substituteNumber(const std::wstring& text, int value) {
    std::wstring out;
    out.reserve(text.size() + 8);
    bool substituted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        const wchar_t next = i + 1 < text.size() ? text[i + 1] : L'\0';
        if (c == L'%' && next == L'%') {
            out += L'%';
            ++i;
        } else if (c == L'%' && !substituted && (next == L'i' || next == L'd' || next == L'u')) {
            out += std::to_wstring(value);
            substituted = true;
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

void ComboController::showPopup() {
    if (mLevel < 1 || !mPopup) {
        return;
    }
    static const char* const kLine0Keys[3] = {"COMBO_POPUP_LINE0_A", "COMBO_POPUP_LINE0_B", "COMBO_POPUP_LINE0_C"};
    const KX::TextManager* texts = KX::TextManager::instance();
    // Levels above 3 use the last text key.
    const int index = mLevel > 3 ? 2 : mLevel - 1;
    const std::wstring line0 = texts ? texts->getText(kLine0Keys[index]) : std::wstring();
    const std::wstring line1 = texts ? texts->getText("COMBO_POPUP_LINE1") : std::wstring();
    mLines[0] = substituteNumber(line0, mCount);
    mLines[1] = substituteNumber(line1, mBonus);
    static const char* const kPaths[2] = {"/root/popup/Line0", "/root/popup/Line1"};
    for (int i = 0; i < 2; ++i) {
        auto* line = dynamic_cast<AE::TextSceneNode*>(mPopup->findByPath(kPaths[i]));
        if (line) {
            // The line is translated already: shown as it is, not looked up.
            line->mText = mLines[i];
            line->mLocaleEnable = false;
            line->refreshText();
        }
    }
    if (AE::Marker* show = mPopup->findMarker("show")) {
        show->play(true);
    }
}

} // namespace M3
