// The totems' effects of one level: prototypes registered by the totems,
// eight idle copies of each, and the effects now playing. Firing a totem
// takes copies by key, so nothing is built during play unless more effects
// of one key are needed at once than were pooled.
#pragma once

#include "game/core/recycle_cache.h"
#include "game/powerups/totem_fx.h"

#include <vector>

namespace M3 {

class TotemEffectPool {
public:
    TotemEffectPool() = default;
    ~TotemEffectPool() { release(); }
    TotemEffectPool(const TotemEffectPool&) = delete;
    TotemEffectPool& operator=(const TotemEffectPool&) = delete;

    // Owned from now on.
    void addPrototype(ITotemFX* prototype);
    void fill() { mCache.fill(); }
    // An idle copy of the key, else a new clone of its prototype, else null.
    // The caller starts it (reset, path) and puts it in use.
    ITotemFX* acquire(int key);
    // Acquired, put in use and reset; null when the key has no prototype.
    ITotemFX* start(int key);
    // Advances every effect in use and takes back the finished ones.
    void updateInUse(float dt);
    void renderInUse();
    // Every effect back to idle, then all of them and the prototypes deleted.
    void release();

    RecycleCache<ITotemFX> mCache;
    std::vector<ITotemFX*> mInUse;
};

} // namespace M3
