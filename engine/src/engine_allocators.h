// The engine's two preallocated scratch arenas.
#pragma once

#include "singleton.h"

#include <cstddef>
#include <cstdint>

namespace KX {

class BuddyAllocator;
class LinearAllocator;

class EngineAllocators : public Singleton<EngineAllocators> {
public:
    EngineAllocators();
    ~EngineAllocators() override;

    LinearAllocator* getLinearAllocator() const { return mLinear; }
    BuddyAllocator* getBuddyAllocator() const { return mBuddy; }

private:
    LinearAllocator* mLinear = nullptr;
    BuddyAllocator* mBuddy = nullptr;
};

// Buffers of file loading and image decoding. Without a running engine (tools,
// a test that reads one file) there is no arena and blocks come from the heap.

// A block of the buddy arena; null when the arena cannot serve the request
// (larger than the arena, or no free run of that size).
uint8_t* takeArenaBlock(size_t size);
// A block of the buddy arena when it can serve the request, else the heap:
// decoded pictures may be larger than the whole arena.
uint8_t* takeBuffer(size_t size);
// The running engine's arena when the buffer lies in it, else null.
BuddyAllocator* arenaOf(const uint8_t* buffer);
// With a running engine, hands the pages of the arena's free blocks back to
// the system; nothing without one.
void releaseFreeArenaPages();
// Gives back a block of either function, taken during this same call; size
// is the one it was taken with.
void giveBuffer(uint8_t* buffer, size_t size);
// Gives back a block kept for a while: from is arenaOf(buffer) when it was
// taken. A block of an arena that has gone since went with it.
void giveBuffer(uint8_t* buffer, size_t size, const BuddyAllocator* from);

} // namespace KX
