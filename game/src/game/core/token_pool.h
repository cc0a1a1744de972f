// The fixed pool of token records: allocated once, with the free list kept
// inside the free slots and a generation byte per slot so that a handle stops
// resolving once its token is gone, even after the slot has been reused.
#pragma once

#include "game/core/game_field_token.h"

#include <cstdint>

namespace M3 {

class TokenPool {
public:
    static constexpr int kSlotCount = 8096;

    TokenPool();
    ~TokenPool();
    TokenPool(const TokenPool&) = delete;
    TokenPool& operator=(const TokenPool&) = delete;

    // A fresh record with its handle set, or null when every slot is taken.
    GameFieldToken* allocate();
    // Returns the token's slot; its handles die. The caller has already
    // given the components back.
    void free(GameFieldToken* token);

    // The live token the handle names, or null when it is dead.
    GameFieldToken* resolve(TokenHandle handle) const {
        uint32_t index = handle & 0xFFFFu;
        if (index >= static_cast<uint32_t>(kSlotCount) || mGenerations[index] != ((handle >> 16) & 0xFFu) ||
            !mAlive[index]) {
            return nullptr;
        }
        return &mSlots[index];
    }

    // Slot index of a token of this pool, or -1.
    int indexOf(const GameFieldToken* token) const;
    bool isAlive(int index) const { return index >= 0 && index < kSlotCount && mAlive[index]; }
    GameFieldToken* slot(int index) const { return &mSlots[index]; }

    int freeCount() const { return mFreeCount; }

private:
    GameFieldToken* mSlots;
    int32_t mFreeHead = 0;
    int32_t mFreeCount = kSlotCount;
    uint8_t mGenerations[kSlotCount] = {};
    uint8_t mAlive[kSlotCount] = {};
};

} // namespace M3
