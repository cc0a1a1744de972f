/*
 * Keeps one process-wide loader pointer, replaced by each setBoardSceneLoader call, and passes
 * every board scene request through it.
 */
#include "game/core/board_scene_loader.h"

namespace M3 {

namespace {
SceneLoadFunction gLoader = nullptr;
}

void setBoardSceneLoader(SceneLoadFunction loader) { gLoader = loader; }

SceneLoadFunction getBoardSceneLoader() { return gLoader; }

AE::ISceneNode* loadBoardScene(const std::string& name) {
    if (name.empty() || !gLoader) {
        return nullptr;
    }
    return gLoader(name);
}

} // namespace M3
