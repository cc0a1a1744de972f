#include "game/core/token_pool.h"

#include <cstring>
#include <type_traits>

namespace M3 {

TokenPool::TokenPool() : mSlots(new GameFieldToken[kSlotCount]) {
    for (int i = 0; i < kSlotCount; ++i) {
        mSlots[i].mHandle = (i + 1 < kSlotCount) ? static_cast<uint32_t>(i + 1) : 0xFFFFFFFFu;
    }
}

TokenPool::~TokenPool() { delete[] mSlots; }

GameFieldToken* TokenPool::allocate() {
    if (mFreeHead < 0) {
        return nullptr;
    }
    int index = mFreeHead;
    GameFieldToken* token = &mSlots[index];
    mFreeHead = static_cast<int32_t>(token->mHandle);
    --mFreeCount;
    mAlive[index] = 1;
    // A fresh record: every member 0 or null but the draw scale. Cleared in
    // place, which is cheaper than copying a constructed temporary.
    static_assert(std::is_trivially_copyable_v<GameFieldToken>);
    std::memset(static_cast<void*>(token), 0, sizeof(GameFieldToken));
    token->mDrawScale = 1.0f;
    token->mHandle = static_cast<uint32_t>(index) | (static_cast<uint32_t>(mGenerations[index]) << 16);
    return token;
}

void TokenPool::free(GameFieldToken* token) {
    int index = indexOf(token);
    if (index < 0 || !mAlive[index]) {
        // A token of another pool, or one freed already: freeing it again
        // would put the slot on the list twice.
        return;
    }
    token->mHandle = static_cast<uint32_t>(mFreeHead);
    mFreeHead = index;
    ++mFreeCount;
    ++mGenerations[index];
    mAlive[index] = 0;
}

int TokenPool::indexOf(const GameFieldToken* token) const {
    if (token < mSlots || token >= mSlots + kSlotCount) {
        return -1;
    }
    return static_cast<int>(token - mSlots);
}

} // namespace M3
