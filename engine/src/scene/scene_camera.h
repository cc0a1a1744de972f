// Where scene drawing reads and sets the render system's 2D camera. Engine
// start-up installs the render system here; without a target, scenes draw
// without touching any camera.
#pragma once

#include "camera_state.h"

namespace AE {

class ICameraTarget {
public:
    virtual ~ICameraTarget() = default;
    virtual KX::CameraState getCamera() const = 0;
    virtual void setCamera(const KX::CameraState& state) = 0;
};

void setCameraTarget(ICameraTarget* target);
ICameraTarget* getCameraTarget();

} // namespace AE
