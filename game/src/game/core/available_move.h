// The moves still open to the player: a swap of a cell's token with a
// neighbour and the match it makes. Fixed-size, filled by the move search
// and read by the hint between searches.
#pragma once

#include "game/core/match_group.h"

#include <cstdint>

namespace M3 {

struct AvailableMove {
    TokenCell mCell;
    // From the cell to the neighbour it swaps with.
    TokenCell mDirection;
    MatchGroup mGroup;
};

struct AvailableMoveList {
    static constexpr int kSlots = 32;
    // The search stops once this many are listed.
    static constexpr int kMaxMoves = 31;

    void clear() {
        mCount = 0;
        mBest = -1;
    }

    int32_t mCount = 0;
    int32_t mBest = -1;
    AvailableMove mMoves[kSlots];
};

} // namespace M3
