// Places one particle effect in an animated scene: the node takes a running
// copy of the effect, puts it at its world position, advances it in its own
// update, restarts it when its time is set, and draws it with its alpha,
// stencil and distortion roles. "emitCoef" scales every emitter's emission
// rate; "play" runs or freezes the effect. Only the node's position reaches
// the particles: its rotation, scale and shear do not.
#pragma once

#include "scene/scene_node.h"

#include <string>

namespace KX {
class ParticleFX;
}

namespace AE {

class ParticleSceneNodeData : public ISceneNodeData {
public:
    int getTypeId() const override { return 126; }

    float mEmitCoef = 1.0f;
    int32_t mPlay = 1;
    bool mStencil = false;
    bool mDistortion = false;
};

class ParticleSceneNode : public ISceneNode {
public:
    ParticleSceneNode();
    ~ParticleSceneNode() override;

    int getType() const override { return 2; }
    void updateDerived(float dt) override;
    void setRotation(float degrees) override { mRotation = degrees; }
    void setScaleX(float x) override { mScaleX = x; }
    void setScaleY(float y) override { mScaleY = y; }
    KX::Vector2<float> getSize() const override { return KX::Vector2<float>(64.0f, 64.0f); }
    void storeKey(int frame) override;
    void setKey(int frame, const IFrameData& data) override;
    void setTime(float t, bool recursive) override;
    ISceneNode* clone(ISceneNode* newParent) const override;
    void copyKey(int fromFrame, int toFrame) override;
    void insertCurrentKey(int frame) override;
    IFrameData* createFrameData(int frame, bool inWorld) override;
    void setNodeData(const ISceneNodeData& data) override;
    ISceneNodeData* createNodeData(bool fromMatrices) override;
    void getNodeData(ISceneNodeData& data, bool fromMatrices) const override;
    void writeState(KX::IBinaryStream& stream, bool fromMatrices) const override;
    bool readState(KX::IBinaryStream& stream) override;
    // The stored members in stream order (see scene/node_fields.h).
    template <class Node, class Io> static void fields(Node& node, Io& io);
    void render() override;

    void setFrameKey(float posX, float posY, float posZ, float emitCoef, float pivotX, float pivotY, int play,
                     int frame);
    void storeKeyAt(float frame);
    // False when the effect file could not be loaded; the node then has none.
    bool loadEffect(const std::string& fileName);
    KX::ParticleFX* getEffect() const { return mEffect; }

    KX::ParticleFX* mEffect = nullptr;
    float mEmitCoef = 1.0f;
    int32_t mPlay = 1;
    bool mStencil = false;
    bool mDistortion = false;

protected:
    ParticleSceneNode(const ParticleSceneNode& source);

private:
    void bindParticleParameters();
    void adopt(KX::ParticleFX* effect);
    void releaseEffect();
};

} // namespace AE
