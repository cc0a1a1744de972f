// A creature walks a path of cells from its start towards the goal cell,
// stepping only into cells the player has cleared of tokens. Gravity turns
// with the path so that tokens on it fall along it, the cells ahead of the
// creature take no new tokens, and the camera leads the creature.
#pragma once

#include "game/core/game_field_token.h"
#include "game/core/level_mode.h"
#include "game/shell/game_message_listener.h"
#include "vector2.h"

#include <vector>

namespace AE {
class ISceneNode;
}

namespace M3 {

class CameraBehaviorFollowPoint;
class IGameElement;
class Match3GameExtension;
class PathFinder;
class PathVisuals;

class PathLevelMode : public ILevelMode, public IGameMessageListener {
public:
    static constexpr float kSpeed = 150.0f;
    static constexpr int kGoalX = 22;
    static constexpr int kGoalY = 6;

    explicit PathLevelMode(Match3GameExtension* game) : mGame(game) {}
    ~PathLevelMode() override;
    const char* getName() const override { return "PathLevelMode"; }
    void start() override;
    void update(float dt) override;
    void drawUnderTokens() override;
    void drawOverTokens() override;
    void onGameMessage(GameMessage& message) override { (void)message; }

    void aimCamera(bool jump);
    void updateFallDirection();
    void reserveAhead();
    void moveCreature(float dt);
    // Gravity direction for a step along the path; -1 for none.
    static int gravityForStep(TokenCell step);
    // The marker of a step: 0 right, 1 left, 2 up, 3 down; 255 for none.
    static int markerForStep(TokenCell step);

    Match3GameExtension* mGame;
    AE::ISceneNode* mCreature = nullptr;
    KX::Vector2<float> mPosition;
    KX::Vector2<float> mStepTarget;
    TokenCell mCreatureCell;
    float mSpeed = kSpeed;
    TokenCell mStepDirection;
    bool mStepping = false;
    IGameElement* mPathElement = nullptr;
    IGameElement* mStartElement = nullptr;
    std::vector<IGameElement*> mBoosters;
    // Still to walk, front first.
    std::vector<TokenCell> mPath;
    std::vector<TokenCell> mPathCells;
    TokenCell mGoalCell{kGoalX, kGoalY};
    PathFinder* mFinder = nullptr;
    PathVisuals* mVisuals = nullptr;
    CameraBehaviorFollowPoint* mCameraBehavior = nullptr;
    uint8_t mRepath = 0;
    TokenCell mLastDirection;
    TokenCell mLastFallDirection;
    uint8_t mStopped = 0;
    uint8_t mFinished = 0;

private:
    bool isInPath(TokenCell cell) const;
    // A path booster not used yet covers the cell.
    bool isFreshBoosterCell(TokenCell cell) const;
    void freeLevel();
};

} // namespace M3
