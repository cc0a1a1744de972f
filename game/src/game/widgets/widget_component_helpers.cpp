/*
 * Finds the scene drawn by a scene-node widget, or by a widget's parent. Widgets of other types
 * give null.
 */
#include "game/widgets/widget_component_helpers.h"

#include "ui/ui_scene_node.h"

namespace M3 {

AE::ISceneNode* sceneOfWidget(KX::UIWidget* widget) {
    if (!widget || widget->getType() != KX::UIWidget::TypeSceneNode) {
        return nullptr;
    }
    // The type check above is the only thing that permits this static_cast.
    return static_cast<KX::UISceneNode*>(widget)->mSceneNode;
}

AE::ISceneNode* sceneOfParent(KX::UIWidget* widget) { return widget ? sceneOfWidget(widget->mParent) : nullptr; }

} // namespace M3
