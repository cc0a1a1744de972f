// Where the game's widget components find the scene they animate.
#pragma once

namespace AE {
class ISceneNode;
}

namespace KX {
class UIWidget;
}

namespace M3 {

// The scene of a scene-node widget; null for a missing widget or one of another kind.
AE::ISceneNode* sceneOfWidget(KX::UIWidget* widget);
// The scene of the widget's parent: buttons are laid out as children of the
// scene-node widget that draws them.
AE::ISceneNode* sceneOfParent(KX::UIWidget* widget);

} // namespace M3
