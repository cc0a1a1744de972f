#include "game/level/ingame_interface.h"

#include "game/core/level_mode.h"
#include "game/core/level_stats.h"
#include "game/level/match3_game_extension.h"
#include "game/shell/game_message.h"
#include "game/shell/map_message_dispatcher.h"
#include "ui/ui_label.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"

#include <cstdio>

namespace M3 {

namespace {

void setLabel(KX::UIWidget* panel, const char* name, const std::string& text) {
    if (!panel) {
        return;
    }
    if (auto* label = dynamic_cast<KX::UILabel*>(panel->findChild(name))) {
        label->setText(text);
    }
}

} // namespace

IngameInterface::IngameInterface(Match3GameExtension* game) : mGame(game) {
    if (KX::UIManager* ui = KX::UIManager::instance()) {
        mPanel = ui->tryLoadUI("ingame_ui", "InGameUI", "default");
    }
    if (mPanel) {
        mPanel->mDrawExplicitly = true;
    }
}

IngameInterface::~IngameInterface() {
    if (mPanel) {
        if (KX::UIManager* ui = KX::UIManager::instance()) {
            ui->destroyWidget(mPanel);
        }
    }
}

std::string IngameInterface::formatTime(float seconds) {
    const int whole = seconds > 0.0f ? static_cast<int>(seconds) : 0;
    char text[32];
    std::snprintf(text, sizeof(text), "%d:%02d", whole / 60, whole % 60);
    return text;
}

void IngameInterface::onGameMessage(GameMessage& message) {
    switch (message.mType) {
    case LevelStarted:
        mResult = 0;
        mWonLevelName.clear();
        break;
    case LevelWon: {
        mResult = LevelWon;
        const char* name = GameMessage::toPointer<const char>(message.mParam0);
        mWonLevelName = name ? name : "";
        if (MapMessageDispatcher* map = MapMessageDispatcher::instance()) {
            map->push(MapMessageDispatcher::kLevelWon);
        }
        break;
    }
    case LevelLost:
        mResult = LevelLost;
        break;
    default:
        break;
    }
}

void IngameInterface::update(float dt) {
    (void)dt;
    if (!mPanel || !mGame || !mGame->mLevelStats) {
        return;
    }
    setLabel(mPanel, "score_value", std::to_string(mGame->mLevelStats->mTotalScore));
    setLabel(mPanel, "timer", formatTime(mGame->mLevelStats->mPlayTime));
    const char* goals = mResult == LevelWon ? "LEVEL COMPLETE" : mResult == LevelLost ? "LEVEL FAILED" : "";
    if (mResult != 0) {
        setLabel(mPanel, "goals", goals);
    }
}

void IngameInterface::drawPanel() {
    if (mPanel) {
        mPanel->render(true);
    }
}

} // namespace M3

namespace M3 {

void IngameInterface::menuClick() {
    if (mGame && mGame->mLevelMode) {
        mGame->mLevelMode->mPaused = 1;
    }
}

} // namespace M3
