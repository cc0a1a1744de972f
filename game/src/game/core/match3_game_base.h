// The owner of one board: creates its parts once, subscribes the listeners
// among them to the game message bus, runs their per-frame updates in a
// fixed order with the frame time capped, and destroys them in a fixed
// order. Level play derives its level controller from it. Parts that do not
// exist are skipped.
#pragma once

#include "game/core/game_field_renderer.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace KX {
class UIFont;
}

namespace M3 {

class GameElementsManager;
class GameField;
class GameFieldLevelLoader;
class GameFieldTokenIntegrator;
class GameFieldTokenManager;
class GameFieldTokenSpawner;
class GameTaskQueue;
class IGameFieldController;
class IGameMessageListener;
class ILevelMode;
class LevelBackground;
class LevelGoalsController;
class LevelStats;

class Match3GameBase {
public:
    // The board never sees a frame longer than a 15 Hz one.
    static constexpr float kMaxFrameTime = 1.0f / 15.0f;
    static constexpr size_t kMaxModeName = 128;

    Match3GameBase() = default;
    // The modes belong to level play; the parts are deleted by shutdown.
    virtual ~Match3GameBase();
    Match3GameBase(const Match3GameBase&) = delete;
    Match3GameBase& operator=(const Match3GameBase&) = delete;

    // Level play installs its extended statistics here.
    virtual LevelStats* createLevelStats();
    // Whether the level flow is in its playing state. A board without a
    // level flow is always playing.
    virtual bool isLevelFlowPlaying() const { return true; }

    void init();
    // Puts the board's listeners on the game bus (each once), in the order
    // they are to hear every message.
    void subscribeListeners();
    void update(float dt);
    void shutdown();
    bool isInitialised() const { return mInitialised != 0; }
    ILevelMode* findLevelMode(const char* name) const;
    // The three lines of the board's debug overlay: visible clusters and the
    // two recycle caches (prototypes / idle / handed out / total).
    void getDebugStatsLines(std::string lines[3]) const;
    // Draws them in white at x 600 from the top, 20 units apart.
    void drawDebugStats();
    // The context of the cell backgrounds: a dark grey and the field camera.
    GameFieldRenderer::CellDrawContext makeCellDrawContext();

    uint8_t mInitialised = 0;
    GameField* mField = nullptr;
    GameFieldTokenIntegrator* mIntegrator = nullptr;
    GameFieldTokenSpawner* mSpawner = nullptr;
    // The input controllers are level play's (swap and clicking); the
    // current one is updated every frame and locked by a shuffle.
    IGameFieldController* mClickingController = nullptr;
    IGameFieldController* mSwapController = nullptr;
    GameFieldTokenManager* mTokenManager = nullptr;
    GameTaskQueue* mTaskQueue = nullptr;
    GameFieldLevelLoader* mLevelLoader = nullptr;
    GameElementsManager* mElementsManager = nullptr;
    LevelBackground* mBackground = nullptr;
    LevelGoalsController* mGoals = nullptr;
    LevelStats* mLevelStats = nullptr;
    IGameFieldController* mCurrentController = nullptr;
    GameFieldRenderer* mRenderer = nullptr;
    float mLastDt = 0.0f;
    KX::UIFont* mDebugFont = nullptr;
    ILevelMode* mLevelMode = nullptr;
    std::vector<ILevelMode*> mLevelModes;
    // Set while a tutorial lesson on the board is open: play time stands.
    uint8_t mLessonActive = 0;
    // Set by level play outside the playing phase: the play time stands.
    uint8_t mPlayClockPaused = 0;

private:
    // The board's own listeners on the game bus, in the order they hear a message.
    std::vector<IGameMessageListener*> busListeners();
};

} // namespace M3
