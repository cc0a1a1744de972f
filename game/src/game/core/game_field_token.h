// One token of the board: a stack of up to three component layers standing in
// a cell, with the motion state the integrator works on. Tokens live in the
// token pool; cells point at them, everything that keeps one across frames
// holds its handle.
#pragma once

#include "vector2.h"

#include <cstdint>

namespace M3 {

class GameFieldTokenComponent;
class GameFieldTokenComponentDef;

// Bits 0-15 slot index, bits 16-23 the slot's generation, bits 24-31 zero.
typedef uint32_t TokenHandle;

enum TokenState {
    TokenResting = 0,
    TokenFallPending = 1,
    TokenMoving = 2,
    TokenSwapping = 3,
    TokenSwapArrived = 4,
    TokenSwappingBack = 5,
    TokenSwapBackArrived = 6,
    TokenDestroying = 7,
    TokenShuffling = 8,
};

struct TokenCell {
    int32_t x = 0;
    int32_t y = 0;
};

class GameFieldToken {
public:
    static constexpr int kMaxLayers = 3;

    GameFieldToken() = default;

    // Match group of a token made of these components; -1 for none.
    static int getGroup(GameFieldTokenComponent* const* components, int count);
    static bool hasAllScenes(const GameFieldToken* token);
    static bool isSwapable(const GameFieldToken* token);

    // The own handle while alive; the next free slot's index while free.
    uint32_t mHandle = 0;
    KX::Vector2<float> mPosition;
    KX::Vector2<float> mTarget;
    TokenCell mCell;
    int32_t mState = TokenResting;
    KX::Vector2<float> mVelocity;
    // Layers from bottom (0) to top.
    GameFieldTokenComponent* mComponents[kMaxLayers] = {};
    // While a layer is being filled, its definition waits here under the
    // layer's index until the token manager gives the layer a component.
    const GameFieldTokenComponentDef* mStagedDefs[kMaxLayers] = {};
    int32_t mComponentCount = 0;
    float mFallDelay = 0.0f;
    float mDrawScale = 1.0f;
    float mDrawDepth = 0.0f;
    KX::Vector2<float> mOffset;
    KX::Vector2<float> mOffsetVelocity;
    uint8_t mRefresh = 0;
};

} // namespace M3
