// A keyed pool of animated scene copies: the level's flashes and popups play
// prepared copies of their scenes, so no scene is loaded during play.
#pragma once

#include "game/level/keyed_pool.h"
#include "vector2.h"

#include <cstdint>

namespace AE {
class ISceneNode;
}

namespace M3 {

struct SceneNodeEntry {
    SceneNodeEntry() = default;
    ~SceneNodeEntry();
    SceneNodeEntry(const SceneNodeEntry&) = delete;
    SceneNodeEntry& operator=(const SceneNodeEntry&) = delete;

    // A new entry of the key holding a clone of the scene; null without one.
    SceneNodeEntry* copy() const;

    int mKey = 0;
    AE::ISceneNode* mNode = nullptr;
    KX::Vector2<float> mPosition;
    float mAge = 0.0f;
    uint8_t mFinished = 0;
};

class SceneNodeCache : public KeyedPool<SceneNodeEntry> {
public:
    // Loads the scene as the key's prototype; false (and a log line) when
    // the scene cannot be loaded.
    bool addScene(int key, const char* sceneName);
};

} // namespace M3
