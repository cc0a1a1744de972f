// The panel over a level while it is played: goals with rolling counts, the
// countdown timer with its bar and warning sounds, the score, the
// additional-goal marker, the menu button and the booster bar. The level
// draws it between its own layers; it owns the in-game menu.
#pragma once

#include "game/level/goal_slot_filler.h"
#include "game/shell/game_message_listener.h"

#include <string>

namespace AE {
class ISceneNode;
}

namespace KX {
class UIWidget;
}

namespace M3 {

class IngameBoosterPanel;
class IngameInterface;
class IngameMenu;
class Match3GameExtension;
class ProgressSlider;
class RollingCounter;

class InGameUI : public IGameMessageListener {
public:
    static constexpr int kGoalCounters = 4;
    static constexpr float kWarnings[3] = {4.5f, 3.0f, 1.5f};

    InGameUI(IngameInterface* owner, Match3GameExtension* game);
    ~InGameUI() override;
    InGameUI(const InGameUI&) = delete;
    InGameUI& operator=(const InGameUI&) = delete;

    // The bus hands every message on to this listener's own handler.
    void onGameMessage(GameMessage& message) override { onMessage(message); }
    void onMessage(GameMessage& message);
    void init();
    void update(float dt);
    void show();
    void hide();
    void menuClick();
    void boosterBtnClick(int slot);
    void setOrientation(bool portrait);
    void onLevelLoaded();
    void resetAdditionalGoal();
    void render();
    // Ends the score's roll on the level's score: an end window that opens
    // shows the same number as the panel beside it.
    void showFinalScore();

    // "%s : %s" of whole minutes and seconds, each two digits at least.
    static std::string formatTimer(float remaining);
    // "999", "2K", "2600".
    static std::string formatPoints(int points);

    int mPortrait = -1;
    KX::UIWidget* mLandscapePanel = nullptr;
    KX::UIWidget* mPortraitPanel = nullptr;
    bool mShown = false;
    KX::UIWidget* mPanel = nullptr;
    Match3GameExtension* mGame = nullptr;
    AE::ISceneNode* mGoalsNode = nullptr;
    AE::ISceneNode* mTimerNode = nullptr;
    AE::ISceneNode* mScoreNode = nullptr;
    RollingCounter* mGoalCounters[kGoalCounters + 1] = {};
    IngameInterface* mOwner = nullptr;
    IngameMenu* mMenu = nullptr;
    GoalSlotFiller* mFiller = nullptr;
    RollingCounter* mScoreCounter = nullptr;
    IngameBoosterPanel* mBoosterPanel = nullptr;
    ProgressSlider* mTimerBar = nullptr;
    bool mWarned[3] = {false, false, false};
    bool mAdditionalGoalAchieved = false;

private:
    AE::ISceneNode* panelScene() const;
    void updateGoals(float dt);
    void updateTimer(float dt);
    void updateScore(float dt, bool finished);
    void updateAdditionalGoal();
    void setupAdditionalGoal();
    int additionalGoalPoints() const;
};

} // namespace M3
