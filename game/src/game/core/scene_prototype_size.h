// The extent of an animated scene as a picture: the rectangle its sprite,
// particle and text nodes cover. Shared by the scene tiles and the scene
// decorations, which both size and centre their scene by it.
#pragma once

#include "vector2.h"

namespace AE {
class ISceneNode;
}

namespace M3 {

// Width and height of the counted nodes' rectangle. Each subtree that holds
// counted nodes starts the rectangle afresh at its first one, so a plain
// root yields the rectangle of its last such child subtree.
KX::Vector2<float> measureScenePicture(AE::ISceneNode* root);

// Settles the scene at time zero, measures its picture and puts its pivot in
// the middle of it; returns the size.
KX::Vector2<float> centreScenePicture(AE::ISceneNode* scene);

} // namespace M3
