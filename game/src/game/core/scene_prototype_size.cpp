/*
 * Measures a scene's picture as the bounding box of its sprite, particle and text nodes, taken
 * from their world positions and sizes, and centres the scene's pivot on that box.
 */
#include "game/core/scene_prototype_size.h"

#include "scene/scene_node.h"

#include <algorithm>

namespace M3 {

namespace {

constexpr int kSpriteNode = 1;
constexpr int kParticleNode = 2;
constexpr int kTextNode = 4;

struct PictureRect {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
};

bool isCounted(const AE::ISceneNode* node) {
    const int type = node->getType();
    return type == kSpriteNode || type == kParticleNode || type == kTextNode;
}

// Counted nodes set or widen the box; each child gets the flag as it stands after this node, so
// below a counted node boxes only widen.
void visit(AE::ISceneNode* node, bool first, PictureRect& rect) {
    if (isCounted(node)) {
        const KX::Vector2<float> p = node->mWorldPosition;
        const KX::Vector2<float> size = node->getSize();
        if (first) {
            rect = PictureRect{p.x, p.y, p.x + size.x, p.y + size.y};
            first = false;
        } else {
            rect.left = std::min(rect.left, p.x);
            rect.top = std::min(rect.top, p.y);
            rect.right = std::max(rect.right, p.x + size.x);
            rect.bottom = std::max(rect.bottom, p.y + size.y);
        }
    }
    for (AE::ISceneNode* child : node->mChildren) {
        if (child) {
            visit(child, first, rect);
        }
    }
}

} // namespace

KX::Vector2<float> measureScenePicture(AE::ISceneNode* root) {
    if (!root) {
        // A null root, or a tree with no counted node, measures 0 by 0.
        return KX::Vector2<float>();
    }
    PictureRect rect;
    visit(root, true, rect);
    return KX::Vector2<float>(rect.right - rect.left, rect.bottom - rect.top);
}

KX::Vector2<float> centreScenePicture(AE::ISceneNode* scene) {
    // A zero-time update first brings the world positions up to date, which the measurement reads.
    scene->update(0.0f);
    const KX::Vector2<float> size = measureScenePicture(scene);
    // Pivot at half the size: a 200 by 100 picture gets pivot (100, 50).
    scene->mPivot = KX::Vector2<float>(size.x * 0.5f, size.y * 0.5f);
    return size;
}

} // namespace M3
