// Tokens that matched together: found by the match search, destroyed as one
// group. A plain record, copied by value.
#pragma once

#include "game/core/game_field_token.h"

#include <cstdint>

namespace M3 {

struct MatchGroup {
    static constexpr int kMaxTokens = 64;

    // Adds a token once; beyond the capacity the add is ignored.
    void add(GameFieldToken* token) {
        if (!token || mCount >= kMaxTokens) {
            return;
        }
        for (int i = 0; i < mCount; ++i) {
            if (mTokens[i] == token) {
                return;
            }
        }
        mTokens[mCount++] = token;
    }

    TokenCell mCell;
    GameFieldToken* mTokens[kMaxTokens] = {};
    int32_t mCount = 0;
    uint8_t mMatched = 0;
};

} // namespace M3
