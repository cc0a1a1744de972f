/*
 * Plays short-lived scene nodes by name at given positions. addTemplate() registers named entries
 * that the pool owns. start() reuses a cached entry of that name, or copies a template and clones
 * its node. update() advances every active entry, moves those whose time has passed into the
 * cache, and renders the rest. Templates, cached entries and active entries each own their node,
 * and the destructor frees all of them.
 */
#include "timed_node_pool.h"

#include "scene/scene_node.h"

namespace KX {

// Active entries are moved into the cache first, so one loop frees them together with the idle
// ones.
TimedNodePool::~TimedNodePool() {
    mCache.insert(mCache.end(), mActive.begin(), mActive.end());
    mActive.clear();
    mActiveCount = 0;
    for (Entry* entry : mTemplates) {
        delete entry->mNode;
        delete entry;
    }
    for (Entry* entry : mCache) {
        delete entry->mNode;
        delete entry;
    }
}

void TimedNodePool::addTemplate(Entry* entry) {
    if (entry != nullptr) {
        mTemplates.push_back(entry);
    }
}

TimedNodePool::Entry* TimedNodePool::start(const std::string& name, float x, float y) {
    Entry* entry = nullptr;
    // The first cached entry with the name is reused.
    for (size_t i = 0; i < mCache.size(); ++i) {
        if (mCache[i]->mName == name) {
            entry = mCache[i];
            mCache.erase(mCache.begin() + long(i));
            break;
        }
    }
    if (entry == nullptr) {
        for (const Entry* t : mTemplates) {
            if (t->mName == name) {
                // The copy carries the template's name, duration and transform flag. The node is
                // cloned, so a template's own node is never played.
                entry = new Entry(*t);
                entry->mNode = t->mNode != nullptr ? t->mNode->clone(nullptr) : nullptr;
                break;
            }
        }
    }
    if (entry == nullptr) {
        return nullptr;
    }
    entry->mElapsed = 0.0f;
    entry->mX = x;
    entry->mY = y;
    if (entry->mNode != nullptr) {
        // Stopping before playing restarts a reused node from its beginning.
        entry->mNode->stop(true);
        entry->mNode->play(true);
    }
    mActive.push_back(entry);
    ++mActiveCount;
    return entry;
}

// An entry expires once its elapsed time strictly exceeds its duration. With duration 0.5 and dt
// 0.25, it is drawn on the first two frames and cached on the third. An expiring entry is still
// updated on that frame but no longer drawn.
void TimedNodePool::update(float dt) {
    size_t i = 0;
    while (i < mActive.size()) {
        Entry* entry = mActive[i];
        entry->mElapsed += dt;
        if (entry->mNode != nullptr) {
            Matrix3 m = Matrix3::translation(entry->mX, entry->mY);
            if (entry->mUseOwnerTransform && mOwner != nullptr) {
                // The local offset is applied first, then the owner's world transform, so x and y
                // are in the owner's space.
                m = m * mOwner->mWorldMatrix;
            }
            entry->mNode->updateWithWorldMatrix(dt, m);
        }
        if (entry->mDuration < entry->mElapsed) {
            --mActiveCount;
            mCache.push_back(entry);
            mActive.erase(mActive.begin() + long(i));
            // Erasing shifts the next entry into slot i, so the index is not advanced.
            continue;
        }
        if (entry->mNode != nullptr) {
            AE::renderScene(entry->mNode);
        }
        ++i;
    }
}

} // namespace KX
