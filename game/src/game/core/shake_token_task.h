// The jolt of visible tokens after a match or a blast: each token gets a
// delayed task that pushes its visual offset away from the shake's origin,
// the near ones first; the integrator's spring pulls the offset back.
#pragma once

#include "game/core/game_task.h"
#include "vector2.h"

#include <cstdint>

namespace M3 {

class GameField;
class Match3GameBase;

class ShakeTokenTask : public IGameTask {
public:
    // The shake front spreads this many world units per second.
    static constexpr float kSpreadSpeed = 2048.0f;

    // A dead handle does nothing.
    void run(Match3GameBase* owner) override;

    TokenHandle mToken = 0;
    KX::Vector2<float> mImpulse;
};

struct ShakeLineParams {
    Match3GameBase* game = nullptr;
    KX::Vector2<float> origin;
    float amplitude = 0.0f;
    // Non-zero pushes along x, zero along y.
    int32_t horizontal = 0;
    float baseDelay = 0.0f;
};

struct ShakePointParams {
    Match3GameBase* game = nullptr;
    KX::Vector2<float> origin;
    float amplitude = 0.0f;
    float baseDelay = 0.0f;
};

void shakeTokensInLine(GameField* field, const ShakeLineParams& params);
void shakeTokensFromPoint(GameField* field, const ShakePointParams& params);
void shakeTokenInLine(GameField* field, GameFieldToken* token, const ShakeLineParams& params);
void shakeTokenFromPoint(GameField* field, GameFieldToken* token, const ShakePointParams& params);

} // namespace M3
