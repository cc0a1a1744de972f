// The level controller: the board owner plus everything that makes a level
// a game, and the level flow that takes a loaded level from its start
// animation through play to won or lost. Created once per game-state load;
// every level and restart reuses its parts.
#pragma once

#include "game/core/match3_game_base.h"
#include "game/shell/game_message_listener.h"
#include "game/shell/state_helper.h"

#include <string>
#include <vector>

namespace AE {
class ISceneNode;
}

namespace KX {
class Sprite;
}

namespace M3 {

struct AppInputEvent;
struct CameraViewport;
class AvailableMovesVisualizer;
class BonusManager;
class BottleLevelMode;
class ClassicLevelMode;
class ComboController;
class ExplorationLevelMode;
class GameFieldBorders;
class FireflyLevelMode;
class ILevelPowerups;
class IngameInterface;
class LevelBackgroundPicture;
class LevelGoalsFX;
class LinesLevelMode;
class MiningLevelMode;
class PathLevelMode;
class QueueLevelMode;
class RoomsLevelMode;
class ScorePopups;
class StackAltLevelMode;
class StackLevelMode;
class SuperModeBar;
class SuperModeController;
class TokenCrystalsController;
class TokenCrystalsUI;
class TokenDestroyFX;
class TokensFX;
class TolvaroClassicLevelMode;
class TotemsManager;
class TotemsPanel;

class Match3GameExtension : public Match3GameBase, public IGameMessageListener, public StateHelper {
public:
    enum FlowState {
        Idle = 0,
        Intro = 1,
        DropIn = 2,
        Playing = 3,
        Ending = 4,
        Finale = 5,
        Settling = 6,
        Finished = 7,
        FlowStateCount = 8,
    };
    static constexpr float kIntroDuration = 2.0f;
    static constexpr float kDropInDuration = 0.5f;
    static constexpr float kEndingDuration = 1.0f;
    static constexpr float kFinaleDuration = 2.0f;

    struct TokenCensus {
        int tokens = 0;
        int canFall = 0;
        int byState[9] = {};
    };

    typedef void (Match3GameExtension::*DrawCallback)();
    typedef void (Match3GameExtension::*UpdateCallback)(float);
    typedef void (Match3GameExtension::*InputCallback)(const AppInputEvent&);

    Match3GameExtension();
    ~Match3GameExtension() override;

    LevelStats* createLevelStats() override;
    bool isLevelFlowPlaying() const override { return getCurrent() == Playing; }
    // The bus hands every message on to this listener's own handler.
    void onGameMessage(GameMessage& message) override { onMessage(message); }
    void onMessage(GameMessage& message);
    void onStateChanged(int32_t previous, int32_t next) override;

    void init();
    // 0 on success (the flow then stands in its intro), the loader's error
    // otherwise (the flow is left as it was).
    int loadLevel(const char* name);
    void update(float dt);
    // The current flow state's callbacks; nothing before init.
    void drawFlowState();
    void inputFlowState(const AppInputEvent& event);

    void drawLevel();
    // Writes 1 into the stencil over the field camera's viewport and leaves
    // the stencil test off, for the caller's masked drawing that follows.
    void drawFieldStencil();
    // The rectangle the board is drawn through: the camera's viewport within
    // the configured one; false when it leaves no part of the screen out.
    bool boardClip(CameraViewport& clip) const;
    // Writes 1 into the stencil over the rectangle, stencil test left off.
    void drawStencilRect(const CameraViewport& rect);
    void drawStencilRects(const CameraViewport* rects, size_t count);
    // The same over the board's cells on the screen (within the clip, when
    // given), while a token moves; false, and nothing written, otherwise.
    bool drawCellsStencil(const CameraViewport* clip);
    void updateLevel(float dt);
    void handleInput(const AppInputEvent& event);
    void initStateCallbacks();
    void countTokens(TokenCensus& census) const;
    // Whether a totem is still running its phases.
    bool totemAtWork() const;
    // Takes seconds off the level's play time, not below 0, while the
    // level's result is open: once its goals are decided the clock keeps
    // the time that was left then.
    void giveBackPlayTime(float seconds);
    // Queues a destroy for every visible token carrying a bonus; the count.
    int detonateVisibleBonuses();
    void shutdown();
    // A level whose goals are reached but whose end still plays is finished
    // at once (crystals added, the win reported): the game is ending.
    void finishWonLevel();

    int32_t getFlowState() const { return getCurrent(); }
    const std::string& getLevelName() const { return mLevelName; }

    // The power-ups installed when init ran; null plays the level without them.
    ILevelPowerups* mPowerups = nullptr;
    BonusManager* mBonusManager = nullptr;
    ClassicLevelMode* mClassicMode = nullptr;
    ExplorationLevelMode* mExplorationMode = nullptr;
    StackLevelMode* mStackMode = nullptr;
    StackAltLevelMode* mStackAltMode = nullptr;
    PathLevelMode* mPathMode = nullptr;
    RoomsLevelMode* mRoomsMode = nullptr;
    LinesLevelMode* mLinesMode = nullptr;
    QueueLevelMode* mQueueMode = nullptr;
    FireflyLevelMode* mFireflyMode = nullptr;
    MiningLevelMode* mMiningMode = nullptr;
    TolvaroClassicLevelMode* mTolvaroClassicMode = nullptr;
    BottleLevelMode* mBottleMode = nullptr;
    std::string mLevelName;
    // A blank white sprite stretched over the viewport by drawFieldStencil.
    KX::Sprite* mStencilSprite = nullptr;
    // The cells drawCellsStencil writes, kept between frames.
    std::vector<CameraViewport> mStencilRects;
    DrawCallback mDrawCallbacks[FlowStateCount] = {};
    UpdateCallback mUpdateCallbacks[FlowStateCount] = {};
    InputCallback mInputCallbacks[FlowStateCount] = {};
    ScorePopups* mScorePopups = nullptr;
    LevelGoalsFX* mLevelGoalsFX = nullptr;
    IngameInterface* mIngameInterface = nullptr;
    LevelBackgroundPicture* mBackgroundPicture = nullptr;
    // Rebuilt by each level load; its pieces live in the background scene.
    GameFieldBorders* mFieldBorders = nullptr;
    TokenCrystalsController* mCrystalsController = nullptr;
    TokenCrystalsUI* mCrystalsUI = nullptr;
    SuperModeController* mSuperModeController = nullptr;
    SuperModeBar* mSuperModeBar = nullptr;
    AvailableMovesVisualizer* mMoveHints = nullptr;
    TotemsManager* mTotemsManager = nullptr;
    TotemsPanel* mTotemsPanel = nullptr;
    TokensFX* mTokensFX = nullptr;
    TokenDestroyFX* mTokenDestroyFX = nullptr;
    ComboController* mComboController = nullptr;
    bool mLevelWon = false;
    AE::ISceneNode* mStartAnimation = nullptr;
    // Crystals of this level already added to the profile.
    int32_t mCrystalsKept = 0;
    // The board was at rest at the end of the last update while settling.
    bool mBoardAtRest = false;

private:
    // Adds the crystals gathered since the last call to the profile.
    void keepCrystals();
    // The steps of drawLevel, bottom to top.
    void drawBoard();
    void drawEffectsAndPanel();
    void drawBarsBonusesAndPopups();
    void drawOverlays();
    void setUILocked(bool locked);
    // Its listeners on the game bus, heard after the board's own, in the
    // order they hear a message; the bonuses subscribe themselves when made.
    std::vector<IGameMessageListener*> busListeners();
};

} // namespace M3
