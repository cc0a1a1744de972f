// The camera node as the scene core sees it: a node of type 5 that a parent
// may pick as its active camera and whose 2D camera drawable nodes draw with.
#pragma once

#include "camera_state.h"
#include "scene/scene_node.h"

namespace AE {

class MovieCamera : public ISceneNode {
public:
    int getType() const override { return 5; }
    virtual KX::CameraState getCameraState() const { return mCameraState; }

    // Time of the latest activation frame the camera's clock has passed;
    // negative while none has been reached.
    float mLastActivationTime = -1.0f;
    float mParallaxCoeff = 1.0f;
    KX::CameraState mCameraState;
};

} // namespace AE
