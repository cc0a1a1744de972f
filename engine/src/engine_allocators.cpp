/*
 * Owns the engine's linear and buddy arenas and routes buffer requests. Blocks come from the buddy
 * arena of the running EngineAllocators singleton when it exists and has room, otherwise from the
 * heap. A buffer is given back to whichever source its address or its recorded arena says it came
 * from.
 */
#include "engine_allocators.h"

#include "buddy_allocator.h"
#include "linear_allocator.h"

namespace KX {

EngineAllocators::EngineAllocators() {
    mLinear = new LinearAllocator;
    mBuddy = new BuddyAllocator;
}

EngineAllocators::~EngineAllocators() {
    delete mLinear;
    delete mBuddy;
}

namespace {

// Null when no EngineAllocators instance exists, which sends every request to the heap.
BuddyAllocator* runningArena() {
    EngineAllocators* allocators = EngineAllocators::instance();
    return allocators ? allocators->getBuddyAllocator() : nullptr;
}

} // namespace

uint8_t* takeArenaBlock(size_t size) {
    // Checked before the arena lookup, so an oversized request gets null even without an engine.
    if (size > BuddyAllocator::kArenaSize) {
        return nullptr;
    }
    BuddyAllocator* arena = runningArena();
    if (!arena) {
        return new uint8_t[size ? size : 1];
    }
    return static_cast<uint8_t*>(arena->alloc(unsigned(size)));
}

uint8_t* takeBuffer(size_t size) {
    BuddyAllocator* arena = runningArena();
    if (arena && size <= BuddyAllocator::kArenaSize) {
        if (void* block = arena->alloc(unsigned(size))) {
            return static_cast<uint8_t*>(block);
        }
    }
    return new uint8_t[size ? size : 1];
}

BuddyAllocator* arenaOf(const uint8_t* buffer) {
    BuddyAllocator* arena = runningArena();
    // A buffer counts as the arena's only when its address lies in [base, base + kArenaSize).
    if (arena && buffer >= arena->base() && buffer < arena->base() + BuddyAllocator::kArenaSize) {
        return arena;
    }
    return nullptr;
}

void giveBuffer(uint8_t* buffer, size_t size) { giveBuffer(buffer, size, arenaOf(buffer)); }

void giveBuffer(uint8_t* buffer, size_t size, const BuddyAllocator* from) {
    if (!buffer) {
        return;
    }
    if (!from) {
        delete[] buffer;
        return;
    }
    // A block is freed only when its recorded arena is still the running one; otherwise it is
    // assumed to have gone with its arena.
    if (BuddyAllocator* arena = runningArena(); arena == from) {
        arena->dealloc(buffer, unsigned(size));
    }
}

void releaseFreeArenaPages() {
    EngineAllocators* allocators = EngineAllocators::instance();
    if (allocators != nullptr && allocators->getBuddyAllocator() != nullptr) {
        allocators->getBuddyAllocator()->releaseFreePages();
    }
}

} // namespace KX
