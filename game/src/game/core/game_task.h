// Work the board does later: a countdown in seconds and what to run when it
// reaches zero. Tasks live in the task queue's pool slots (or on the heap
// once the pool is exhausted) and are released by the queue after they run.
#pragma once

#include "game/core/game_field_token.h"

#include <cstdint>

namespace M3 {

class IGameElement;
class Match3GameBase;

class IGameTask {
public:
    IGameTask() = default;
    virtual void run(Match3GameBase* owner) = 0;
    virtual ~IGameTask() = default;
    IGameTask(const IGameTask&) = delete;
    IGameTask& operator=(const IGameTask&) = delete;

    float mCountdown = 0.0f;
    // Set when the task lives in a pool slot of the queue.
    uint8_t mPooled = 0;
};

// Removes the whole token once its destroy delay is over.
class DestroyTokenCompletelyTask : public IGameTask {
public:
    void run(Match3GameBase* owner) override;

    TokenHandle mToken = 0;
    int32_t mReason = 0;
};

// Removes only the token's top layer once its destroy delay is over.
class DestroyTokenTopComponentTask : public IGameTask {
public:
    void run(Match3GameBase* owner) override;

    TokenHandle mToken = 0;
    int32_t mReason = 0;
};

// Starts a token's destruction through the field (its destroy animation and
// own delay) when its turn comes; a token gone meanwhile is left.
class DestroyTokenTask : public IGameTask {
public:
    void run(Match3GameBase* owner) override;

    TokenHandle mToken = 0;
    int32_t mReason = 0;
};

// Takes a game element off the field once its destroy delay is over.
class DestroyGameElementTask : public IGameTask {
public:
    void run(Match3GameBase* owner) override;

    IGameElement* mElement = nullptr;
};

} // namespace M3
