/*
 * Small null-tolerant helpers that set text and visibility on layout scenes, find children, and
 * format one int for a counter.
 */
#include "game/widgets/scene_text.h"

#include "scene/scene_node.h"
#include "scene/text_scene_node.h"

#include <cstdio>
#include <vector>

namespace M3 {

void setSceneText(AE::ISceneNode* node, const std::string& text) {
    if (auto* label = dynamic_cast<AE::TextSceneNode*>(node)) {
        label->setText(text);
    }
}

std::string formatSceneInt(const char* format, int value) {
    char text[64];
    // snprintf cuts the result to 63 characters and always ends it with a terminator.
    std::snprintf(text, sizeof(text), format, value);
    return text;
}

void setSubtreeVisible(AE::ISceneNode* node, bool visible) {
    if (!node) {
        return;
    }
    std::vector<AE::ISceneNode*> nodes;
    node->collectSubtree(nodes);
    for (AE::ISceneNode* at : nodes) {
        // Each collected node is set on its own, so every one of them gets the same visibility.
        at->setVisible(visible);
    }
}

void setNodeVisible(AE::ISceneNode* node, bool visible) {
    if (node) {
        node->setVisible(visible);
    }
}

AE::ISceneNode* childOf(AE::ISceneNode* node, const char* name) { return node ? node->findChild(name) : nullptr; }

} // namespace M3
