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

} // namespace KX
