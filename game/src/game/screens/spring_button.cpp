/*
 * Gives the parent scene a springy scale. update spends each frame's time in fixed 1/60 s steps,
 * and each step pushes the speed toward the press or rest scale in proportion to the distance. The
 * speed is then damped by the attenuation, and the result is clamped to the min and max and
 * multiplied onto the scene scale captured on the first update. load only overrides the tuning
 * defaults with values from the widget script.
 */
#include "game/screens/spring_button.h"

#include "game/widgets/widget_component_helpers.h"
#include "lua_script_2.h"
#include "scene/scene_node.h"
#include "ui/ui_widget.h"

#include <algorithm>
#include <cmath>

namespace M3 {

namespace {

constexpr float kStep = 1.0f / 60.0f;
constexpr float kEpsilon = 1.1920929e-7f;

} // namespace

void SpringButton::load(KX::LuaScript& script) {
    script.getFloat("acceleration", &mAcceleration);
    script.getFloat("attenuation", &mAttenuation);
    script.getFloat("maxScale", &mMaxScale);
    script.getFloat("minScale", &mMinScale);
    script.getFloat("onPressScale", &mPressScale);
}

void SpringButton::update(float dt) {
    AE::ISceneNode* scene = sceneOfParent(mWidget);
    if (!scene) {
        return;
    }
    mTargetScale = mWidget->getCurrentStateName() == "onPress" ? mPressScale : 1.0f;
    if (!mBaseTaken) {
        mBaseScale = KX::Vector2<float>(scene->mScaleX, scene->mScaleY);
        mBaseTaken = true;
    }
    mStepClock += dt;
    while (mStepClock > kStep) {
        mStepClock -= kStep;
        const float diff = mTargetScale - mScale;
        // The push grows with the gap. For example, with acceleration 256 and a 0.1 gap, speed
        // gains 256 * (1/60) * 0.1 ≈ 0.43 per step, and the speed keeps that direction until
        // damping and the reversed pull bring it back.
        const float sign = diff < kEpsilon ? -1.0f : 1.0f;
        mSpeed += sign * kStep * mAcceleration * std::fabs(diff);
        mScale += mSpeed * kStep;
        mSpeed *= mAttenuation;
        mScale = std::max(mMinScale, std::min(mScale, mMaxScale));
        scene->setScaleX(mScale * mBaseScale.x);
        scene->setScaleY(mScale * mBaseScale.y);
    }
}

} // namespace M3
