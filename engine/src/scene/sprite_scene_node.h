// The scene node that shows one sprite: the animated placement of every node,
// plus a blend mode, a frame table of source rectangles picked by an animated
// index, a texture offset, a clip rectangle in the node's own space, a stencil
// role (plain, mask, or masked by the nearest mask ancestor) and drawing into
// the distortion layer.
#pragma once

#include "rect.h"
#include "scene/scene_node.h"

#include <string>
#include <vector>

namespace KX {
class FrameAnimation;
class LuaScript;
class Sprite;
namespace Animation {
template <class T>
class Container;
}
} // namespace KX

namespace AE {

class SpriteSceneNodeData : public ISceneNodeData {
public:
    SpriteSceneNodeData() = default;
    SpriteSceneNodeData(const SpriteSceneNodeData&) = delete;
    SpriteSceneNodeData& operator=(const SpriteSceneNodeData&) = delete;
    ~SpriteSceneNodeData() override { delete[] mFrames; }
    int getTypeId() const override { return 176; }

    int mBlendMode = 0;
    int mFrameIndex = 0;
    KX::Vector2<float> mTexPos;
    KX::Rect mSrcRect;
    KX::Rect mDrawRect;
    int mFrameCount = 0;
    bool mDistortion = false;
    int mStencilMode = 0;
    KX::Rect* mFrames = nullptr;
    bool mClipEnabled = false;
    KX::Rect mClipRect;
};

// Which entries of a frame table become frames: first..last (0 for the
// table's last entry) in steps of step.
struct FrameRange {
    int first = 0;
    int last = 0;
    int step = 1;
};

class SpriteSceneNode : public ISceneNode {
public:
    enum StencilMode { StencilNone = 0, StencilMask = 1, StencilMasked = 2 };

    SpriteSceneNode();
    ~SpriteSceneNode() override;

    int getType() const override { return 1; }
    void updateDerived(float dt) override;
    KX::Vector2<float> getPivotWorldPosition() const override;
    bool hitTest(float x, float y, bool checkAlpha) const override;
    KX::Vector2<float> getSize() const override;
    void setSize(const KX::Vector2<float>& size) override;
    void storeKey(int frame) override;
    void setKey(int frame, const IFrameData& data) override;
    ISceneNode* clone(ISceneNode* newParent) const override;
    void copyKey(int fromFrame, int toFrame) override;
    void insertCurrentKey(int frame) override;
    IFrameData* createFrameData(int frame, bool inWorld) override;
    void setNodeData(const ISceneNodeData& data) override;
    ISceneNodeData* createNodeData(bool fromMatrices) override;
    void getNodeData(ISceneNodeData& data, bool fromMatrices) const override;
    void writeState(KX::IBinaryStream& stream, bool fromMatrices) const override;
    bool readState(KX::IBinaryStream& stream) override;
    void render() override;

    void setFrameKey(float posX, float posY, float posZ, float rotation, float scaleX, float scaleY,
                     const KX::Color& color, int blendMode, float pivotX, float pivotY, int frameIndex, float texX,
                     float texY, const KX::Matrix3& shear, bool animFrameIndex, bool clipEnabled,
                     const KX::Rect& clipRect, int frame);

    // Takes the sprite (the node owns it from now on); the old one goes back
    // to the sprite manager.
    void setSprite(KX::Sprite* sprite);
    KX::Sprite* getSprite() const { return mSprite; }
    void loadTexture(const std::string& textureName);
    // False when the script or table gave no sprite; the node then has none.
    bool loadSprite(const std::string& scriptName, const std::string& tableName);
    void loadFrameTable(const FrameRange& range, const std::string& tableName);
    // The same from the sprite script already run in script (null: the node
    // runs it itself), so that a scene runs each script once.
    bool loadSprite(const std::string& scriptName, const std::string& tableName, KX::LuaScript* script);
    void loadFrameTable(const FrameRange& range, const std::string& tableName, KX::LuaScript* script);

    // Writes this node's sprite into the stencil buffer.
    void drawMask();

    unsigned getFrameCount() const;
    // The "srcRect" key of a frame; a frame past the last is a fatal error.
    KX::Rect getFrameRect(unsigned frame) const;
    void addFrame(const KX::Rect& srcRect);
    // The frame table's source rectangles, and a new table of them.
    std::vector<KX::Rect> frameRects() const;
    void setFrames(const std::vector<KX::Rect>& frames);
    // The stored members in stream order, the frame table held in `frames`
    // (see scene/node_fields.h).
    template <class Node, class Io> static void fields(Node& node, std::vector<KX::Rect>& frames, Io& io);

    KX::Sprite* mSprite = nullptr;
    int mBlendMode = 0;
    bool mDistortion = false;
    KX::FrameAnimation* mFrameAnimation = nullptr;
    int mFrameIndex = 0;
    KX::Vector2<float> mTexPos;
    KX::Rect mSrcRect;
    KX::Rect mDrawRect;
    std::vector<int> mFrameList;
    bool mAnimFrameIndex = false;
    bool* mFrameIndexInterpolation = nullptr;
    bool mClipEnabled = false;
    KX::Rect mClipRect;
    int mStencilMode = StencilNone;

protected:
    SpriteSceneNode(const SpriteSceneNode& source);

private:
    void bindSpriteParameters();
    void takeFirstSourceRect();
    void readFrameTable(const std::vector<KX::Rect>& entries, const FrameRange& range);
};

// The nearest ancestor sprite node in mask mode, or null.
SpriteSceneNode* findMaskAncestor(const ISceneNode* node);
// Puts the mask of a masked node's ancestor into the stencil buffer (once per
// render pass for one mask) and turns the stencil test on; false when the node
// has no mask ancestor and draws unmasked.
bool beginMaskedDrawing(const ISceneNode* node);

} // namespace AE
