// Where the board gets the scenes of token components and game elements.
// The game installs the scene-file loader; without one (headless runs, tools,
// tests of the board logic) every request gives no scene, which the board
// treats exactly like a scene file that cannot be loaded.
#pragma once

#include <string>

namespace AE {
class ISceneNode;
}

namespace M3 {

// Returns a new tree the caller owns, or null.
typedef AE::ISceneNode* (*SceneLoadFunction)(const std::string& name);

void setBoardSceneLoader(SceneLoadFunction loader);
SceneLoadFunction getBoardSceneLoader();

// Null for an empty name or when no loader is installed.
AE::ISceneNode* loadBoardScene(const std::string& name);

} // namespace M3
