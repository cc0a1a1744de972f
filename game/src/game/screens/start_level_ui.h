// The window shown before a level starts: the level's goals, the boosters the
// player buys for it with crystals, the player's crystals and the play button.
// The map opens it on a level click; the in-game interface opens another for
// a replay. Purchases go to the profile at once; its files wait for the usual saves.
#pragma once

#include "game/level/level_add_ons.h"
#include "game/screens/level_start_info.h"

#include <string>
#include <vector>

namespace AE {
class ISceneNode;
}
namespace KX {
class UIWidget;
}

namespace M3 {

struct ProfileGameplayParams;

class StartLevelUI final : public ILevelStartWindow {
public:
    struct GoalLine {
        std::string mGoalClass;
        std::string mTextKey;
        std::string mIconName;
        int mCount = 0;
    };

    static constexpr int kBoosterKinds = 7;
    static constexpr int kSlots = 3;

    StartLevelUI();
    ~StartLevelUI() override;
    StartLevelUI(const StartLevelUI&) = delete;
    StartLevelUI& operator=(const StartLevelUI&) = delete;

    void init();
    void show();
    bool isVisible() const;

    void updateCrystalsText();
    void updateBoosterPopup();

    // The in-game interface's copy, reached through the level's interface.
    void update() override;
    void render() override;
    void showFor(const std::string& levelName) override;

    void onPlayPressed();
    void onClosePressed();
    void onClosed();
    void onSelectBooster(int kind);
    void onDeselectBooster(int slot);

    // Reads the goals of the level named by the record; false when the level
    // file does not open.
    bool loadGoals();
    void fillGoalsPanel();
    void refreshSelectedBoosters();
    void refreshBoosterPanel();

    // Profile-side purchases: true when the booster was added / removed.
    static bool selectBooster(ProfileGameplayParams& params, int kind, int price);
    static bool deselectBooster(ProfileGameplayParams& params, int kind, int price);
    static bool isBoosterUnlocked(const ProfileGameplayParams& params, int kind);
    static int boosterPrice(int kind);
    // Strength of a booster's icon in the selection panel: 1 or 0.5.
    static float boosterAlpha(const ProfileGameplayParams& params, int kind, int price);
    // The goal panel for a level mode: "mode_line", "mode_ball", "mode_classic",
    // "two_goal" or "one_goal".
    static const char* goalPanelName(const std::string& levelMode, bool twoGoals);
    static const char* boosterTitleKey(int kind);
    static const char* boosterDescKey(int kind);

    LevelStartInfo& getStartInfo() { return mStartInfo; }
    const std::vector<GoalLine>& getGoalLines() const { return mGoalLines; }
    KX::UIWidget* getWidget() const { return mWidget; }
    // The goal panel the last fill made visible ("" before any).
    const std::string& getShownGoalPanel() const { return mShownGoalPanel; }
    bool isClosedByPlay() const { return mClosedByPlay; }

private:
    // Starts the lesson of the shown level, if it has one, and gives the
    // booster it teaches.
    void startLevelLessons();
    void showSelectedBooster(int kind, int slot);
    void showBoosterPopup(int number, float x, float y);
    void hideBoosterPopup(bool invisible);
    AE::ISceneNode* node(const char* name) const;

    KX::UIWidget* mWidget = nullptr;
    AE::ISceneNode* mScene = nullptr;
    AE::ISceneNode* mPopup = nullptr;
    LevelStartInfo mStartInfo;
    std::vector<GoalLine> mGoalLines;
    AE::ISceneNode* mDeselectButtons[kSlots] = {nullptr, nullptr, nullptr};
    bool mClosedByPlay = false;
    bool mPopupHidden = true;
    int mShownPopup = -1;
    std::string mShownGoalPanel;
    bool mVisible = false;
};

} // namespace M3
