// A pool of short-lived scene nodes played at positions: each active entry is
// advanced and drawn every frame until its duration has passed, then kept in
// a cache for reuse.
#pragma once

#include <string>
#include <vector>

namespace AE {
class ISceneNode;
}

namespace KX {

class TimedNodePool {
public:
    struct Entry {
        AE::ISceneNode* mNode = nullptr; // owned, may be null
        std::string mName;
        float mElapsed = 0.0f;
        float mDuration = 0.0f;
        float mX = 0.0f;
        float mY = 0.0f;
        bool mUseOwnerTransform = false;
    };

    // The owner node's world matrix places entries that ask for it.
    explicit TimedNodePool(AE::ISceneNode* owner) : mOwner(owner) {}
    ~TimedNodePool();
    TimedNodePool(const TimedNodePool&) = delete;
    TimedNodePool& operator=(const TimedNodePool&) = delete;

    // The pool owns the entry and its node from here on.
    void addTemplate(Entry* entry);
    // Starts an entry of the named template at a position: a cached one when
    // there is one, else a copy of the template (its node cloned). Null when
    // no template has the name.
    Entry* start(const std::string& name, float x, float y);
    void update(float dt);

    AE::ISceneNode* mOwner;
    std::vector<Entry*> mTemplates;
    std::vector<Entry*> mCache;
    int mActiveCount = 0;
    std::vector<Entry*> mActive;
};

} // namespace KX
