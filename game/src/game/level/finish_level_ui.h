// The window after a won level: the goals as they were met, crystals, score,
// the additional-goal result and the key row; continue returns to the map
// and pays the key bounty once five keys are collected.
#pragma once

namespace AE {
class ISceneNode;
}

namespace KX {
class UIWidget;
}

namespace M3 {

class GoalSlotFiller;
class IngameInterface;
class Match3GameExtension;

class FinishLevelUI {
public:
    static constexpr int kMaxKeys = 5;

    explicit FinishLevelUI(IngameInterface* owner);
    ~FinishLevelUI();
    FinishLevelUI(const FinishLevelUI&) = delete;
    FinishLevelUI& operator=(const FinishLevelUI&) = delete;

    void init();
    // Whether the won level just earned a key; sets up the additional-goal panel.
    bool awardKey();
    void showKeys(bool keyAwarded);
    void update(float dt);
    void btnContinuePressed();

    KX::UIWidget* mWidget = nullptr;
    AE::ISceneNode* mScene = nullptr;
    AE::ISceneNode* mLevelCompleteScene = nullptr;
    float mShowTimer = 0.0f;
    float mShowDelay = 0.0f;
    bool mShowRequested = false;
    IngameInterface* mOwner = nullptr;
    AE::ISceneNode* mScoreText = nullptr;
    GoalSlotFiller* mFiller = nullptr;
    Match3GameExtension* mGame = nullptr;
};

} // namespace M3
