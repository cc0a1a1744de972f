/*
 * Entries own their scene node: the destructor deletes it and copy makes an independent clone
 * under the same key. addScene loads a board scene, a null name being passed on as empty, and
 * hands it to the pool as the key's prototype.
 */
#include "game/level/scene_node_cache.h"

#include "game/core/board_scene_loader.h"
#include "scene/scene_node.h"

namespace M3 {

SceneNodeEntry::~SceneNodeEntry() { delete mNode; }

// Only the key and the clone carry over; position, age and finished flag start at their defaults.
SceneNodeEntry* SceneNodeEntry::copy() const {
    if (!mNode) {
        return nullptr;
    }
    SceneNodeEntry* entry = new SceneNodeEntry();
    entry->mKey = mKey;
    entry->mNode = mNode->clone(nullptr);
    return entry;
}

bool SceneNodeCache::addScene(int key, const char* sceneName) {
    AE::ISceneNode* scene = loadBoardScene(sceneName ? sceneName : "");
    if (!scene) {
        return false;
    }
    SceneNodeEntry* prototype = new SceneNodeEntry();
    prototype->mKey = key;
    prototype->mNode = scene;
    addPrototype(prototype);
    return true;
}

} // namespace M3
