/*
 * Anchors registered scene nodes to the visible part of the virtual screen. addNode stores a
 * record and places it at once for the stored orientation, then checkOrientation places every
 * record again if the screen has turned. align works out a screen scale factor, applies it to the
 * node when asked, measures the node's sprite extent and sets the world position from the two
 * anchors. measureNode walks the node's subtree and collects rotated, scaled sprite corners into
 * one bounding box.
 */
#include "game/level/scene_aligment.h"

#include "application.h"
#include "game/level/camera_view_offset.h"
#include "scene/scene_node.h"

#include <algorithm>
#include <cmath>

namespace M3 {

namespace {

// Compared with getType() to pick out sprite nodes, whose size and pivot give corners.
constexpr int kSpriteNode = 1;

// Axis-aligned box that only grows; callers seed it with a real point, since the zero defaults
// would always pull the world origin into the box.
struct Bounds {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;

    void add(const KX::Vector2<float>& p) {
        left = std::min(left, p.x);
        top = std::min(top, p.y);
        right = std::max(right, p.x);
        bottom = std::max(bottom, p.y);
    }
};

// Reads the first two entries of the world matrix's third row as the node's world position.
KX::Vector2<float> worldPosition(const AE::ISceneNode* node) {
    return KX::Vector2<float>(node->mWorldMatrix.m[2][0], node->mWorldMatrix.m[2][1]);
}

// Scale multiplies and rotation adds down the tree, so each child is measured with its ancestors'
// totals. Each sprite corner is taken relative to the pivot, scaled, divided by divisor, rotated
// (degrees to radians) and added to the sprite's world position. Every non-null child is descended
// into, sprite or not.
void addSprites(AE::ISceneNode* node, float scaleX, float scaleY, float rotation, float divisor, Bounds& bounds) {
    for (AE::ISceneNode* child : node->mChildren) {
        if (!child) {
            continue;
        }
        const float sx = scaleX * child->mScaleX;
        const float sy = scaleY * child->mScaleY;
        const float turn = rotation + child->mRotation;
        if (child->getType() == kSpriteNode) {
            const KX::Vector2<float> size = child->getSize();
            const KX::Vector2<float> origin = worldPosition(child);
            const float radians = turn * 0.017453292f;
            const float c = std::cos(radians);
            const float s = std::sin(radians);
            const KX::Vector2<float> corners[4] = {
                {0.0f, 0.0f}, {size.x, 0.0f}, {size.x, size.y}, {0.0f, size.y}};
            for (const KX::Vector2<float>& corner : corners) {
                const float x = (corner.x - child->mPivot.x) * sx / divisor;
                const float y = (corner.y - child->mPivot.y) * sy / divisor;
                bounds.add(KX::Vector2<float>(origin.x + x * c - y * s, origin.y + x * s + y * c));
            }
        }
        addSprites(child, sx, sy, turn, divisor, bounds);
    }
}

} // namespace

// Subscribes to engine notifications and records the window's client size and the current render
// target size; the destructor unsubscribes.
SceneAligment::SceneAligment() {
    if (auto* dispatcher = KX::EngineNotificationDispatcher::instance()) {
        dispatcher->subscribe(this);
    }
    if (Application* application = Application::current(); application && application->getWindow()) {
        mClientSize = KX::Vector2<int32_t>(application->getWindow()->clientWidth, application->getWindow()->clientHeight);
    }
    const ScreenView view = currentScreenView();
    mRenderTargetSize = KX::Vector2<int32_t>(int32_t(view.width), int32_t(view.height));
}

SceneAligment::~SceneAligment() {
    if (auto* dispatcher = KX::EngineNotificationDispatcher::instance()) {
        dispatcher->unsubscribe(this);
    }
}

// The aligner acts when its owner asks; engine events change nothing here.
void SceneAligment::notify(const KX::EngineEvent* event) { (void)event; }

// Keeps the node's world position at registration for the Keep anchors. Placement uses the
// orientation stored before the call; checkOrientation then places every record again, this one
// included, if the screen has turned since.
void SceneAligment::addNode(int horizontal, int vertical, AE::ISceneNode* node, bool scaleWithScreen,
                            bool unusedFlag, bool fitToVisible, float offsetX, float offsetY) {
    if (!node) {
        return;
    }
    AlignedNode record;
    record.mNode = node;
    record.mHorizontal = horizontal;
    record.mVertical = vertical;
    record.mRegisteredPosition = worldPosition(node);
    record.mScaleWithScreen = scaleWithScreen ? 1 : 0;
    record.mUnusedFlag = unusedFlag ? 1 : 0;
    record.mFitToVisible = fitToVisible ? 1 : 0;
    record.mOffset = KX::Vector2<float>(offsetX, offsetY);
    mNodes.push_back(record);
    if (mLandscape) {
        alignLandscape(mNodes.back());
    } else {
        alignPortrait(mNodes.back());
    }
    checkOrientation();
}

// Drops every record for the node, duplicates included; the node itself is not deleted.
void SceneAligment::removeNode(AE::ISceneNode* node) {
    if (!node) {
        return;
    }
    std::erase_if(mNodes, [node](const AlignedNode& record) { return record.mNode == node; });
}

void SceneAligment::alignLandscape(AlignedNode& record) { alignLandscape(record, currentScreenView()); }

void SceneAligment::alignPortrait(AlignedNode& record) { alignPortrait(record, currentScreenView()); }

void SceneAligment::alignLandscape(AlignedNode& record, const ScreenView& view) { align(record, view, true); }

void SceneAligment::alignPortrait(AlignedNode& record, const ScreenView& view) { align(record, view, false); }

void SceneAligment::checkOrientation() { checkOrientation(*this, currentScreenView()); }

// Width strictly greater than height counts as landscape, so a square screen is portrait. Records
// are placed only when the orientation flips, e.g. 1024x768 after 768x1024.
void SceneAligment::checkOrientation(SceneAligment& aligment, const ScreenView& view) {
    const uint8_t landscape = view.width > view.height ? 1 : 0;
    if (landscape == aligment.mLandscape) {
        return;
    }
    aligment.mLandscape = landscape;
    for (AlignedNode& record : aligment.mNodes) {
        align(record, view, landscape != 0);
    }
}

// A divisor within a tiny tolerance of zero is treated as 1. The box starts at the node's own
// position; a sprite root adds its unrotated size. The result is the box's width and height, not
// its position.
KX::Vector2<float> SceneAligment::measureNode(AE::ISceneNode* node, float scaleDivisor) {
    if (!node) {
        return KX::Vector2<float>();
    }
    const float divisor = std::fabs(scaleDivisor) <= 1.19e-7f ? 1.0f : scaleDivisor;
    const KX::Vector2<float> origin = worldPosition(node);
    Bounds bounds{origin.x, origin.y, origin.x, origin.y};
    if (node->getType() == kSpriteNode) {
        bounds.add(origin + node->getSize());
    }
    addSprites(node, node->mScaleX, node->mScaleY, node->mRotation, divisor, bounds);
    return KX::Vector2<float>(bounds.right - bounds.left, bounds.bottom - bounds.top);
}

void SceneAligment::align(AlignedNode& record, const ScreenView& view, bool landscape) {
    AE::ISceneNode* node = record.mNode;
    if (!node) {
        return;
    }
    // Only negative fit offsets count; they are turned into virtual-screen units by dividing by
    // the fit scale, so ox and oy are never positive and -ox, -oy are the hidden margins.
    const float inverse = std::fabs(view.fitScale) <= 1.19e-7f ? 1.0f : 1.0f / view.fitScale;
    const float ox = std::min(view.fitOffset.x, 0.0f) * inverse;
    const float oy = std::min(view.fitOffset.y, 0.0f) * inverse;
    const float W = view.width;
    const float H = view.height;

    float factor = 1.0f;
    // Landscape fit: the smaller of the visible width and height over H. For example, W=1024,
    // H=768, ox=-64, oy=-50 gives min(896, 668)/768 ≈ 0.87; without fitting the factor stays 1.
    if (landscape) {
        if (record.mFitToVisible && H > 0.0f) {
            factor = std::min(W - 2.0f * std::fabs(ox), H - 2.0f * std::fabs(oy)) / H;
        }
        record.mScaleFactor = KX::Vector2<float>(factor * 0.5f, factor * 0.5f);
    } else {
        // Portrait: the visible height, or else the longer side, over the shorter side. For
        // example, 768x1024 without fitting gives 1024/768 ≈ 1.33.
        const float shorter = std::min(W, H);
        if (shorter > 0.0f) {
            factor = record.mFitToVisible ? (2.0f * std::min(oy, 0.0f) + H) / shorter : std::max(W, H) / shorter;
        }
        record.mScaleFactor = KX::Vector2<float>(factor, factor);
    }
    if (record.mScaleWithScreen) {
        node->setScaleX(factor);
        node->setScaleY(factor);
        node->updateTransforms();
    }

    // The size counts the node unscaled by the screen, then scaled by it;
    // against the halved factor a landscape record stores, it came out double.
    KX::Vector2<float> size = measureNode(node, record.mScaleWithScreen ? factor : 1.0f);
    if (record.mScaleWithScreen) {
        size = size * factor;
    }
    KX::Vector2<float> offset = record.mOffset;
    // Only portrait scales the edge offset with the screen; landscape and the Keep anchors use the
    // raw offset.
    const bool scaledOffset = !landscape && record.mScaleWithScreen;
    const KX::Vector2<float> edgeOffset = scaledOffset ? offset * factor : offset;
    const KX::Vector2<float> current = worldPosition(node);

    float x = current.x;
    // LeftEdge sits at the hidden margin. RightEdge puts the node's right side at the visible
    // right edge, e.g. W=1024, ox=-64 and width 100 give x=860. CurrentX and any other value keep
    // the current x.
    switch (record.mHorizontal) {
    case KeepX:
        x = record.mRegisteredPosition.x + offset.x;
        break;
    case LeftEdge:
        x = -ox + edgeOffset.x;
        break;
    case RightEdge:
        x = W + ox - size.x + edgeOffset.x;
        break;
    default:
        break;
    }
    float y = current.y;
    // Unlike the horizontal switch, an unlisted vertical anchor (Top included) is pinned to the
    // visible top with the unscaled offset rather than left in place.
    switch (record.mVertical) {
    case KeepY:
        y = record.mRegisteredPosition.y + offset.y;
        break;
    case TopEdge:
        y = -oy + edgeOffset.y;
        break;
    case BottomEdge:
        y = H + oy - size.y + edgeOffset.y;
        break;
    default:
        y = -oy + offset.y;
        break;
    }
    node->setWorldPosition(KX::Vector2<float>(x, y));
}

} // namespace M3
