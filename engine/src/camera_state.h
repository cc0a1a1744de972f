// The 2D render camera the render system draws with.
#pragma once

#include "matrix3.h"
#include "vector2.h"

namespace KX {

struct CameraState {
    Vector2<float> position;
    Vector2<float> scale = Vector2<float>(1.0f, 1.0f);
    float angle = 0.0f;     // degrees
    bool transformFlag = false; // apply the transform after the camera
    Matrix3 transform;

    bool operator==(const CameraState& o) const {
        return position == o.position && scale == o.scale && angle == o.angle && transformFlag == o.transformFlag &&
               transform == o.transform;
    }
};

} // namespace KX
