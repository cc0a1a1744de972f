// Moves the board's tokens: travel to a target (falling into the next cell,
// entering, swapping), starting to fall when the cell beyond in the gravity
// direction is free, and the small visual offsets (landing bounce, shaking)
// that a damped spring pulls back to zero.
#pragma once

#include "function.h"
#include "vector2.h"
#include "wtimer.h"

#include <cstdint>

namespace M3 {

class GameField;
class GameFieldToken;
class Match3GameBase;
struct GameFieldCell;

class GameFieldTokenIntegrator {
public:
    // A hold that ends on wall time, not on board time: a stopwatch, an
    // interval (negative: not running) and the callback that clears it.
    struct HoldTimer {
        KX::WTimer mWatch;
        float mInterval = -1.0f;
        KX::IFunction* mCallback = nullptr;
    };

    static constexpr float kSpringStep = 1.0f / 60.0f;
    static constexpr float kMaxSpringTime = 0.05f;

    explicit GameFieldTokenIntegrator(Match3GameBase* owner);
    ~GameFieldTokenIntegrator();
    GameFieldTokenIntegrator(const GameFieldTokenIntegrator&) = delete;
    GameFieldTokenIntegrator& operator=(const GameFieldTokenIntegrator&) = delete;

    void update(float dt);
    void startFallHold(float seconds);
    // The same hold, under the name the power-ups know it by.
    void holdFalling(float seconds) { startFallHold(seconds); }
    void startShuffleHold(float seconds);
    bool canFall(const GameFieldToken* token) const;
    // Spring steps run since construction.
    int64_t getSpringSteps() const { return mSpringSteps; }
    // The cell a token in this cell would fall into: the first cell along
    // gravity that is neither a hole nor reserved; null at the field's end.
    GameFieldCell* findLandingCell(const GameFieldCell* from) const;

    uint8_t mEnabled = 1;
    uint8_t mTimersEnabled = 1;
    HoldTimer mShuffleTimer;
    uint8_t mShuffleHold = 0;
    HoldTimer mFallTimer;
    uint8_t mFallHold = 0;
    float mFallSpeed = 0.0f;

private:
    struct StepContext {
        GameField* field = nullptr;
        float acceleration = 0.0f;
        KX::Vector2<float> gravity;
        float fallSpeed = 0.0f;
        float dt = 0.0f;
        bool settle = false;
    };

    void onShuffleHoldEnd() { mShuffleHold = 0; }
    void onFallHoldEnd() { mFallHold = 0; }
    static void pollTimer(HoldTimer& timer);
    void stepField(const StepContext& context);
    void orderCells(GameField* field);
    void stepToken(const StepContext& context, GameFieldCell* cell);
    void syncScenes(GameField* field);
    void stepSprings(float dt);
    void springStep();

    Match3GameBase* mOwner;
    // The spring runs in fixed steps; what is left of a frame carries over.
    float mSpringTime = 0.0f;
    // The pull length, fixed at the first spring step.
    float mSpringLength = 0.0f;
    int64_t mSpringSteps = 0;
    // The cell order is rebuilt only when the layout or gravity changes.
    int mOrderedWidth = -1;
    int mOrderedHeight = -1;
    int mOrderedGravity = -1;
    const void* mOrderedLayout = nullptr;
};

} // namespace M3
