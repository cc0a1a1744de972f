// Measures of a scene node in world space that the screens' own scrolling
// and dragging code shares.
#pragma once

#include "scene/scene_node.h"

#include <cmath>

namespace M3 {

// The node's world scale: the lengths of the rows of its world matrix.
inline KX::Vector2<float> nodeWorldScale(const AE::ISceneNode& node) {
    const KX::Matrix3& m = node.mWorldMatrix;
    return KX::Vector2<float>(std::sqrt(m.m[0][0] * m.m[0][0] + m.m[0][1] * m.m[0][1]),
                              std::sqrt(m.m[1][0] * m.m[1][0] + m.m[1][1] * m.m[1][1]));
}

// The node's world position, read from its world matrix; (0, 0) for no node.
inline KX::Vector2<float> worldPositionOf(const AE::ISceneNode* node) {
    if (!node) {
        return KX::Vector2<float>(0.0f, 0.0f);
    }
    return KX::Vector2<float>(node->mWorldMatrix.m[2][0], node->mWorldMatrix.m[2][1]);
}

// The node's size in world pixels: its own size times its world scale.
inline KX::Vector2<float> nodeWorldSize(const AE::ISceneNode& node) {
    const KX::Vector2<float> size = node.getSize();
    const KX::Vector2<float> scale = nodeWorldScale(node);
    return KX::Vector2<float>(size.x * scale.x, size.y * scale.y);
}

} // namespace M3
