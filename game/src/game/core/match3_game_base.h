// The owner of one board: creates its parts once, runs their per-frame
// updates in a fixed order with the frame time capped, and destroys them in
// a fixed order. Parts of the board not created yet are skipped.
#pragma once

#include <cstdint>

namespace M3 {

class GameElementsManager;
class GameField;
class GameFieldTokenIntegrator;
class GameFieldTokenManager;

class Match3GameBase {
public:
    // The board never sees a frame longer than a 15 Hz one.
    static constexpr float kMaxFrameTime = 1.0f / 15.0f;

    Match3GameBase() = default;
    virtual ~Match3GameBase();
    Match3GameBase(const Match3GameBase&) = delete;
    Match3GameBase& operator=(const Match3GameBase&) = delete;

    void init();
    void update(float dt);
    void shutdown();
    bool isInitialised() const { return mInitialised != 0; }

    uint8_t mInitialised = 0;
    GameField* mField = nullptr;
    GameFieldTokenIntegrator* mIntegrator = nullptr;
    GameFieldTokenManager* mTokenManager = nullptr;
    GameElementsManager* mElementsManager = nullptr;
    float mLastDt = 0.0f;
};

} // namespace M3
