// The window after a lost level, and after any level of a mode without a
// natural end ("Level over", whatever its result): goals, crystals and score,
// with the way to the map and restart.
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

class LevelFailedUI {
public:
    LevelFailedUI(IngameInterface* owner, Match3GameExtension* game);
    ~LevelFailedUI();
    LevelFailedUI(const LevelFailedUI&) = delete;
    LevelFailedUI& operator=(const LevelFailedUI&) = delete;

    void init();
    void update(float dt);
    void btnToMapPushed();
    void btnRestartPushed();

    KX::UIWidget* mWidget = nullptr;
    AE::ISceneNode* mScene = nullptr;
    AE::ISceneNode* mTimeIsUpScene = nullptr;
    float mShowTimer = 0.0f;
    float mShowDelay = 0.0f;
    bool mShowRequested = false;
    IngameInterface* mOwner = nullptr;
    GoalSlotFiller* mFiller = nullptr;
    Match3GameExtension* mGame = nullptr;
};

} // namespace M3
