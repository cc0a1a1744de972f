// The board's 2D camera: centre, rotation and scale mapped onto the screen
// viewport, with an optional behaviour that moves it every frame.
#pragma once

#include "matrix3.h"
#include "oriented_rect.h"
#include "vector2.h"

namespace M3 {

// Installed by the level modes; owned by the camera.
class ICameraBehavior {
public:
    virtual ~ICameraBehavior() = default;
    virtual void update(float dt) = 0;
    // Read by the available-move check, which waits while the camera moves.
    unsigned char mMoving = 0;
};

struct CameraViewport {
    float x0 = 0.0f;
    float y0 = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;
};

class Camera {
public:
    // The screen is W by H world units (the configured resolution).
    Camera(float screenWidth, float screenHeight);
    ~Camera();
    Camera(const Camera&) = delete;
    Camera& operator=(const Camera&) = delete;

    // World to screen: T(-centre) S(scale) R(rotation) T(W/2, H/2).
    void updateTransform();
    void resetToDefaults();
    // The part of the world the viewport shows.
    KX::OrientedRect getVisibleArea() const;
    void setBehavior(ICameraBehavior* behavior);

    float screenWidth() const { return mScreenWidth; }
    float screenHeight() const { return mScreenHeight; }

    KX::Matrix3 mTransform;
    KX::Vector2<float> mCentre;
    float mRotation = 0.0f; // radians
    KX::Vector2<float> mScale = KX::Vector2<float>(1.0f, 1.0f);
    ICameraBehavior* mBehavior = nullptr;
    CameraViewport mViewport;
    KX::Vector2<float> mDefaultCentre;
    float mDefaultRotation = 0.0f;
    KX::Vector2<float> mDefaultScale = KX::Vector2<float>(1.0f, 1.0f);

private:
    float mScreenWidth;
    float mScreenHeight;
};

} // namespace M3
