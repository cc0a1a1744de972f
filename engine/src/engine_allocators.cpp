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

BuddyAllocator* runningArena() {
    EngineAllocators* allocators = EngineAllocators::instance();
    return allocators ? allocators->getBuddyAllocator() : nullptr;
}

} // namespace

uint8_t* takeArenaBlock(size_t size) {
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

void giveBuffer(uint8_t* buffer, size_t size) {
    if (!buffer) {
        return;
    }
    BuddyAllocator* arena = runningArena();
    if (arena && buffer >= arena->base() && buffer < arena->base() + BuddyAllocator::kArenaSize) {
        arena->dealloc(buffer, unsigned(size));
        return;
    }
    delete[] buffer;
}

} // namespace KX
