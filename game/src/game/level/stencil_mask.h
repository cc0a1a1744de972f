// Drawing restricted to the shape of a scene: the scene is written into the
// stencil buffer only, then later drawing passes where it was written.
#pragma once

namespace AE {
class ISceneNode;
}

namespace M3 {

// Clears the stencil, writes the scene into it and turns the stencil test
// on. False (and nothing changed) without a render system or a scene.
bool beginStencilByScene(AE::ISceneNode* mask);
// Stencil testing off.
void endStencil();

} // namespace M3
