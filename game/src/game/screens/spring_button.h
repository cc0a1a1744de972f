// Gives a pressed button a springy scale: the scene of the button's parent
// eases toward a smaller scale while the button is pressed and back to its
// own size afterwards, overshooting a little, in fixed steps of 1/60 s.
#pragma once

#include "ui/ui_widget_component.h"
#include "vector2.h"

namespace M3 {

class SpringButton : public KX::UIWidgetComponent {
public:
    void load(KX::LuaScript& script) override;
    void update(float dt) override;

    KX::Vector2<float> mBaseScale;
    bool mBaseTaken = false;
    float mStepClock = 0.0f;
    float mScale = 1.0f;
    float mTargetScale = 1.0f;
    float mSpeed = 0.0f;
    float mAcceleration = 256.0f;
    float mAttenuation = 0.95f;
    float mMaxScale = 1.5f;
    float mMinScale = 0.5f;
    float mPressScale = 0.9f;
};

} // namespace M3
