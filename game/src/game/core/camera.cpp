/*
 * Builds the board camera's world-to-screen matrix from its centre, scale and rotation, and owns
 * the behaviour installed on it.
 */
#include "game/core/camera.h"

#include <algorithm>
#include <cmath>

namespace M3 {

namespace {
constexpr float kEpsilon = 1.1920929e-7f;
constexpr float kRadiansToDegrees = 57.2957763671875f;
} // namespace

Camera::Camera(float screenWidth, float screenHeight) : mScreenWidth(screenWidth), mScreenHeight(screenHeight) {
    // With scale 1 and no rotation, centring on the screen middle makes the first transform map
    // world points onto the same screen points.
    mCentre = KX::Vector2<float>(screenWidth / 2.0f, screenHeight / 2.0f);
    mDefaultCentre = mCentre;
    mViewport = {0.0f, 0.0f, screenWidth, screenHeight};
}

Camera::~Camera() { delete mBehavior; }

void Camera::setBehavior(ICameraBehavior* behavior) {
    // Passing the current behaviour again keeps it; any other value deletes the old one.
    if (behavior != mBehavior) {
        delete mBehavior;
        mBehavior = behavior;
    }
}

void Camera::updateTransform() {
    float c = std::cos(mRotation);
    float s = std::sin(mRotation);
    KX::Matrix3 rotation;
    rotation.m[0][0] = c;
    rotation.m[0][1] = s;
    rotation.m[1][0] = -s;
    rotation.m[1][1] = c;
    mTransform = KX::Matrix3::translation(-mCentre.x, -mCentre.y) * KX::Matrix3::scaling(mScale.x, mScale.y) *
                 rotation * KX::Matrix3::translation(mScreenWidth / 2.0f, mScreenHeight / 2.0f);
}

void Camera::resetToDefaults() {
    mCentre = mDefaultCentre;
    mScale = mDefaultScale;
    mRotation = mDefaultRotation;
    mTransform = KX::Matrix3();
}

KX::OrientedRect Camera::getVisibleArea() const {
    float halfW = mScreenWidth / 2.0f;
    float halfH = mScreenHeight / 2.0f;
    float hx = 0.0f;
    float hy = 0.0f;
    // A scale of zero would divide by zero, so it gives an empty area instead.
    if (mScale.x * mScale.x + mScale.y * mScale.y > kEpsilon) {
        // Each half extent is the farther viewport edge's distance from the screen middle, in
        // world units: an 800 by 600 viewport at scale 2 gives 200 by 150.
        hx = std::max(std::fabs(halfW - mViewport.x1), std::fabs(halfW - mViewport.x0)) / mScale.x;
        hy = std::max(std::fabs(halfH - mViewport.y1), std::fabs(halfH - mViewport.y0)) / mScale.y;
    }
    return KX::OrientedRect(hx, hy, mCentre, -mRotation * kRadiansToDegrees);
}

} // namespace M3
