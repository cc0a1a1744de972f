// Rocks the scene of a button's parent now and then to draw the eye: after
// each wait it swings through a few half waves and comes back to rest.
#pragma once

#include "ui/ui_widget_component.h"

namespace M3 {

class TwitchButton : public KX::UIWidgetComponent {
public:
    void load(KX::LuaScript& script) override;
    void update(float dt) override;

    float mWaitClock = 0.0f;
    float mDelay = 5.0f;
    float mAngle = 5.0f;
    float mTwitchClock = 0.0f;
    int mTwitchCount = 4;
    float mTwitchDuration = 0.5f;
    bool mTwitching = false;

private:
    void twitch(float dt);
};

} // namespace M3
