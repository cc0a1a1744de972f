// The engine's two preallocated scratch arenas.
#pragma once

#include "singleton.h"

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

} // namespace KX
