// The base of the board's input controllers: turns pointer input into board
// actions while active; can be locked for a time (a shuffle) and restricted
// to some cells (a lesson). The swap and clicking controllers derive from it.
#pragma once

#include "game/core/game_field_token.h"
#include "function.h"
#include "wtimer.h"

#include <cstdint>
#include <vector>

namespace M3 {

class Match3GameBase;
struct AppInputEvent;

struct CellArea {
    int32_t x0 = 0;
    int32_t y0 = 0;
    int32_t x1 = 0;
    int32_t y1 = 0;
};

class IGameFieldController {
public:
    explicit IGameFieldController(Match3GameBase* owner) : mOwner(owner) {}
    virtual ~IGameFieldController() = default;
    IGameFieldController(const IGameFieldController&) = delete;
    IGameFieldController& operator=(const IGameFieldController&) = delete;

    virtual void update(float dt) = 0;
    virtual void draw() {}
    virtual int onInput(const AppInputEvent& event) = 0;

    void unlock() { mLocked = 0; }
    // Locked until the interval has passed on wall time.
    void lockFor(float seconds);
    // Ends the lock once its interval has passed; called from update.
    void pollUnlockTimer();
    bool isRestricted(int x, int y) const;
    // The point (virtual-screen pixels) lies in the field's playable area,
    // edges included.
    bool isInPlayableArea(float x, float y) const;
    // The cell under a virtual-screen point, through the inverse camera.
    TokenCell screenToCell(float x, float y) const;

    Match3GameBase* mOwner;
    uint8_t mActive = 1;
    uint8_t mRestricted = 0;
    std::vector<CellArea> mAllowedAreas;
    float mIdleTime = 0.0f;
    uint8_t mLocked = 0;
    KX::WTimer mUnlockTimer;
    float mUnlockInterval = -1.0f;
    KX::Function<IGameFieldController> mUnlockCallback{this, &IGameFieldController::unlock};
};

} // namespace M3
