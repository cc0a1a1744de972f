#include "game/level/ingame_interface.h"

#include "game/core/board_scene_loader.h"
#include "game/core/level_goal.h"
#include "game/core/level_goals_controller.h"
#include "game/core/level_mode.h"
#include "game/core/level_stats.h"
#include "game/level/match3_game_extension.h"
#include "game/shell/game_message.h"
#include "scene/scene_node.h"
#include "scene/text_scene_node.h"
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

// The first goal in a few words.
std::string goalText(const LevelGoalsController* goals) {
    if (!goals || goals->getGoals().empty() || !goals->getGoals().front()) {
        return "";
    }
    const ILevelGoal* goal = goals->getGoals().front();
    if (const auto* score = dynamic_cast<const LevelGoalScoreNPoints*>(goal)) {
        return std::to_string(score->mTarget) + " POINTS";
    }
    if (const auto* counting = dynamic_cast<const CountingLevelGoal*>(goal)) {
        return std::to_string(counting->mCounter) + " / " + std::to_string(counting->mTarget);
    }
    return "";
}

} // namespace

IngameInterface::IngameInterface(Match3GameExtension* game) : mGame(game) {
    if (KX::UIManager* ui = KX::UIManager::instance()) {
        mPanel = ui->tryLoadUI("ingame_ui", "InGameUI", "default");
    }
    if (mPanel) {
        mPanel->mDrawExplicitly = true;
    }
    mResultScene = loadBoardScene("level_complete_xml");
    if (mResultScene) {
        mResultScene->setVisible(false);
    }
}

IngameInterface::~IngameInterface() {
    delete mResultScene;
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
        if (mResultScene) {
            mResultScene->stop(true);
            mResultScene->setVisible(false);
        }
        break;
    case LevelWon: {
        mResult = LevelWon;
        const char* name = GameMessage::toPointer<const char>(message.mParam0);
        mWonLevelName = name ? name : "";
        showResult("LEVEL COMPLETE");
        break;
    }
    case LevelLost:
        mResult = LevelLost;
        showResult("LEVEL FAILED");
        break;
    default:
        break;
    }
}

void IngameInterface::showResult(const char* title) {
    if (!mResultScene) {
        return;
    }
    if (auto* text = dynamic_cast<AE::TextSceneNode*>(mResultScene->findChild("title"))) {
        text->setText(title);
    }
    mResultScene->setVisible(true);
    mResultScene->stop(true);
    mResultScene->play(true);
}

void IngameInterface::drawWindows() {
    if (mResultScene && mResultScene->mVisible) {
        AE::renderScene(mResultScene);
    }
}

void IngameInterface::update(float dt) {
    if (mResultScene && mResultScene->mVisible) {
        mResultScene->update(dt);
    }
    if (!mPanel || !mGame || !mGame->mLevelStats) {
        return;
    }
    setLabel(mPanel, "score_value", std::to_string(mGame->mLevelStats->mTotalScore));
    setLabel(mPanel, "timer", formatTime(mGame->mLevelStats->mPlayTime));
    setLabel(mPanel, "goals", goalText(mGame->mGoals));
}

void IngameInterface::drawPanel() {
    if (mPanel) {
        mPanel->render(true);
    }
}

void IngameInterface::menuClick() {
    if (mGame && mGame->mLevelMode) {
        mGame->mLevelMode->mPaused = 1;
    }
}

} // namespace M3
