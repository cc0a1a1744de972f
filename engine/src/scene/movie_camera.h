// The camera of a scene: a node of type 5 whose own placement, turned into a
// render camera (position negated, its scale and angle), is what the drawable
// nodes of its tree draw with. A scene may hold several cameras; each lists
// the frames at which it takes over, and the parent picks the camera that most
// recently reached one of them.
#pragma once

#include "camera_state.h"
#include "scene/scene_node.h"

#include <vector>

namespace AE {

class CameraData : public ISceneNodeData {
public:
    CameraData() = default;
    CameraData(const CameraData&) = delete;
    CameraData& operator=(const CameraData&) = delete;
    ~CameraData() override { delete[] mActivationFrames; }
    int getTypeId() const override { return 192; }

    KX::CameraState mCameraState;
    float mTime = 0.0f;
    int mActivationFrameCount = 0;
    float mParallaxCoef = 1.0f;
    int* mActivationFrames = nullptr;
};

class MovieCamera : public ISceneNode {
public:
    MovieCamera();
    ~MovieCamera() override = default;

    int getType() const override { return 5; }
    virtual KX::CameraState getCameraState() const { return mCameraState; }

    void updateDerived(float dt) override;
    void setRotation(float degrees) override;
    void setScaleX(float x) override;
    void setScaleY(float y) override;
    bool moveKey(int fromFrame, int toFrame) override;
    KX::Vector2<float> getSize() const override { return KX::Vector2<float>(0.5f, 0.5f); }
    void storeKey(int frame) override;
    void removeKey(int frame) override;
    void setPosition(const KX::Vector2<float>& position) override;
    void setTime(float t, bool recursive) override;
    ISceneNode* clone(ISceneNode* newParent) const override;
    void setNodeData(const ISceneNodeData& data) override;
    ISceneNodeData* createNodeData(bool fromMatrices) override;
    void getNodeData(ISceneNodeData& data, bool fromMatrices) const override;
    void writeState(KX::IBinaryStream& stream, bool fromMatrices) const override;
    bool readState(KX::IBinaryStream& stream) override;
    // The stored members in stream order (see scene/node_fields.h).
    template <class Node, class Io> static void fields(Node& node, Io& io);

    void writeKey(int frame, float rotation, float posX, float posY, float scaleX, float scaleY);
    void addActivationFrame(int frame);
    void pickByTime();

    KX::CameraState mCameraState;
    float mTime = 0.0f;
    float mNextActivationTime = 0.0f;
    float mNextActivationIndex = 0.0f;
    // Time of the latest activation frame the camera's clock has passed.
    float mLastActivationTime = 0.0f;
    std::vector<int> mActivationFrames;
    float mParallaxCoef = 1.0f;

protected:
    MovieCamera(const MovieCamera& source);

private:
    bool treeCamerasEnabled() const;
};

} // namespace AE
