/*
 * Hands out totem effects by key from a RecycleCache. acquire reuses an idle copy or clones the
 * key's prototype, and start also puts the effect in use and resets it. updateInUse advances the
 * effects in use and returns finished ones to the idle list, and release hands everything back
 * before clearing. mAcquired counts effects taken out of the idle list and rises and falls in step
 * with it.
 */
#include "game/powerups/totem_effect_pool.h"

namespace M3 {

void TotemEffectPool::addPrototype(ITotemFX* prototype) {
    if (prototype) {
        mCache.mPrototypes.push_back(prototype);
    }
}

ITotemFX* TotemEffectPool::acquire(int key) {
    const auto hasKey = [key](const ITotemFX* effect) { return effect->getKey() == key; };
    ITotemFX* effect = nullptr;
    // The first idle copy of the key, keeping the order of the rest.
    for (size_t i = 0; i < mCache.mReleased.size(); ++i) {
        if (hasKey(mCache.mReleased[i])) {
            effect = mCache.mReleased[i];
            mCache.mReleased.erase(mCache.mReleased.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    if (!effect) {
        const ITotemFX* prototype = mCache.findPrototype(hasKey);
        effect = prototype ? prototype->clone() : nullptr;
    }
    if (effect) {
        // Clones count too, so mAcquired stays equal to effects handed out minus effects taken
        // back.
        ++mCache.mAcquired;
    }
    return effect;
}

ITotemFX* TotemEffectPool::start(int key) {
    ITotemFX* effect = acquire(key);
    if (effect) {
        mInUse.push_back(effect);
        effect->reset();
    }
    return effect;
}

void TotemEffectPool::updateInUse(float dt) {
    for (ITotemFX* effect : mInUse) {
        effect->update(dt);
    }
    // Finished effects are compacted out in place in a second pass, so none is moved while the
    // first pass updates them; the survivors keep their order.
    size_t kept = 0;
    for (ITotemFX* effect : mInUse) {
        if (effect->isFinished()) {
            mCache.mReleased.push_back(effect);
            --mCache.mAcquired;
        } else {
            mInUse[kept++] = effect;
        }
    }
    mInUse.resize(kept);
}

void TotemEffectPool::renderInUse() {
    for (ITotemFX* effect : mInUse) {
        effect->render();
    }
}

void TotemEffectPool::release() {
    for (ITotemFX* effect : mInUse) {
        mCache.mReleased.push_back(effect);
        --mCache.mAcquired;
    }
    mInUse.clear();
    mCache.clearPrototypes();
    mCache.clearCache();
}

} // namespace M3
